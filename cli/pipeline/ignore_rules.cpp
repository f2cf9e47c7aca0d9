#include "cli/pipeline/ignore_rules.hpp"

#include <deque>
#include <map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/json/reader.hpp"
#include "plugins/languages/rust/cargo/cargo.hpp"
#include "plugins/languages/rust/metadata.hpp"
#include "plugins/languages/shared/ignored_files.hpp"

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

error::Result<std::set<std::string>> dev_only_crates(const std::filesystem::path& root) {
  // The graph's run has logged the survey's warnings already.
  auto tree_run = run_cargo_metadata("cargo metadata (dev-only crates)", root, false);
  if (!tree_run.ok()) return std::move(tree_run).error();
  plugins::rust::cargo::CargoRun& ran = tree_run->run;
  if (ran.stopped) return std::move(*ran.stopped);
  error::Result<process::Output>& run = ran.output;
  if (!run.ok()) {
    // The question only where cargo is missing or cannot be run.
    if (process::is_missing_program(run.error())) {
      return std::move(run).error().context("cargo metadata failed — is cargo installed?");
    }
    return error::Error(plugins::rust::cargo::why_not_started(run.error())).context("cargo metadata failed");
  }
  if (!run->status.success()) {
    // What cargo said, when it said anything, is the cause.
    std::string failed = "cargo metadata exited with " + run->status.describe();
    const std::string said = plugins::rust::cargo::relay_cargo_error(run->err, tree_run->scope);
    if (said.empty()) return error::Error(std::move(failed));
    return error::Error(said).context(std::move(failed));
  }
  auto doc = jsonio::parse(run->out);
  if (!doc.ok()) return std::move(doc).error().context("cargo metadata produced invalid JSON");
  auto metadata = plugins::rust::read_cargo_metadata(*doc);
  if (!metadata.ok()) return std::move(metadata).error();
  // An answer about manifests other than those the run read is not taken.
  if (std::optional<error::Error> refused = plugins::rust::cargo::judge_answer(*metadata, tree_run->read)) {
    return std::move(*refused);
  }
  return dev_only_crate_names(*metadata);
}

}  // namespace

error::Result<plugins::rust::cargo::TreeCargoRun> run_cargo_metadata(std::string_view label, const std::filesystem::path& dir,
                                                              bool warn) {
  return plugins::rust::cargo::run_cargo_on_tree(label, "cargo", governing_manifest(dir), dir, warn);
}

error::Result<std::set<std::string>> dev_only_crate_names(const plugins::rust::CargoMetadata& metadata) {
  if (!metadata.resolve) return error::Error("resolve.nodes array");

  std::map<std::string, std::string> names;  // package id → name
  for (const auto& p : metadata.packages) names.insert_or_assign(p.id, p.name);

  // Package id → the packages it depends on through a normal or build edge.
  std::map<std::string, std::vector<std::string>> normal_deps;
  for (const auto& n : *metadata.resolve) {
    if (!n.deps_listed) continue;
    auto& out = normal_deps[n.id];
    for (const auto& d : n.deps) {
      if (d.dev_only && !*d.dev_only) out.push_back(d.pkg);
    }
  }

  std::set<std::string> reached;
  std::deque<std::string> queue;
  for (const auto& m : metadata.workspace_members) {
    if (reached.insert(m).second) queue.push_back(m);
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
  auto globs = plugins::shared::IgnoredFiles::compile(ignore.paths, root);
  if (!globs.ok()) return std::move(globs).error();
  std::set<std::string> dev_only;
  if (ignore.dev_only_crates) {
    auto names = dev_only_crates(root);
    if (!names.ok()) return std::move(names).error();
    dev_only = std::move(*names);
  }
  if (globs->empty() && dev_only.empty()) return std::size_t{0};

  std::unordered_set<std::string, api::SharedTextHash, api::SharedTextEqual> removed;
  for (const api::Node& node : graph.nodes) {
    bool drop = false;
    if (is_external_crate(node)) {
      const auto name = crate_name(node.id);
      drop = !dev_only.empty() && name && dev_only.contains(std::string(*name));
    } else {
      drop = globs->contains(node.id);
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
