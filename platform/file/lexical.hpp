// Where a path leads by its text alone: "." and ".." worked out and runs of
// separators made one, no symbolic link followed and nothing on disk
// consulted. For the way the kernel follows a path, see resolve.hpp.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace fileio {

// `path` taken from `base` when it is relative, lexically normal and without
// a trailing separator: "/a/b/../c/" is "/a/c", "x/./y" from "/b" is
// "/b/x/y", and a ".." at the root stays there ("/.." is "/"). With an empty
// `base` a relative path stays relative ("a/.." is ".", "../x" keeps its
// "..").
std::filesystem::path lexically_absolute(const std::filesystem::path& path, const std::filesystem::path& base);

// The part of `path` below `root`, both absolute and lexically normal, as
// `is_within` compares them: empty when they are equal, nothing when `path`
// does not lie within `root`. "/a/b/c" below "/a" is "b/c".
std::optional<std::filesystem::path> relative_within(const std::filesystem::path& path,
                                                     const std::filesystem::path& root);

// The text std::filesystem makes of `base / path` made lexically normal
// ("/a/b" and "../c" give "/a/c", "a/b" and "." give "a/b/"), worked out
// on the text alone: a path of many names costs its bytes, with no path
// object made for each name as std::filesystem makes (a path thousands of
// folders deep would cost as many allocations each time).
std::string lexically_joined(std::string_view base, std::string_view path);

}  // namespace fileio
