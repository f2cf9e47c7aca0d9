#include "plugins/languages/rust/crate_graph.hpp"

#include <array>
#include <unordered_set>

#include "platform/json/reader.hpp"
#include "platform/text/escape.hpp"
#include "plugins/config/rust_settings.hpp"
#include "plugins/languages/rust/cargo_message.hpp"
#include "plugins/languages/rust/cargo_run.hpp"
#include "plugins/languages/rust/lock_file.hpp"
#include "plugins/languages/rust/manifests.hpp"

namespace plugins::rust {
namespace {

// The description from what cargo did (it ran), or the reason it gave none,
// with what cargo said relayed as `scope` allows.
error::Result<CargoMetadata> run(const process::Output& out, const CargoScope& scope) {
  if (!out.status.success()) {
    const std::string said = relay_cargo_error(out.err, scope);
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

error::Error cargo_metadata_error(std::string_view manifest, std::string_view cause) {
  std::string m;
  m += "cargo metadata (offline) failed for ";
  m += manifest;
  m += "\n\n";
  m += "vorlix is an offline tool — it never downloads dependencies. It reads the dependency graph from cargo's "
       "local cache, which must already be populated for this project.\n\n";
  m += "Warm the cache once (with network), then re-run vorlix:\n";
  m += "    cargo metadata --manifest-path ";
  m += manifest;
  m += " >/dev/null\n";
  m += "(a prior `cargo build` / `cargo fetch` works too).\n\n";
  m += "In CI: run vorlix on the same image/cache as your build or test jobs, where the cache is already warm.\n\n";
  m += "Underlying cargo error: ";
  m += cause;
  return error::Error(std::move(m));
}

error::Result<CargoMetadata> cargo_metadata_offline(const std::filesystem::path& root, RustGraph& graph) {
  const std::filesystem::path manifest = root / "Cargo.toml";
  if (std::optional<error::Error> refused = lock_file_refusal(manifest)) return std::move(*refused);
  if (std::optional<error::Error> refused = manifest_refusal(manifest, root)) return std::move(*refused);
  static constexpr std::array<std::string_view, 1> kOffline{"--offline"};
  const std::string program = cargo_program();
  const CargoScope scope(root, manifest);
  CargoRun ran =
      run_cargo("cargo metadata --offline", manifest, scope, cargo_metadata_command(program, manifest, kOffline));
  // Stopped at a limit, or never started for want of a target folder: not a
  // failure of cargo's offline resolution, so without the advice on its
  // cache.
  if (ran.stopped) return std::move(*ran.stopped);
  // No cargo to run: nothing to do with its cache either.
  if (!ran.output.ok()) {
    return error::Error("cargo cannot be run for " + text::shown_path(manifest) + ": " + text::shown_path(program) +
                        ": " + why_not_started(ran.output.error()));
  }
  auto metadata = run(*ran.output, scope);
  if (!metadata.ok()) return cargo_metadata_error(manifest.string(), metadata.error().message());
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
