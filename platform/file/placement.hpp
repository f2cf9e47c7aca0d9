// A path a file is about to be written to, resolved once: what it names and
// where it leads, for the rules that judge it, and the folder that is to
// hold the file, held open, for the writer. What is made there (the missing
// folders, a temporary file, the file renamed into place) is made relative
// to that folder, so that it lands where the path was judged to lead
// whatever is renamed or swapped on the way in the meantime: a folder of
// the way replaced by a link to another place changes nothing.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file/destination.hpp"
#include "platform/file/resolve.hpp"

namespace fileio {

struct Placement {
  // What the path names and where it leads, as destination() tells it.
  Destination destination;
  // Written as a folder's: it ends in "/", or its last name is "." or "..",
  // or it is "/".
  bool names_folder = false;
  // The last name, the file's (empty where the path names a folder).
  std::string name;
  // The folder that is to hold the file, or the last one on the way that
  // exists, held open, and the folders to make below it (see Way).
  Way way;
  // The longest name the file system of that folder takes.
  long name_max = 255;

  // The first name still to be made there (a missing folder's, then the
  // file's) that is longer than `name_max`; none when all fit.
  std::optional<std::string_view> name_too_long() const;
};

// Resolves `path`, relative paths taken from the absolute folder `base`.
// Nothing is created.
Placement place(const std::filesystem::path& path, const std::filesystem::path& base);

// Whether `path` is longer than the system takes in one call (PATH_MAX,
// its final NUL included): other programs cannot open it by its name.
bool path_too_long(std::string_view path);

}  // namespace fileio
