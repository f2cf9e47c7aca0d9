/*
 * Builds the counted sets for one walk of the analysed folder and turns the walk's counts back
 * into a survey. The C and C++ source sets come first when asked for, then one set per unmarked
 * language, each read from the language's table as its operations read it. Each set's `keep`
 * callback captures its SetLists by address. So `lists` is filled completely before any `set()` is
 * taken, and it is not resized while `count_files` runs. Results are read back by index in the
 * same order the sets were pushed.
 */
#include "cli/config/tree_survey.hpp"

#include <algorithm>

#include "platform/text/affixes.hpp"
#include "plugin-api/registry.hpp"
#include "plugins/languages/shared/detect.hpp"
#include "plugins/languages/shared/ignored_files.hpp"
#include "plugins/languages/shared/table.hpp"
#include "plugins/walker/file_counts.hpp"

namespace cli::config {
namespace {

using plugins::shared::string_list;

// The lists one counted set reads, owned while the walk runs, and what it
// counts beside them.
struct SetLists {
  std::vector<std::string> extensions, skip_dirs, skip_suffixes, markers;
  std::optional<plugins::shared::IgnoredFiles> ignored;
  // The language's own filter and the ignore globs, asked with the path the
  // walk joins, written into `path` after the analysed folder's text.
  api::FileFilter reads;
  std::string path;
  // Lets `keeps` cut `path` back to the folder prefix before each file, so one string is reused
  // for every path the walk checks.
  std::size_t folder = 0;  // the size of the analysed folder's text in `path`
  std::vector<std::string> declaration_suffixes;
  std::size_t declarations = 0;

  // A `keep` callback is installed only when there is something to filter or count; otherwise the
  // walk keeps every matching file without calling back.
  plugins::walker::CountedSet set() {
    plugins::walker::CountedSet out{extensions, skip_dirs, skip_suffixes, markers, {}};
    if (ignored || reads || !declaration_suffixes.empty()) {
      out.keep = [this](std::string_view relative) { return keeps(relative); };
    }
    return out;
  }

 private:
  // Builds the joined path in place: with `path` "/src/" (`folder` 5) and `relative` "a/b.ts", the
  // filters see "/src/a/b.ts". Declarations are counted only after both filters keep the file, so
  // they are a subset of the counted files.
  bool keeps(std::string_view relative) {
    if (ignored || reads) {
      path.resize(folder);
      path.append(relative);
    }
    if (ignored && ignored->contains(path)) return false;
    if (reads && !reads(path)) return false;
    if (text::ends_with_one_of(relative, declaration_suffixes)) ++declarations;
    return true;
  }
};

// A missing language yields a reference to a function-static empty table, which stays valid after
// return.
const toml::table& table_of(const PluginTables& tables, const std::string& lang) {
  static const toml::table empty;
  const auto found = tables.find(lang);
  return found == tables.end() ? empty : found->second;
}


SetLists sources_of(const toml::table& lang) {
  SetLists set;
  set.extensions = plugins::cfamily::source_extensions(lang);
  set.skip_dirs = string_list(lang, "skip_dirs");
  return set;
}

}  // namespace

// Each project key present in the merged table replaces the built-in value, and each one absent
// from it is erased. A project can therefore drop a built-in key such as `extensions`. A language
// with no registered plugin is read from its merged table as is.
toml::table table_as_read(const PluginTables& tables, const std::string& lang) {
  const toml::table& merged = table_of(tables, lang);
  for (const api::LanguagePlugin* plugin : api::registered_plugins()) {
    if (plugin->name() != lang) continue;
    toml::table read = plugin->config();
    for (const std::string& key : plugin->project_keys()) {
      if (const toml::node* value = merged.get(key)) {
        read.insert_or_assign(key, *value);
      } else {
        read.erase(key);
      }
    }
    return read;
  }
  return merged;
}

// An `extensions` array wins over `source_ext` when both are present; a table with neither yields
// no extensions.
std::vector<std::string> table_extensions(const toml::table& lang) {
  if (lang.get_as<toml::array>("extensions")) return string_list(lang, "extensions");
  if (const auto* one = lang.get_as<std::string>("source_ext")) return {one->get()};
  return {};
}

std::vector<std::string> unmarked_languages(const PluginTables& tables, const std::filesystem::path& dir) {
  std::vector<std::string> out;
  for (const auto& [lang, table] : tables) {
    // Tables without `detect_markers` are not detected by markers, so they are never unmarked.
    if (string_list(table, "detect_markers").empty()) continue;
    if (!plugins::shared::detect_by_markers(table, dir)) out.push_back(lang);
  }
  return out;
}

TreeSurvey survey_tree(const PluginTables& tables, std::span<const LanguageToCount> unmarked, bool count_sources,
                       const std::filesystem::path& dir, const api::WalkOptions& walk) {
  std::vector<SetLists> lists;
  if (count_sources) {
    lists.push_back(sources_of(table_as_read(tables, "c")));
    lists.push_back(sources_of(table_as_read(tables, "cpp")));
  }
  for (const LanguageToCount& one : unmarked) {
    const toml::table table = table_as_read(tables, one.lang);
    SetLists& set = lists.emplace_back();
    set.extensions = table_extensions(table);
    set.skip_dirs = string_list(table, "skip_dirs");
    set.skip_suffixes = string_list(table, "skip_suffixes");
    set.markers = string_list(table, "detect_markers");
    // Ignore globs that leave nothing to match are dropped, so they add no `keep` callback.
    if (plugins::shared::IgnoredFiles ignored(one.ignore_paths, dir); !ignored.empty()) set.ignored = std::move(ignored);
    set.reads = one.reads;
    set.path = dir.native();
    // Ensures one separator before the relative path: "/src" becomes "/src/", while "/src/" is
    // left unchanged.
    if (!set.path.ends_with('/')) set.path += '/';
    set.folder = set.path.size();
    set.declaration_suffixes = string_list(table, "declaration_suffixes");
  }
  TreeSurvey survey;
  // With no sets to count, the survey is empty and the tree is not walked.
  if (lists.empty()) return survey;
  std::vector<plugins::walker::CountedSet> sets;
  sets.reserve(lists.size());
  for (SetLists& one : lists) sets.push_back(one.set());
  std::vector<plugins::walker::SetCount> counts =
      plugins::walker::count_files(dir, plugins::shared::walker_switches(walk), sets);
  std::size_t at = 0;
  if (count_sources) {
    // Indices 0 and 1 hold the C and C++ sets pushed first, so the unmarked languages start at
    // index 2.
    survey.sources = plugins::cfamily::SourceCounts{counts[0].total(), counts[1].total()};
    at = 2;
  }
  for (const LanguageToCount& one : unmarked) {
    SetLists& own = lists[at];
    plugins::walker::SetCount& found = counts[at];
    // A marker in the analysed folder itself that detection did not take
    // (a link that leads nowhere) names no folder to go to.
    std::erase(found.marker_folders, std::string());
    // `marker_required` and `imports_from_marker` come from the merged table, not `table_as_read`;
    // an absent or non-boolean key reads as false.
    const toml::table& table = table_of(tables, one.lang);
    const auto* required = table.get_as<bool>("marker_required");
    const auto* from_marker = table.get_as<bool>("imports_from_marker");
    survey.unmarked.push_back({one.lang, std::move(own.extensions), std::move(found.by_extension), std::move(own.markers),
                               required != nullptr && required->get(), std::move(found.marker_folders),
                               own.declarations, from_marker != nullptr && from_marker->get()});
    ++at;
  }
  return survey;
}

}  // namespace cli::config
