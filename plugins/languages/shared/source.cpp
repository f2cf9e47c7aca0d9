#include "plugins/languages/shared/source.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/file/read.hpp"
#include "platform/text/escape.hpp"

namespace plugins::shared {

error::Result<std::string> read_source(const std::filesystem::path& file) {
  auto failure = [&](std::string reason) {
    return error::Error("cannot read '" + text::shown_path(file) + "': " + std::move(reason));
  };
  auto bytes = fileio::read_regular_file(file);
  if (!bytes.ok()) return failure(bytes.error().message());
  if (!*bytes) return failure(std::strerror(ENOENT));
  return std::move(**bytes);
}

std::int64_t line_count(std::string_view bytes) {
  return static_cast<std::int64_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
}

}  // namespace plugins::shared
