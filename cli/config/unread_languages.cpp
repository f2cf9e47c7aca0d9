/*
 * Decides which unmarked languages leave files unread, given the chosen languages, and words one
 * warning line for each of them. An extension is read when any chosen language's table lists it. A
 * language is reported when its unread files outnumber its declaration files. The warning names
 * the files left out, the markers, and up to three marker folders. It ends with advice: a folder
 * to analyse, a `--plugins` list, or both. `warn_unread_languages` computes the list once, logs a
 * line for each language in it in the order of `unmarked`, and returns the list.
 */
#include "cli/config/unread_languages.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "platform/text/escape.hpp"
#include "platform/text/lists.hpp"
#include "plugin-api/log.hpp"
#include "plugins/languages/shared/left_out_count.hpp"

namespace cli::config {
namespace {

// How many folders holding a marker the warning names.
constexpr std::size_t kFoldersNamed = 3;

// The extensions the chosen languages read.
std::set<std::string, std::less<>> claimed_extensions(std::span<const std::string> chosen,
                                                      const PluginTables& tables) {
  // The transparent `std::less<>` lets lookups compare stored strings without building a key
  // string.
  std::set<std::string, std::less<>> claimed;
  for (const std::string& lang : chosen) {
    if (const auto table = tables.find(lang); table != tables.end()) {
      for (std::string& extension : table_extensions(table->second)) claimed.insert(std::move(extension));
    }
  }
  return claimed;
}

// The files of a language that no chosen language reads, per extension.
std::vector<plugins::shared::ExtensionCount> unread_counts(const UnmarkedFiles& files,
                                                           const std::set<std::string, std::less<>>& claimed) {
  std::vector<plugins::shared::ExtensionCount> out;
  // Bounded by both vectors, so extensions and counts of unequal length never index past either
  // one.
  for (std::size_t i = 0; i < files.extensions.size() && i < files.counts.size(); ++i) {
    // Extensions with no files are skipped, and so is any extension a chosen language claims. For
    // example, a counted `.h` is dropped when a chosen `c` table lists "h".
    if (files.counts[i] > 0 && !claimed.contains(files.extensions[i])) out.push_back({files.extensions[i], files.counts[i]});
  }
  return out;
}

}  // namespace

std::vector<UnreadLanguage> unread_languages(std::span<const UnmarkedFiles> unmarked,
                                             std::span<const std::string> chosen, const PluginTables& tables) {
  const auto claimed = claimed_extensions(chosen, tables);
  std::vector<UnreadLanguage> out;
  for (const UnmarkedFiles& files : unmarked) {
    // A chosen language reads its own files, so it is never reported.
    if (std::find(chosen.begin(), chosen.end(), files.lang) != chosen.end()) continue;
    std::size_t total = 0;
    for (const plugins::shared::ExtensionCount& unread : unread_counts(files, claimed)) total += unread.count;
    // The comparison is strict: 3 unread files against 3 declarations produces no entry, while 4
    // against 3 does.
    if (total > files.declarations) out.push_back({files.lang, total, files.marker_required});
  }
  return out;
}

std::string unread_warning(const UnmarkedFiles& files, std::span<const std::string> chosen,
                           std::span<const UnreadLanguage> unread, const PluginTables& tables,
                           const std::filesystem::path& dir) {
  const std::string lang = text::escape_controls(files.lang);
  std::string line = "⚠ " + lang + ": " +
                     plugins::shared::files_left_out(unread_counts(files, claimed_extensions(chosen, tables))) + ": " +
                     lang + " is detected by a " + text::listed_escaped(files.markers, files.markers.size(), " or ") + " in the analysed folder " +
                     text::shown_path(dir) + ", which holds none";
  const std::vector<std::string>& folders = files.marker_folders;
  // Past three folders, only the first three are named. The noun after the list agrees with how
  // many remain unnamed: 4 folders give "folder", 5 give "folders".
  if (folders.size() > kFoldersNamed) {
    line += "; " + text::listed_escaped(std::span(folders).first(kFoldersNamed), folders.size()) +
            (folders.size() - kFoldersNamed == 1 ? " folder" : " folders") + " hold one";
  } else if (!folders.empty()) {
    line += "; " + text::listed_escaped(folders, folders.size(), " and ") +
            (folders.size() == 1 ? " holds one" : " hold one");
  }
  // An empty marker list gives an empty marker name, which is used only in the advice text.
  const std::string marker = files.markers.empty() ? std::string() : text::escape_controls(files.markers.front());
  std::string folder_advice;
  if (folders.size() == 1) {
    folder_advice = "analyse " + text::escape_controls(folders.front());
  } else if (!folders.empty()) {
    // With `imports_from_marker`, each marker folder must be analysed on its own; otherwise any
    // one of them is enough.
    folder_advice = files.imports_from_marker ? "analyse each of the folders that hold a " + marker
                                              : "analyse one of the folders that hold a " + marker;
  }
  // For a language that needs its marker, `--plugins` brings nothing in, so only folder advice is
  // given. A generic sentence stands in when no folder holds a marker.
  if (files.marker_required) {
    return line + " → " +
           (folder_advice.empty() ? lang + " is analysed from the folder of a " + marker : folder_advice);
  }
  // The suggested list is the chosen languages plus every other reported language that can be read
  // without a marker, sorted and deduplicated. Every warning therefore suggests the same list:
  // chosen {c} with py and ts unread gives "--plugins c,py,ts".
  std::vector<std::string> wanted(chosen.begin(), chosen.end());
  for (const UnreadLanguage& other : unread) {
    if (!other.marker_required) wanted.push_back(other.lang);
  }
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  std::string plugins;
  for (const std::string& name : wanted) plugins += (plugins.empty() ? "" : ",") + text::escape_controls(name);
  // Here the folder comes first, and `--plugins` is given only as a caveat, since imports would
  // become external nodes.
  if (files.imports_from_marker && !folders.empty()) {
    return line + " → " + folder_advice + " (`--plugins " + plugins + "` reads the files too, but with no " + marker +
           " in the analysed folder every import becomes an external node)";
  }
  line += " → run with `--plugins " + plugins + "`";
  return folder_advice.empty() ? line : line + ", or " + folder_advice;
}

std::vector<UnreadLanguage> warn_unread_languages(std::span<const UnmarkedFiles> unmarked,
                                                  std::span<const std::string> chosen, const PluginTables& tables,
                                                  const std::filesystem::path& dir) {
  std::vector<UnreadLanguage> unread = unread_languages(unmarked, chosen, tables);
  for (const UnmarkedFiles& files : unmarked) {
    const bool left_out = std::any_of(unread.begin(), unread.end(),
                                      [&](const UnreadLanguage& one) { return one.lang == files.lang; });
    if (left_out) api::log_info(unread_warning(files, chosen, unread, tables, dir));
  }
  return unread;
}

}  // namespace cli::config
