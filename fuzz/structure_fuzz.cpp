// The structure builders on a tree of one file: the first byte picks the
// language, the rest is the file. The file is written into the process's
// scratch directory, which is emptied before each input. Rust's graph is
// built from a one-package workspace description instead of running cargo.
#include <map>
#include <string>

#include "cli/config/languages.hpp"
#include "cli/dispatch.hpp"
#include "fuzz/harness.hpp"
#include "plugins/languages/rust/metadata.hpp"
#include "plugins/languages/rust/collapse.hpp"
#include "plugins/languages/rust/crate_graph.hpp"
#include "plugins/languages/rust/module_graph.hpp"

namespace {

struct Language {
  const char* plugin;
  const char* file;
};

constexpr Language kLanguages[] = {
    {"c", "main.c"},         {"cpp", "main.cpp"},       {"csharp", "Program.cs"}, {"go", "main.go"},
    {"python", "main.py"},   {"js", "main.js"},         {"ts", "main.ts"},         {"ts", "view.tsx"},
    {"md", "README.md"},     {"rust", "src/lib.rs"},
};

const toml::table& plugin_table(const std::string& plugin) {
  static std::map<std::string, toml::table> tables;
  auto found = tables.find(plugin);
  if (found == tables.end()) found = tables.emplace(plugin, cli::config::merged_plugin_table(plugin, {})).first;
  return found->second;
}

void rust_structure(const std::filesystem::path& root, const std::filesystem::path& lib) {
  plugins::rust::CargoMetadata metadata;
  plugins::rust::CargoPackage package;
  package.id = "path+file://" + root.string() + "#fuzzed@0.1.0";
  package.name = "fuzzed";
  package.version = "0.1.0";
  package.manifest_path = (root / "Cargo.toml").string();
  package.targets.push_back({"fuzzed", {"lib"}, lib.string()});
  metadata.workspace_members.push_back(package.id);
  metadata.packages.push_back(std::move(package));
  plugins::rust::RustGraph graph;
  plugins::rust::crate_graph(metadata, graph);
  if (plugins::rust::module_graph::build(metadata, false, graph, root).ok()) {
    (void)plugins::rust::collapse::collapse(std::move(graph));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const Language& language = kLanguages[data[0] % std::size(kLanguages)];
  const fuzz::ScratchDir& dir = fuzz::scratch_dir();
  dir.clear();
  const std::filesystem::path file = dir.path() / language.file;
  std::filesystem::create_directories(file.parent_path());
  fuzz::write_file(file, fuzz::as_text(data + 1, size - 1));

  const std::string plugin = language.plugin;
  if (plugin == "rust") {
    rust_structure(dir.path(), file);
  } else {
    (void)cli::plugin_structure(plugin, plugin_table(plugin), dir.path(), api::WalkOptions{});
  }
  return 0;
}
