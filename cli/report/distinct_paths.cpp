#include "cli/report/distinct_paths.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "cli/report/artifacts.hpp"
#include "platform/file/resolve.hpp"
#include "platform/text/escape.hpp"

namespace cli::report {

namespace {

// What tells one file from another before anything is written: the path
// made absolute and resolved as far as it exists, and the existing file's
// device and inode.
struct Destination {
  std::filesystem::path resolved;
  std::optional<std::pair<dev_t, ino_t>> file;
};

Destination destination_of(std::string_view path, const std::filesystem::path& cwd) {
  Destination d;
  const std::filesystem::path given(path);
  const std::filesystem::path absolute = given.is_absolute() ? given : cwd / given;
  d.resolved = fileio::resolve_links(given, cwd).value_or(absolute.lexically_normal());
  struct stat st;
  if (::stat(absolute.c_str(), &st) == 0) d.file = std::make_pair(st.st_dev, st.st_ino);
  return d;
}

bool same_file(const Destination& a, const Destination& b) {
  return a.resolved == b.resolved || (a.file && b.file && *a.file == *b.file);
}

// Paths that are not one file each and may be given to several artifacts.
bool may_repeat(std::string_view path) {
  return path == "stdout" || path == "-" || is_null_device(path) || names_directory(path);
}

}  // namespace

error::Result<void> refuse_shared_paths(std::span<const ArtifactPath> artifacts) {
  std::vector<std::pair<const ArtifactPath*, Destination>> seen;
  std::error_code ec;
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  for (const ArtifactPath& artifact : artifacts) {
    if (may_repeat(artifact.path)) continue;
    Destination here = destination_of(artifact.path, cwd);
    for (const auto& [earlier, there] : seen) {
      if (!same_file(there, here)) continue;
      std::string message = std::string(earlier->kind) + " and " + std::string(artifact.kind) +
                            " would both be written to ";
      if (earlier->path == artifact.path) {
        message += text::escape_controls(artifact.path);
      } else {
        message += "one file, " + text::escape_controls(earlier->path) + " and " +
                   text::escape_controls(artifact.path);
      }
      return error::Error(message + "; give each its own path");
    }
    seen.emplace_back(&artifact, std::move(here));
  }
  return {};
}

}  // namespace cli::report
