// Where a path leads once the symbolic links on its way are followed, as the
// kernel follows them when the path is opened, or created with the folders
// above it. It need not exist: the part that exists is resolved link by link,
// and the names after it are taken as they are, a ".." going back to the
// folder before (which is what creating the missing folders and then the
// file would do). Nothing is opened or created.
#pragma once

#include <filesystem>
#include <optional>

namespace fileio {

// The absolute path `path` leads to, relative paths taken from `base` (an
// absolute path, resolved the same way). None when the links on the way
// loop or are more than 40, when a link cannot be read, or when `path`
// holds a NUL byte.
std::optional<std::filesystem::path> resolve_links(const std::filesystem::path& path,
                                                   const std::filesystem::path& base);

// Whether the absolute, lexically normal `path` is `root` or lies below it,
// component by component ("/a/bc" is not below "/a/b"). Nothing is within
// the empty path.
bool is_within(const std::filesystem::path& path, const std::filesystem::path& root);

}  // namespace fileio
