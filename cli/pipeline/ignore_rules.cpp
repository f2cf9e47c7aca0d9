#include "cli/pipeline/ignore_rules.hpp"

#include <deque>
#include <map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "cli/pipeline/step.hpp"
#include "platform/glob/glob_set.hpp"
#include "platform/json/reader.hpp"

namespace cli::pipeline {

namespace {

constexpr std::string_view kExternalPrefix = "ext:";

bool is_external_crate(const api::Node& node) {
  if (node.kind == "external") return true;
  const auto it = node.attributes.find("external");
  return it != node.attributes.end() && std::holds_alternative<bool>(it->second) && std::get<bool>(it->second);
}

// The crate name of an external node id "ext:name[@version]", or nothing.
std::optional<std::string_view> crate_name(std::string_view id) {
  if (!id.starts_with(kExternalPrefix)) return std::nullopt;
  id.remove_prefix(kExternalPrefix.size());
  return id.substr(0, id.find('@'));
}

// The manifest cargo would pick from `dir`: the nearest Cargo.toml in `dir`
// or above it; `dir`'s own when there is none, so that cargo names the
// problem.
std::filesystem::path governing_manifest(const std::filesystem::path& dir) {
  std::error_code ec;
  for (std::filesystem::path at = dir;; at = at.parent_path()) {
    const auto candidate = at / "Cargo.toml";
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    if (at == at.parent_path() || at.empty()) break;
  }
  return dir / "Cargo.toml";
}

std::string trimmed_tail(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
  return std::string(text);
}

error::Result<std::set<std::string>> dev_only_crates(const std::filesystem::path& root) {
  auto run = run_cargo_metadata("cargo metadata (dev-only crates)", root);
  if (!run.ok()) return std::move(run).error().context("cargo metadata failed — is cargo installed?");
  if (!run->status.success()) {
    // What cargo said, when it said anything, is the cause.
    std::string failed = "cargo metadata exited with " + run->status.describe();
    const std::string said = trimmed_tail(run->err);
    if (said.empty()) return error::Error(std::move(failed));
    return error::Error(said).context(std::move(failed));
  }
  auto metadata = jsonio::parse(run->out);
  if (!metadata.ok()) return std::move(metadata).error().context("cargo metadata produced invalid JSON");
  return dev_only_crate_names(*metadata);
}

}  // namespace

std::string_view ignore_match_path(std::string_view id) {
  if (!id.starts_with('{')) return id;
  const size_t close = id.find('}');
  if (close == std::string_view::npos) return id;
  id.remove_prefix(close + 1);
  while (id.starts_with('/')) id.remove_prefix(1);
  return id;
}

error::Result<process::Output> run_cargo_metadata(std::string_view label, const std::filesystem::path& dir) {
  process::Command command{"cargo", {"metadata", "--format-version", "1", "--manifest-path"}, "/", {}};
  command.args.push_back(governing_manifest(dir).string());
  command.env.emplace_back("RUSTC_WRAPPER", std::nullopt);
  command.env.emplace_back("RUSTC_WORKSPACE_WRAPPER", std::nullopt);
  if (auto rustc = process::find_program("rustc")) {
    command.env.emplace_back("RUSTC", rustc->string());
  } else {
    command.env.emplace_back("RUSTC", std::nullopt);
  }
  return run_step(label, command);
}

error::Result<std::set<std::string>> dev_only_crate_names(const jsonio::Value& metadata) {
  const auto member = [&](const char* key) -> const jsonio::Value* {
    if (!metadata.is_object()) return nullptr;
    const auto it = metadata.find(key);
    return it != metadata.end() && it->is_array() ? &*it : nullptr;
  };
  const jsonio::Value* packages = member("packages");
  if (!packages) return error::Error("packages array");
  const jsonio::Value* members = member("workspace_members");
  if (!members) return error::Error("workspace_members array");
  const jsonio::Value* nodes = nullptr;
  if (metadata.contains("resolve") && metadata["resolve"].is_object()) {
    const auto& resolve = metadata["resolve"];
    const auto it = resolve.find("nodes");
    if (it != resolve.end() && it->is_array()) nodes = &*it;
  }
  if (!nodes) return error::Error("resolve.nodes array");

  std::map<std::string, std::string> names;  // package id → name
  for (const auto& p : *packages) {
    if (!p.is_object()) continue;
    const auto id = p.find("id");
    const auto name = p.find("name");
    if (id == p.end() || name == p.end() || !id->is_string() || !name->is_string()) continue;
    names.insert_or_assign(id->get<std::string>(), name->get<std::string>());
  }

  // Package id → the packages it depends on through a normal or build edge.
  std::map<std::string, std::vector<std::string>> normal_deps;
  for (const auto& n : *nodes) {
    if (!n.is_object()) continue;
    const auto id = n.find("id");
    const auto deps = n.find("deps");
    if (id == n.end() || deps == n.end() || !id->is_string() || !deps->is_array()) continue;
    auto& out = normal_deps[id->get<std::string>()];
    for (const auto& d : *deps) {
      if (!d.is_object()) continue;
      const auto pkg = d.find("pkg");
      const auto kinds = d.find("dep_kinds");
      if (pkg == d.end() || kinds == d.end() || !pkg->is_string() || !kinds->is_array()) continue;
      bool dev_only = true;
      for (const auto& k : *kinds) {
        const auto kind = k.is_object() ? k.find("kind") : k.end();
        if (!(k.is_object() && kind != k.end() && kind->is_string() && kind->get<std::string>() == "dev")) {
          dev_only = false;
          break;
        }
      }
      if (!dev_only) out.push_back(pkg->get<std::string>());
    }
  }

  std::set<std::string> reached;
  std::deque<std::string> queue;
  for (const auto& m : *members) {
    if (m.is_string() && reached.insert(m.get<std::string>()).second) queue.push_back(m.get<std::string>());
  }
  while (!queue.empty()) {
    const std::string id = std::move(queue.front());
    queue.pop_front();
    const auto it = normal_deps.find(id);
    if (it == normal_deps.end()) continue;
    for (const std::string& dep : it->second) {
      if (reached.insert(dep).second) queue.push_back(dep);
    }
  }

  std::set<std::string> dev_only;
  for (const auto& [id, deps] : normal_deps) {
    if (reached.contains(id)) continue;
    if (const auto name = names.find(id); name != names.end()) dev_only.insert(name->second);
  }
  return dev_only;
}

error::Result<std::size_t> apply_ignore_rules(api::FileGraph& graph, const config::IgnoreConfig& ignore,
                                              const std::filesystem::path& root) {
  std::optional<globs::GlobSet> globs;
  if (!ignore.paths.empty()) {
    auto compiled = globs::GlobSet::compile(ignore.paths);
    if (!compiled.ok()) return std::move(compiled).error();
    globs = std::move(*compiled);
  }
  std::set<std::string> dev_only;
  if (ignore.dev_only_crates) {
    auto names = dev_only_crates(root);
    if (!names.ok()) return std::move(names).error();
    dev_only = std::move(*names);
  }
  if (!globs && dev_only.empty()) return std::size_t{0};

  std::unordered_set<std::string> removed;
  for (const api::Node& node : graph.nodes) {
    bool drop = false;
    if (is_external_crate(node)) {
      const auto name = crate_name(node.id);
      drop = !dev_only.empty() && name && dev_only.contains(std::string(*name));
    } else {
      drop = globs && globs->matches(ignore_match_path(node.id));
    }
    if (drop) removed.insert(node.id);
  }
  if (removed.empty()) return std::size_t{0};
  const std::size_t removed_nodes =
      std::erase_if(graph.nodes, [&](const api::Node& n) { return removed.contains(n.id); });
  std::erase_if(graph.edges,
                [&](const api::Edge& e) { return removed.contains(e.source) || removed.contains(e.target); });
  return removed_nodes;
}

}  // namespace cli::pipeline
