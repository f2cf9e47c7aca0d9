/*
 * Counts the language's files that a walk of the whole tree finds outside the source root, and
 * words the warning about them. passed_over walks with the filters a run would apply and adds each
 * file to its extension's slot. It also folds the folders of non-declaration files into one shared
 * folder per top-level folder of the root. Each shared folder is then lifted to its parent when it
 * is a source folder, and checked for a marker. passed_over_warning pairs the counts with the
 * walk_extensions of the Options it is given, by position.
 */
#include "plugins/languages/ecmascript/outside_source.hpp"

#include <algorithm>
#include <map>
#include <numeric>

#include "platform/file/tree.hpp"
#include "platform/text/affixes.hpp"
#include "platform/text/escape.hpp"
#include "platform/text/folder.hpp"
#include "platform/text/lists.hpp"
#include "plugins/languages/ecmascript/settings.hpp"
#include "plugins/languages/ecmascript/test_files.hpp"
#include "plugins/languages/shared/ignored_files.hpp"
#include "plugins/languages/shared/left_out_count.hpp"
#include "plugins/languages/shared/paths.hpp"
#include "plugins/walker/source_files.hpp"

namespace plugins::ecmascript::structure {
namespace {

// How many folders to analyse the warning names.
constexpr std::size_t kPassedOverFolders = 3;

// The folders of `a` that `b` shares, from the first ("x/y" of "x/y/z" and
// "x/y/w").
std::string_view shared_folders(std::string_view a, std::string_view b) {
  // `end` is the last index where both texts reach a component boundary together, and it starts at
  // 0, so texts that share no whole component give the empty view. For "x/y/z" and "x/y/w" both
  // end at 1 and at 3, then 'z' differs from 'w' at 4, so "x/y" is returned. "x" and "x/y" give
  // "x", while "xy" and "x" give the empty view, since only one of them ends at 1.
  std::size_t end = 0;
  for (std::size_t i = 0; i <= a.size() && i <= b.size(); ++i) {
    const bool a_ends = i == a.size() || a[i] == '/';
    const bool b_ends = i == b.size() || b[i] == '/';
    if (a_ends && b_ends) end = i;
    if (a_ends != b_ends || (i < a.size() && i < b.size() && a[i] != b[i])) break;
  }
  return a.substr(0, end);
}

// The folder a run reads `folder`'s files from: its parent when it is a
// source folder (the parent's run reads it, with the parent's manifests).
std::string folder_to_analyse(std::string_view folder) {
  // A folder with no parent, "src" at the root for one, is kept as it is, since nothing above it
  // reads it; "pkg/src" becomes "pkg" when "src" is one of source_dirs.
  const std::string_view parent = text::folder_of(folder);
  const std::string_view name = parent.empty() ? folder : folder.substr(parent.size() + 1);
  const std::vector<std::string>& sources = imports::config().source_dirs;
  if (!parent.empty() && std::find(sources.begin(), sources.end(), name) != sources.end()) return std::string(parent);
  return std::string(folder);
}

bool holds_marker(const fileio::TreeRoot& tree, const std::filesystem::path& root, std::string_view folder,
                  std::span<const std::string> markers) {
  return std::any_of(markers.begin(), markers.end(), [&](const std::string& marker) {
    const fileio::Place place = tree.place(root / folder / marker);
    return place == fileio::Place::regular_file || place == fileio::Place::other;
  });
}

}  // namespace

std::size_t PassedOver::total() const { return std::accumulate(counts.begin(), counts.end(), std::size_t{0}); }

PassedOver passed_over(const std::filesystem::path& root, const std::filesystem::path& source_root,
                       const Options& options) {
  PassedOver out;
  // One count per walk extension, in its order, so a position in walk_extensions is a position in
  // counts.
  out.counts.assign(options.walk_extensions.size(), 0);
  const shared::IgnoredFiles ignored(options.ignore_paths, root);
  // The deepest folder holding the files below each folder of the root.
  std::map<std::string, std::string, std::less<>> by_top;
  for (const std::string& file :
       walker::source_files(root, cfg::skip_lists().skip_dirs, options.switches, options.walk_extensions)) {
    // A file that lies below the source root is one a run already reads; the other tests skip what
    // such a run would skip, judged from `root`.
    if (shared::relative_text(file, source_root) || has_skip_suffix(file, root) ||
        (options.skip_tests && ecmascript_is_test_path(file, root)) || ignored.contains(file)) {
      continue;
    }
    const std::optional<std::string> relative = shared::relative_text(file, root);
    if (!relative) continue;
    const std::optional<std::string_view> extension = walker::extension_of(shared::file_name(*relative));
    // A file whose extension is missing or not among walk_extensions is not counted; the position
    // found picks its slot in counts.
    const auto at = std::find(options.walk_extensions.begin(), options.walk_extensions.end(), extension.value_or(""));
    if (at == options.walk_extensions.end()) continue;
    ++out.counts[static_cast<std::size_t>(at - options.walk_extensions.begin())];
    // Declaration files are counted, but they alone name no example and no
    // folder: they are the types of code written elsewhere.
    if (text::ends_with_one_of(*relative, options.declaration_suffixes)) {
      ++out.declarations;
      continue;
    }
    if (out.example.empty()) out.example = *relative;
    const std::string_view folder = text::folder_of(*relative);
    if (folder.empty()) continue;  // beside the source root: no folder's run reads it
    const std::string_view top = folder.substr(0, folder.find('/'));
    if (const auto held = by_top.find(top); held == by_top.end()) {
      by_top.emplace(std::string(top), std::string(folder));
    } else {
      // A later file cuts the held folder down to what it shares with the new one. Both start with
      // the same top component, so the held folder never shrinks below it: "a/b/c" then "a/b/d"
      // leave "a/b", and a file in "a/e" then leaves "a".
      held->second.resize(shared_folders(held->second, folder).size());
    }
  }
  const fileio::TreeRoot tree(root);
  for (const auto& [top, folder] : by_top) {
    std::string analysed = folder_to_analyse(folder);
    if (!holds_marker(tree, root, analysed, options.markers)) out.unmarked.push_back(analysed);
    out.folders.push_back(std::move(analysed));
  }
  return out;
}

std::optional<std::string> passed_over_warning(std::string_view lang, const PassedOver& files, const Options& options,
                                               const std::filesystem::path& root,
                                               const std::filesystem::path& source_root) {
  const std::size_t total = files.total();
  // Declaration files alone give no warning, since they name no example and no folder.
  if (total == 0 || total == files.declarations) return std::nullopt;
  const std::string name = text::escape_controls(lang);
  std::vector<shared::ExtensionCount> counts;
  // The bound on both sizes keeps a shorter list from being read past its end.
  for (std::size_t i = 0; i < files.counts.size() && i < options.walk_extensions.size(); ++i) {
    counts.push_back({options.walk_extensions[i], files.counts[i]});
  }
  const std::string source = shared::shown_below(source_root, root);
  std::string line = "⚠ " + name + ": " + shared::files_left_out(counts) + ", e.g. " +
                     text::escape_controls(files.example) + ": the analysed folder " + text::shown_path(root) +
                     " holds " + source + ", the one folder " + name + " reads there, and " + source +
                     " holds none of them";
  const std::vector<std::string>& folders = files.folders;
  // folders is empty when every counted non-declaration file lies directly in the root.
  if (folders.empty()) {
    return line + " → no run of this folder reads them (no setting widens the walk)";
  }
  const std::span<const std::string> named = std::span(folders).first(std::min(kPassedOverFolders, folders.size()));
  line += " → analyse " + (folders.size() == 1 ? text::escape_controls(folders.front())
                                               : "each of " + text::listed_escaped(named, folders.size(), " and "));
  if (files.unmarked.empty()) return line;
  // A folder without the marker detects no language: it is named.
  const std::string plugins = "`--plugins " + name + "`";
  // With no markers there is nothing a folder can lack, so only the flag is advised; otherwise
  // only the first marker is named.
  if (options.markers.empty()) return line + " with " + plugins;
  const std::string marker = text::escape_controls(options.markers.front());
  if (folders.size() == 1) return line + " with " + plugins + " (it holds no " + marker + ")";
  return line + " (with " + plugins + " where a folder holds no " + marker + ")";
}

}  // namespace plugins::ecmascript::structure
