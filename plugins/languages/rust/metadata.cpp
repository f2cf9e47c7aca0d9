/*
 * Turns a decoded `cargo metadata` document into CargoMetadata. read_cargo_metadata fails only
 * when the top-level `packages` or `workspace_members` array is missing. Below that level, the
 * helpers read each package with its targets, and each resolve node with its dependencies. An
 * entry whose required string fields are absent or of another type is dropped, not treated as an
 * error. The two member lookups return null for a non-object, a missing member or a member of the
 * wrong type, so each reader tests a single pointer.
 */
#include "plugins/languages/rust/metadata.hpp"


namespace plugins::rust {
namespace {

// The array member `key`, or null when `object` is not an object or the member is missing or not
// an array.
const jsonio::Value* array_member(const jsonio::Value& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it != object.end() && it->is_array() ? &*it : nullptr;
}

// The string member `key`, or nothing.
const std::string* string_member(const jsonio::Value& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}

std::optional<CargoTarget> read_target(const jsonio::Value& t) {
  const std::string* name = string_member(t, "name");
  const std::string* src = string_member(t, "src_path");
  const jsonio::Value* kinds = array_member(t, "kind");
  // A target needs all three members. Non-string kinds are skipped, so `"kind": [1]` still yields
  // a target, one with no kinds.
  if (!name || !src || !kinds) return std::nullopt;
  CargoTarget target{*name, {}, *src};
  for (const auto& k : *kinds) {
    if (k.is_string()) target.kinds.push_back(k.get<std::string>());
  }
  return target;
}

std::optional<CargoPackage> read_package(const jsonio::Value& p) {
  const std::string* id = string_member(p, "id");
  const std::string* name = string_member(p, "name");
  if (!id || !name) return std::nullopt;
  // An absent `version` or `manifest_path` leaves that field empty; the package is kept.
  CargoPackage package{*id, *name, {}, {}, {}};
  if (const std::string* version = string_member(p, "version")) package.version = *version;
  if (const std::string* manifest = string_member(p, "manifest_path")) package.manifest_path = *manifest;
  if (const jsonio::Value* targets = array_member(p, "targets")) {
    for (const auto& t : *targets) {
      if (auto target = read_target(t)) package.targets.push_back(std::move(*target));
    }
  }
  return package;
}

std::optional<CargoDep> read_dep(const jsonio::Value& d) {
  const std::string* pkg = string_member(d, "pkg");
  if (!pkg) return std::nullopt;
  CargoDep dep{{}, *pkg, std::nullopt};
  if (const std::string* name = string_member(d, "name")) dep.name = *name;
  if (const jsonio::Value* kinds = array_member(d, "dep_kinds")) {
    // True only when every entry carries the kind string "dev". An entry such as `{"kind": null}`
    // makes it false, and an empty `dep_kinds` array leaves it true.
    bool dev_only = true;
    for (const auto& k : *kinds) {
      const std::string* kind = string_member(k, "kind");
      if (!kind || *kind != "dev") {
        dev_only = false;
        break;
      }
    }
    // Without a `dep_kinds` array, `dev_only` stays empty rather than false.
    dep.dev_only = dev_only;
  }
  return dep;
}

std::optional<std::vector<CargoNode>> read_resolve(const jsonio::Value& doc) {
  if (!doc.is_object()) return std::nullopt;
  const auto resolve = doc.find("resolve");
  // A missing `resolve`, or one without a `nodes` array (including a JSON null), gives nothing.
  // This is kept apart from an empty vector, which means a resolve with no nodes.
  if (resolve == doc.end()) return std::nullopt;
  const jsonio::Value* nodes = array_member(*resolve, "nodes");
  if (!nodes) return std::nullopt;
  std::vector<CargoNode> out;
  out.reserve(nodes->size());
  for (const auto& n : *nodes) {
    const std::string* id = string_member(n, "id");
    if (!id) continue;
    CargoNode node{*id, false, {}};
    if (const jsonio::Value* deps = array_member(n, "deps")) {
      // Set even for an empty `deps` array, so a node listing no dependencies differs from one
      // without the member.
      node.deps_listed = true;
      for (const auto& d : *deps) {
        if (auto dep = read_dep(d)) node.deps.push_back(std::move(*dep));
      }
    }
    out.push_back(std::move(node));
  }
  return out;
}

}  // namespace

error::Result<CargoMetadata> read_cargo_metadata(const jsonio::Value& doc) {
  const jsonio::Value* packages = array_member(doc, "packages");
  if (!packages) return error::Error("packages array");
  const jsonio::Value* members = array_member(doc, "workspace_members");
  if (!members) return error::Error("workspace_members array");
  CargoMetadata metadata;
  metadata.packages.reserve(packages->size());
  for (const auto& p : *packages) {
    if (auto package = read_package(p)) metadata.packages.push_back(std::move(*package));
  }
  for (const auto& m : *members) {
    if (m.is_string()) metadata.workspace_members.push_back(m.get<std::string>());
  }
  // A document without a resolve graph still succeeds, with `resolve` empty.
  metadata.resolve = read_resolve(doc);
  return metadata;
}

}  // namespace plugins::rust
