/*
 * Reads a decoded `cargo metadata` JSON document into plain structs, builds the command that runs
 * cargo metadata, and filters what cargo writes to standard error. read_cargo_metadata fails only
 * when packages or workspace_members is missing. It passes each entry to read_package, which uses
 * read_target, and reads the graph with read_resolve, which uses read_dep. A malformed entry is
 * skipped, not reported. cargo_said drops the excerpt lines that quotes_source recognizes, and
 * tells_of_a_cold_cache scans the lines for signs of a missing offline cache.
 */
#include "plugins/languages/rust/cargo.hpp"

#include <algorithm>
#include <cstdlib>


namespace plugins::rust {
namespace {

// Null when `object` is not an object, the key is absent or the value is not an array; callers
// read null as a missing field.
const jsonio::Value* array_member(const jsonio::Value& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it != object.end() && it->is_array() ? &*it : nullptr;
}

// The string member `key`, or nothing.
const std::string* string_member(const jsonio::Value& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  // Points into the document, so it holds only while `object` lives; callers copy the string out.
  return it != object.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}

std::optional<CargoTarget> read_target(const jsonio::Value& t) {
  const std::string* name = string_member(t, "name");
  const std::string* src = string_member(t, "src_path");
  const jsonio::Value* kinds = array_member(t, "kind");
  // A target lacking any of the three fields is dropped; non-string kinds are passed over.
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
  // version and manifest_path are optional and stay empty when absent or not strings.
  if (!id || !name) return std::nullopt;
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
  // dev_only stays empty without dep_kinds. An empty array gives true, and an entry with a missing
  // or non-string kind gives false: [{"kind":"dev"},{"kind":null}] yields false.
  if (const jsonio::Value* kinds = array_member(d, "dep_kinds")) {
    bool dev_only = true;
    for (const auto& k : *kinds) {
      const std::string* kind = string_member(k, "kind");
      if (!kind || *kind != "dev") {
        dev_only = false;
        break;
      }
    }
    dep.dev_only = dev_only;
  }
  return dep;
}

std::optional<std::vector<CargoNode>> read_resolve(const jsonio::Value& doc) {
  if (!doc.is_object()) return std::nullopt;
  const auto resolve = doc.find("resolve");
  // A resolve key that is absent, not an object or without a nodes array gives nullopt, which
  // differs from an empty node list.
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
      // Set as soon as the array exists, so an empty `deps` can be told apart from none.
      node.deps_listed = true;
      for (const auto& d : *deps) {
        if (auto dep = read_dep(d)) node.deps.push_back(std::move(*dep));
      }
    }
    out.push_back(std::move(node));
  }
  return out;
}

// Whether `line` is part of a source excerpt under one of cargo's messages:
// a gutter ("  |", with the marks under a line after it), a quoted line of
// the file ("12 | text", also "12 |" for an empty one) or an elision
// ("..." alone: "    ... which satisfies path dependency …" is cargo's own
// text).
bool quotes_source(std::string_view line) {
  // Examples: "   12 | let x" gives digits "12", a blank, then a '|' followed by a blank, so it is
  // true; "12|" is false; "  |" is true.
  std::size_t at = line.find_first_not_of(' ');
  if (at == std::string_view::npos) return false;
  line.remove_prefix(at);
  // find_last_not_of + 1 trims trailing blanks; the earlier check already returned for an
  // all-blank line.
  if (line.substr(0, line.find_last_not_of(' ') + 1) == "...") return true;
  at = 0;
  while (at < line.size() && line[at] >= '0' && line[at] <= '9') ++at;
  if (at > 0) {
    // A number must be set off from the gutter by a blank.
    if (at == line.size() || line[at] != ' ') return false;
    at = line.find_first_not_of(' ', at);
  }
  // The bar must end the line or be followed by a blank, so "|x" is not a gutter.
  return at != std::string_view::npos && line[at] == '|' && (at + 1 == line.size() || line[at + 1] == ' ');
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
    // Non-string member entries are skipped.
    if (m.is_string()) metadata.workspace_members.push_back(m.get<std::string>());
  }
  // A missing resolve leaves `resolve` empty without failing the read.
  metadata.resolve = read_resolve(doc);
  return metadata;
}

process::Command cargo_metadata_command(std::string_view program, const std::filesystem::path& manifest,
                                        std::span<const std::string_view> extra) {
  // cargo starts in "/", and the manifest path and then the extra options follow
  // "--manifest-path".
  process::Command command{std::string(program), {"metadata", "--format-version", "1", "--manifest-path"}, "/", {}};
  command.args.push_back(manifest.string());
  for (const std::string_view option : extra) command.args.emplace_back(option);
  // Entries with nullopt take a variable out of cargo's environment.
  command.env.emplace_back("RUSTC_WRAPPER", std::nullopt);
  command.env.emplace_back("RUSTC_WORKSPACE_WRAPPER", std::nullopt);
  command.env.emplace_back("CARGO_CACHE_RUSTC_INFO", "0");
  // RUSTC names the rustc found on the search path, or is removed when none is found.
  if (auto rustc = process::find_program("rustc")) {
    command.env.emplace_back("RUSTC", rustc->string());
  } else {
    command.env.emplace_back("RUSTC", std::nullopt);
  }
  return command;
}

std::string cargo_program() {
  const char* cargo = std::getenv("CARGO");
  return cargo ? std::string(cargo) : std::string("cargo");
}

// Lines are split on '\n', with trailing CR and blanks and leading blanks trimmed before matching.
bool tells_of_a_cold_cache(std::string_view err) {
  while (!err.empty()) {
    const std::size_t end = err.find('\n');
    std::string_view line = err.substr(0, end);
    err.remove_prefix(end == std::string_view::npos ? err.size() : end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
    // A path searched is no registry's index.
    if (line.starts_with("location searched: ") && line.ends_with(" index") &&
        !line.substr(19).starts_with('/')) {
      return true;
    }
    if (line == "attempting to make an HTTP request, but --offline was specified" ||
        line.ends_with(": you are in the offline mode (--offline)")) {
      return true;
    }
  }
  return false;
}

// Each line loses its CR and is kept with a '\n' unless it quotes source; after the loop, trailing
// newlines, CRs and blanks are trimmed.
std::string cargo_said(std::string_view err) {
  std::string kept;
  kept.reserve(err.size());
  while (!err.empty()) {
    const std::size_t end = err.find('\n');
    std::string_view line = err.substr(0, end);
    err.remove_prefix(end == std::string_view::npos ? err.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (quotes_source(line)) continue;
    kept.append(line).push_back('\n');
  }
  while (!kept.empty() && (kept.back() == '\n' || kept.back() == '\r' || kept.back() == ' ')) kept.pop_back();
  return kept;
}

}  // namespace plugins::rust
