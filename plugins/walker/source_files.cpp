/*
 * Gathers the source files of a walk and, optionally, the folders it enters with chosen names,
 * then puts both in a fixed order. collect_sources decides each entry in the walk's callback,
 * sorts the files by bytes, and only then drops UTF-8 twins, because drop_twins keeps the first
 * path it meets. The small tests (extension_of, listed_in, below_listed_folder, reachable_source)
 * are also exported, so callers of `walk` can decide as this does.
 */
#include "plugins/walker/source_files.hpp"

#include <algorithm>
#include <map>

#include "platform/file/read.hpp"
#include "platform/text/utf8.hpp"

namespace plugins::walker {

std::optional<std::string_view> extension_of(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

bool listed_in(std::span<const std::string> list, std::string_view text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

bool below_listed_folder(std::string_view relative, std::span<const std::string> list) {
  if (list.empty()) return false;
  // Only components followed by "/" are tested, so the file's own name is never matched:
  // "a/b/c.cpp" tests "a", then "b", and stops at "c.cpp".
  for (size_t slash = relative.find('/'); slash != std::string_view::npos; slash = relative.find('/')) {
    if (listed_in(list, relative.substr(0, slash))) return true;
    relative.remove_prefix(slash + 1);
  }
  return false;
}

bool reachable_source(const Entry& entry, const Switches& switches) {
  std::string why;
  // Only entries that are neither file, folder nor link are noted as unreached; folders and links
  // return false through the type test below without a note.
  if (entry.type == EntryType::other) {
    const std::optional<error::Error> refusal = fileio::kind_refusal(std::string(entry.path));
    // Falls back to a general reason when kind_refusal gives none.
    why = refusal ? refusal->message() : "not a regular file";
  } else {
    return entry.type == EntryType::file;
  }
  if (switches.unreached) switches.unreached->note(entry.path, std::move(why));
  return false;
}

namespace {

// Leaves out every file whose path, repaired as UTF-8, is an earlier one's.
// Only a tree holding a name that is no UTF-8 is looked at twice.
void drop_twins(SourcesAndFolders& found) {
  // If every path is valid UTF-8, repairing changes nothing, so no two paths can collide and the
  // map is skipped.
  if (std::all_of(found.files.begin(), found.files.end(), [](const std::string& f) { return text::is_valid_utf8(f); })) {
    return;
  }
  std::map<std::string, std::size_t> first;  // repaired path -> index kept
  std::vector<std::string> kept;
  kept.reserve(found.files.size());
  for (std::string& file : found.files) {
    // The map is keyed by the repaired path. When emplace finds the key taken, the file is paired
    // as a twin with the kept path at the recorded index, which stays valid because `kept` only
    // grows.
    const auto [at, fresh] = first.emplace(text::repair_utf8(file), kept.size());
    if (!fresh) {
      found.twins.push_back(Twin{kept[at->second], std::move(file)});
      continue;
    }
    kept.push_back(std::move(file));
  }
  found.files = std::move(kept);
}

SourcesAndFolders collect_sources(const std::filesystem::path& root, std::span<const std::string> skip_dirs,
                          const Switches& switches, std::span<const std::string> extensions,
                          std::span<const std::string> folder_names, const UserDirs& dirs) {
  SourcesAndFolders found;
  walk(root, switches, dirs, [&](const Entry& entry) {
    if (entry.type == EntryType::directory) {
      // skip_dirs is tested first, so a folder named in both lists is pruned and never listed.
      if (listed_in(skip_dirs, entry.name)) return Visit::prune;
      if (listed_in(folder_names, entry.name)) found.folders.emplace_back(entry.path);
      return Visit::enter;
    }
    const std::optional<std::string_view> extension = extension_of(entry.name);
    // reachable_source runs last, so only entries with a sought extension can be noted as
    // unreached.
    if (extension && listed_in(extensions, *extension) && reachable_source(entry, switches)) {
      found.files.emplace_back(entry.path);
    }
    return Visit::enter;
  });
  // The files must be sorted before drop_twins, so the twin kept is the smallest in byte order.
  std::sort(found.files.begin(), found.files.end());
  drop_twins(found);
  // Depth is the count of "/": "include" is 0 and "a/include" is 1, so shallower folders come
  // first.
  const auto depth = [](const std::string& path) { return std::count(path.begin(), path.end(), '/'); };
  std::sort(found.folders.begin(), found.folders.end(), [&](const std::string& a, const std::string& b) {
    const auto da = depth(a);
    const auto db = depth(b);
    return da != db ? da < db : a < b;
  });
  return found;
}

}  // namespace

std::vector<std::string> source_files(const std::filesystem::path& root,
                                     std::span<const std::string> skip_dirs, const Switches& switches,
                                     std::span<const std::string> extensions, const UserDirs& dirs) {
  // Passes no folder names, so no folders are gathered and only the files are returned.
  return collect_sources(root, skip_dirs, switches, extensions, {}, dirs).files;
}

std::vector<std::string> source_files(const std::filesystem::path& root,
                                     std::span<const std::string> skip_dirs, const Switches& switches,
                                     std::span<const std::string> extensions) {
  return source_files(root, skip_dirs, switches, extensions, user_dirs_from_environment());
}

SourcesAndFolders sources_and_folders(const std::filesystem::path& root, std::span<const std::string> skip_dirs,
                                      const Switches& switches, std::span<const std::string> extensions,
                                      std::span<const std::string> folder_names) {
  return collect_sources(root, skip_dirs, switches, extensions, folder_names, user_dirs_from_environment());
}

}  // namespace plugins::walker
