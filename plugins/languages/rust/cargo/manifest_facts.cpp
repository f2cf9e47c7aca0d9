/*
 * Pulls from a parsed Cargo manifest the facts the plugin uses: the package's identity keys, the
 * `[lib]` target, each `[[bin]]`, the workspace's members, exclusions and shared version and
 * edition, and every dependency's name and local path. Dependencies are gathered from the
 * top-level tables, `[target.*]`, `[patch]` and `[replace]`. kFactKeys, returned by fact_keys,
 * names the key paths manifest_facts reads, with Below::everything where a whole subtree is
 * wanted. The helpers give nothing, or an empty list, for a key that is absent or has another TOML
 * type, so such an entry is skipped rather than failing.
 */
#include "plugins/languages/rust/cargo/manifest_facts.hpp"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace plugins::rust::cargo {
namespace {

// Any one of these keys makes `[package]` (or `[project]`) count as a package. With `workspace`
// among them, a package table that only names its root is still seen.
constexpr std::string_view kPackageKeys[] = {"name", "version", "edition", "autobins", "autolib", "workspace"};
constexpr std::string_view kWorkspacePackageKeys[] = {"version", "edition"};
// `base` is kept beside `path` only so its presence can set based_paths.
constexpr std::string_view kPathKeys[] = {"path", "base"};

// any() matches every key at its step; any_of matches only the listed names.
constexpr tomlio::KeyStep kAnyKey = tomlio::KeyStep::any();
// The same kDependencyTableNames drives dependency_tables_of, so the tables kept and the tables
// read agree.
constexpr tomlio::KeyStep kDependencyTable = tomlio::KeyStep::any_of(kDependencyTableNames);
constexpr tomlio::KeyStep kPackage[] = {"package", tomlio::KeyStep::any_of(kPackageKeys)};
constexpr tomlio::KeyStep kProject[] = {"project", tomlio::KeyStep::any_of(kPackageKeys)};
constexpr tomlio::KeyStep kLib[] = {"lib"};
constexpr tomlio::KeyStep kBin[] = {"bin"};
constexpr tomlio::KeyStep kWorkspacePackage[] = {"workspace", "package", tomlio::KeyStep::any_of(kWorkspacePackageKeys)};
constexpr tomlio::KeyStep kDependency[] = {kDependencyTable, kAnyKey};
constexpr tomlio::KeyStep kWorkspaceDependency[] = {"workspace", kDependencyTable, kAnyKey};
// `target.<cfg>.<table>.<name>`: the cfg step takes any key, so every platform's dependencies are
// kept.
constexpr tomlio::KeyStep kTargetDependency[] = {"target", kAnyKey, kDependencyTable, kAnyKey};
constexpr tomlio::KeyStep kFactMembers[] = {"workspace", "members"};
constexpr tomlio::KeyStep kFactExclude[] = {"workspace", "exclude"};
// `patch.<source>.<name>`: only its `path` and `base` are kept, not the whole entry.
constexpr tomlio::KeyStep kPatch[] = {"patch", kAnyKey, kAnyKey, tomlio::KeyStep::any_of(kPathKeys)};
constexpr tomlio::KeyStep kReplace[] = {"replace", kAnyKey, tomlio::KeyStep::any_of(kPathKeys)};
// A value below `version` is `version.workspace = true`; a dependency's
// table holds what it says. `[lib]` and each `[[bin]]` are read whole, so
// that one is there wherever the manifest has it.
constexpr tomlio::KeyPath kFactKeys[] = {{kPackage, tomlio::Below::everything},
                                         {kProject, tomlio::Below::everything},
                                         {kLib, tomlio::Below::everything},
                                         {kBin, tomlio::Below::everything},
                                         kWorkspacePackage,
                                         {kDependency, tomlio::Below::everything},
                                         {kWorkspaceDependency, tomlio::Below::everything},
                                         {kTargetDependency, tomlio::Below::everything},
                                         kFactMembers,
                                         kFactExclude,
                                         kPatch,
                                         kReplace};

std::optional<std::string> string_at(const toml::table& table, std::string_view key) {
  // get_as gives null for a value of another type, so `name = 3` reads as absent.
  if (const auto* value = table.get_as<std::string>(key)) return value->get();
  return std::nullopt;
}

std::optional<bool> bool_at(const toml::table& table, std::string_view key) {
  if (const auto* value = table.get_as<bool>(key)) return value->get();
  return std::nullopt;
}

// The first of two spellings of a key (`crate-type`, `crate_type`) that is
// there.
const toml::node* either(const toml::table& table, std::string_view key, std::string_view other) {
  // The first spelling wins whenever it is there, even when its value has the wrong type.
  const toml::node* node = table.get(key);
  return node != nullptr ? node : table.get(other);
}

std::vector<std::string> strings_of(const toml::node* node) {
  std::vector<std::string> out;
  // A node that is absent or not an array gives an empty list, and elements that are not strings
  // are dropped: `["a", 1]` gives `{"a"}`.
  if (const toml::array* array = node != nullptr ? node->as_array() : nullptr) {
    for (const toml::node& element : *array) {
      if (const auto* text = element.as_string()) out.push_back(text->get());
    }
  }
  return out;
}

// `version = "1.0.0"`, or `version.workspace = true`.
Inheritable inheritable(const toml::node* node) {
  Inheritable value;
  // An absent key is neither a value nor inherited.
  if (node == nullptr) return value;
  if (const auto* text = node->as_string()) {
    value.value = text->get();
  } else if (const toml::table* table = node->as_table()) {
    // A table without a boolean `workspace` leaves both fields empty.
    value.inherited = bool_at(*table, "workspace").value_or(false);
  }
  return value;
}

void dependencies_of(const toml::table* table, std::vector<DependencyName>& names, std::vector<std::string>& paths,
                     bool& based) {
  if (table == nullptr) return;
  for (auto&& [key, spec] : *table) {
    // The key is the dependency's name in this manifest; `package`, when present, is the crate's
    // own name.
    DependencyName name{std::string(key.str()), std::nullopt, false};
    // A plain string spec such as `serde = "1"` keeps only the name: no path and no package.
    if (const toml::table* detail = spec.as_table()) {
      name.package = string_at(*detail, "package");
      name.inherited = bool_at(*detail, "workspace").value_or(false);
      if (auto path = string_at(*detail, "path")) paths.push_back(std::move(*path));
      // `based` is only ever set, never cleared, across every call that shares it.
      based = based || detail->contains("base");
    }
    names.push_back(std::move(name));
  }
}

void dependency_tables_of(const toml::table* table, std::vector<DependencyName>& names,
                          std::vector<std::string>& paths, bool& based) {
  if (table == nullptr) return;
  // Every kind of dependency table is looked up at this level, and absent ones stop at the null
  // check in dependencies_of.
  for (const std::string_view key : kDependencyTableNames) {
    dependencies_of(table->get_as<toml::table>(key), names, paths, based);
  }
}

// The `path` of each entry of `table` (`[replace]`, or one source of
// `[patch]`).
void paths_of(const toml::table* table, std::vector<std::string>& paths, bool& based) {
  if (table == nullptr) return;
  for (auto&& [key, spec] : *table) {
    if (const toml::table* detail = spec.as_table()) {
      if (auto path = string_at(*detail, "path")) paths.push_back(std::move(*path));
      based = based || detail->contains("base");
    }
  }
}

}  // namespace

ManifestFacts manifest_facts(const toml::table& doc, bool workspace_key) {
  ManifestFacts facts;
  // A package table of none of the keys read names no package cargo takes.
  const auto of_keys_read = [](const toml::table* table) {
    // A table with only other keys does not count, so an empty `[package]` falls through to
    // `[project]`.
    return table != nullptr && std::any_of(std::begin(kPackageKeys), std::end(kPackageKeys),
                                           [&](std::string_view key) { return table->contains(key); });
  };
  const toml::table* package = doc.get_as<toml::table>("package");
  // `[project]` is read only when `[package]` has none of the keys read.
  if (!of_keys_read(package)) package = doc.get_as<toml::table>("project");
  if (of_keys_read(package)) {
    ManifestFacts::Package& p = facts.package.emplace();
    p.name = string_at(*package, "name");
    // version_written records the key even when its value is neither a string nor a table, which
    // inheritable leaves empty.
    p.version_written = package->contains("version");
    p.version = inheritable(package->get("version"));
    p.edition_written = package->contains("edition");
    p.edition = inheritable(package->get("edition"));
    p.autobins = bool_at(*package, "autobins");
    p.autolib = bool_at(*package, "autolib");
    p.names_workspace = package->contains("workspace");
  }
  if (const toml::table* lib = doc.get_as<toml::table>("lib")) {
    ManifestFacts::Lib& l = facts.lib.emplace();
    l.name = string_at(*lib, "name");
    l.path = string_at(*lib, "path");
    l.crate_types = strings_of(either(*lib, "crate-type", "crate_type"));
    const toml::node* proc_macro = either(*lib, "proc-macro", "proc_macro");
    // value_or(false) gives false for a value that is not a boolean, so `proc-macro = "yes"` does
    // not mark a proc macro.
    l.proc_macro = proc_macro != nullptr && proc_macro->value_or(false);
  }
  // Only an array is read, and entries in it that are not tables are skipped.
  if (const toml::array* bins = doc.get_as<toml::array>("bin")) {
    for (const toml::node& bin : *bins) {
      const toml::table* table = bin.as_table();
      if (table == nullptr) continue;
      facts.bins.push_back({string_at(*table, "name"), string_at(*table, "path")});
    }
  }
  // Set from workspace_key, so a manifest whose `workspace` key is not a table here still counts
  // as a workspace.
  if (workspace_key) facts.workspace.emplace();
  if (const toml::table* workspace = doc.get_as<toml::table>("workspace")) {
    // Whichever way the entry came to be, one Workspace receives the table's contents.
    ManifestFacts::Workspace& w = facts.workspace ? *facts.workspace : facts.workspace.emplace();
    w.members = strings_of(workspace->get("members"));
    w.exclude = strings_of(workspace->get("exclude"));
    if (const toml::table* shared = workspace->get_as<toml::table>("package")) {
      w.version = string_at(*shared, "version");
      w.edition = string_at(*shared, "edition");
    }
    // Workspace dependencies go to their own lists, but based_paths is shared with the package's.
    dependency_tables_of(workspace, w.dependencies, w.dependency_paths, facts.based_paths);
  }
  // The top-level dependency tables are read with `doc` itself as the table.
  dependency_tables_of(&doc, facts.dependencies, facts.dependency_paths, facts.based_paths);
  if (const toml::table* targets = doc.get_as<toml::table>("target")) {
    for (auto&& [cfg, target] : *targets) {
      // A target entry that is not a table is passed as null and skipped.
      dependency_tables_of(target.as_table(), facts.dependencies, facts.dependency_paths, facts.based_paths);
    }
  }
  if (const toml::table* patches = doc.get_as<toml::table>("patch")) {
    // Each source under `[patch]` is read the same way, and its paths join dependency_paths.
    for (auto&& [source, patch] : *patches) paths_of(patch.as_table(), facts.dependency_paths, facts.based_paths);
  }
  // `[replace]` entries sit one level above those of a patch source, so that table is passed
  // directly.
  paths_of(doc.get_as<toml::table>("replace"), facts.dependency_paths, facts.based_paths);
  return facts;
}

// The span views a static array, so it stays valid for as long as the program runs.
std::span<const tomlio::KeyPath> fact_keys() { return kFactKeys; }

}  // namespace plugins::rust::cargo
