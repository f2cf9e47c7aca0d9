/*
 * Resolves a path about to be written, once. It splits off the last name unless the path is
 * written as a folder. It opens the way to the folder part with open_way under an unbounded link
 * budget, then fills the Destination from where that walk stopped. A last name that is a link is
 * followed with follow_links_in from the folder already held open, so it is judged from the same
 * place. name_too_long then checks the names still to be made against that folder's limit.
 */
#include "platform/file/placement.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace fileio {

namespace {

namespace fs = std::filesystem;

// The name file systems take where one does not say.
constexpr long kUsualNameMax = 255;

// An empty path, "out/", or one ending in "." or ".." names a folder, while "a/b" does not.
bool written_as_folder(const fs::path& path) {
  const std::string& text = path.native();
  if (text.empty() || text.back() == '/') return true;
  const fs::path last = path.filename();
  return last == "." || last == "..";
}

}  // namespace

std::optional<std::string_view> Placement::name_too_long() const {
  for (const std::string& missing : way.missing) {
    // The missing folders are checked first, in the order they would be made, then the file's own
    // name.
    if (static_cast<long>(missing.size()) > name_max) return missing;
  }
  if (static_cast<long>(name.size()) > name_max) return name;
  return std::nullopt;
}

Placement place(const fs::path& path, const fs::path& base) {
  Placement p;
  Destination& d = p.destination;
  const fs::path absolute = path.is_absolute() ? path : base / path;
  // lexical is set before any early return, so same_file can still compare paths that lead
  // nowhere.
  d.lexical = absolute.lexically_normal();
  if (path.native().find('\0') != std::string::npos) {
    d.nowhere = Nowhere::nul;
    return p;
  }
  LinkBudget unbounded;
  p.names_folder = written_as_folder(path);
  if (!p.names_folder) p.name = path.filename().native();
  // The folder part: the whole path where it names a folder.
  const fs::path folder_part = p.names_folder ? path : path.parent_path();
  // A bare name such as "f" has no folder part, so the walk starts from base.
  p.way = open_way(folder_part.empty() ? fs::path(".") : folder_part, base, unbounded);
  const Way& way = p.way;
  d.first_link = way.led.first_link;
  if (way.led.stop != Led::Stop::none) {
    d.nowhere = Nowhere::loop;
    return p;
  }
  if (way.folder.get() >= 0) {
    const long most = ::fpathconf(way.folder.get(), _PC_NAME_MAX);
    // fpathconf gives -1 or 0 when there is no answer, and then the usual 255 applies.
    p.name_max = most > 0 ? most : kUsualNameMax;
  }
  // The folder is reached only when it is open, with no name missing and nothing blocking it.
  const bool reached = way.missing.empty() && way.blocked == 0 && way.folder.get() >= 0;
  if (p.names_folder) {
    d.leads_to = way.led.at;
    // The walk has already followed the links to this folder, so its own entry is also its target.
    if (reached) d.itself = d.target = entry_in(way.folder.get(), "", Follow::no);
    return p;
  }
  if (!reached) {
    // When the folder is not reached, the entries stay none and leads_to is where the walk ended
    // plus the name.
    d.leads_to = way.led.at / p.name;
    return p;
  }
  d.itself = entry_in(way.folder.get(), p.name, Follow::no);
  if (d.itself.kind != EntryKind::link) {
    // folder_path is the link-free path of the open folder, so an entry that is no link sits at
    // folder_path/name.
    d.leads_to = way.folder_path / p.name;
    d.target = d.itself;
    return p;
  }
  // When no folder on the way was a link, the last name is the first one.
  if (!d.first_link) d.first_link = way.folder_path / p.name;
  const Led led = follow_links_in(way.folder.get(), way.folder_path.string(), p.name, unbounded);
  if (led.stop != Led::Stop::none) {
    d.nowhere = Nowhere::loop;
    return p;
  }
  d.leads_to = led.at;
  d.target = entry_in(way.folder.get(), p.name, Follow::yes);
  return p;
}

// The >= is because PATH_MAX counts the final NUL, so a path of PATH_MAX bytes does not fit.
bool path_too_long(std::string_view path) { return path.size() >= PATH_MAX; }

}  // namespace fileio
