#include "platform/file/lexical.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace {

namespace fs = std::filesystem;

TEST(LexicallyAbsolute, WorksOutDotsAndSeparatorsFromTheText) {
  const struct {
    fs::path path;
    fs::path base;
    fs::path normal;
  } cases[] = {
      {"x/./y", "/b", "/b/x/y"},
      {"./x/", "/b", "/b/x"},
      {".", "/b/c", "/b/c"},
      {"./", "/b/c", "/b/c"},
      {"..", "/b/c", "/b"},
      {"../../../..", "/b/c", "/"},
      {"x/../../y", "/b/c", "/b/y"},
      {"/a/b/../c/", "/ignored", "/a/c"},
      {"//a//b///", "/ignored", "/a/b"},
      {"/..", "/b", "/"},
      {"/", "/b", "/"},
      {"x", "/", "/x"},
      // Links are not followed: "lnk/.." is the folder holding "lnk".
      {"lnk/..", "/b", "/b"},
      // Without a base a relative path stays relative.
      {"a/..", "", "."},
      {"./a/b/", "", "a/b"},
      {"../x/./y/..", "", "../x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fileio::lexically_absolute(c.path, c.base).native(), c.normal.native()) << c.path << " from " << c.base;
  }
}

TEST(RelativeWithin, ThePartBelowTheRootComponentByComponent) {
  const struct {
    fs::path path;
    fs::path root;
    std::optional<fs::path> rest;
  } cases[] = {
      {"/a/b/c", "/a", "b/c"},
      {"/a/b", "/a/b", ""},
      {"/a/b", "/a/b/", ""},
      {"/a/bc", "/a/b", std::nullopt},
      {"/a", "/a/b", std::nullopt},
      {"/x", "/", "x"},
      {"/", "/", ""},
      {"/a", "", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fileio::relative_within(c.path, c.root), c.rest) << c.path << " in " << c.root;
  }
}

}  // namespace
