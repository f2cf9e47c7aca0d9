#include "plugins/languages/rust/crate_graph.hpp"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <unordered_set>

#include "platform/json/reader.hpp"
#include "platform/text/escape.hpp"
#include "plugins/config/rust_settings.hpp"
#include "plugins/languages/rust/cargo/cargo.hpp"
#include "plugins/languages/rust/cargo/command.hpp"
#include "plugins/languages/rust/cargo/said.hpp"

namespace plugins::rust {
namespace {

// The description from what cargo did (it ran), or the reason it gave none,
// with what cargo said relayed as `scope` allows.
error::Result<CargoMetadata> run(const process::Output& out, const cargo::CargoScope& scope) {
  if (!out.status.success()) {
    const std::string said = cargo::relay_cargo_error(out.err, scope);
    std::string failed = "cargo metadata exited with " + out.status.describe();
    return error::Error(said.empty() ? failed : failed + ": " + said);
  }
  auto doc = jsonio::parse(out.out);
  if (!doc.ok()) return error::Error("cargo metadata produced invalid JSON: " + doc.error().message());
  auto metadata = read_cargo_metadata(*doc);
  if (!metadata.ok()) return error::Error("cargo metadata lacks the " + metadata.error().message());
  return metadata;
}

}  // namespace

error::Error cargo_metadata_error(std::string_view manifest, std::string_view cause,
                                  const std::optional<std::string>& warm) {
  std::string m;
  m += "cargo metadata (offline) failed for ";
  m += manifest;
  m += "\n\n";
  if (warm) {
    m += "vorlix is an offline tool — it never downloads dependencies. It reads the dependency graph from cargo's "
         "local cache, which must already be populated for this project.\n\n";
    m += "Warm the cache once (with network), then re-run vorlix:\n";
    m += "    ";
    m += *warm;
    m += "\n";
    m += "(a prior `cargo build` / `cargo fetch` works too).\n\n";
    m += "In CI: run vorlix on the same image/cache as your build or test jobs, where the cache is already warm.\n\n";
  }
  m += "Underlying cargo error: ";
  m += cause;
  return error::Error(std::move(m));
}

std::string cargo_warming_command(std::string_view program, const std::filesystem::path& manifest) {
  return text::escape_controls(process::shell_line(cargo::cargo_metadata_command(program, manifest, {}))) + " >/dev/null";
}

error::Result<CargoMetadata> cargo_metadata_offline(const std::filesystem::path& root, RustGraph& graph) {
  const std::filesystem::path manifest = root / "Cargo.toml";
  // A folder without a manifest of its own: cargo would be given none (and
  // may find a workspace above it, which is not the analysed tree's).
  struct stat st {};
  if (::lstat(manifest.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
    return error::Error("cargo metadata is not run for " + text::shown_path(manifest) + ": the analysed folder " +
                        text::shown_path(root) +
                        " holds no Cargo.toml; analyse the folder of a package's or a workspace's manifest");
  }
  const std::string program = cargo::cargo_program();
  auto tree_run = cargo::run_cargo_on_tree("cargo metadata --offline", program, manifest, root, true);
  if (!tree_run.ok()) return std::move(tree_run).error();
  cargo::CargoRun& ran = tree_run->run;
  // Stopped at a limit, or never started for want of a target folder: not a
  // failure of cargo's offline resolution, so without the advice on its
  // cache.
  if (ran.stopped) return std::move(*ran.stopped);
  // No cargo to run: nothing to do with its cache either.
  if (!ran.output.ok()) {
    return error::Error("cargo cannot be run for " + text::shown_path(manifest) + ": " + text::shown_path(program) +
                        ": " + cargo::why_not_started(ran.output.error()));
  }
  auto metadata = run(*ran.output, tree_run->scope);
  if (!metadata.ok()) {
    // The advice to warm the cache only where cargo's words tell that it is
    // cold.
    std::optional<std::string> warm;
    if (!ran.output->status.success() && cargo::tells_of_a_cold_cache(ran.output->err)) {
      warm = cargo_warming_command(program, manifest);
    }
    return cargo_metadata_error(manifest.string(), metadata.error().message(), warm);
  }
  // An answer about manifests other than those the run read is not taken.
  if (std::optional<error::Error> refused = cargo::judge_answer(*metadata, tree_run->read)) return std::move(*refused);
  crate_graph(*metadata, graph);
  return metadata;
}

void crate_graph(const CargoMetadata& metadata, RustGraph& graph) {
  const std::unordered_set<std::string_view> members(metadata.workspace_members.begin(),
                                                     metadata.workspace_members.end());
  const std::string_view prefix = config::rust::id_prefix("crate");
  graph.nodes.reserve(graph.nodes.size() + metadata.packages.size());
  for (const CargoPackage& p : metadata.packages) {
    RustNode node;
    node.id.reserve(prefix.size() + p.id.size());
    node.id.append(prefix).append(p.id);
    node.name = p.name;
    node.path = p.manifest_path;
    node.version = p.version;
    node.external = !members.contains(p.id);
    graph.nodes.push_back(std::move(node));
  }
}

}  // namespace plugins::rust
