#include "platform/file/lexical.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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

// The text of a path joined onto another and made lexically normal is the
// one std::filesystem makes, for every path of up to five names and
// separators (names, ".", "..", runs of "/") from every base.
TEST(LexicallyJoined, GivesTheTextTheFileSystemLibraryGives) {
  const std::vector<std::string> pieces = {"a", "bc", ".", "..", "/", "//"};
  std::vector<std::string> paths = {""};
  for (size_t length = 0, from = 0; length < 5; ++length) {
    const size_t to = paths.size();
    for (size_t i = from; i < to; ++i) {
      for (const std::string& piece : pieces) paths.push_back(paths[i] + piece);
    }
    from = to;
  }
  const std::vector<std::string> bases = {"", "/", "/r", "/r/", "r/s", "..", "/r/..", "r/./"};
  size_t compared = 0;
  for (const std::string& base : bases) {
    for (const std::string& path : paths) {
      const fs::path joined = base.empty() ? fs::path(path) : fs::path(base) / path;
      ASSERT_EQ(fileio::lexically_joined(base, path), joined.lexically_normal().native())
          << "'" << path << "' from '" << base << "'";
      ++compared;
    }
  }
  EXPECT_GT(compared, 60'000u);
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
