/*
 * Reads a source file under the shared size cap and tests whether a path names any entry.
 */
#include "plugins/walker/files.hpp"

#include <sys/stat.h>

#include "platform/file/read.hpp"
#include "platform/text/escape.hpp"

namespace plugins::walker {

error::Result<std::optional<std::string>> read_file(const std::filesystem::path& file) {
  auto text = fileio::read_regular_file(file, fileio::kMaxSourceBytes);
  if (!text.ok()) return error::Error("cannot read '" + text::shown_path(file) + "': " + text.error().message());
  return text;
}

bool entry_exists(const std::filesystem::path& path) {
  struct stat st;
  // lstat does not follow links, so a dangling link still counts.
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace plugins::walker
