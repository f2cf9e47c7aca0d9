#include "platform/file/resolve.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

// A base folder with links of every kind, and a folder "away" beside it.
class ResolveLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    top_ = fs::temp_directory_path() / ("vorlix-resolve-" + std::to_string(::getpid()));
    fs::remove_all(top_);
    fs::create_directories(top_ / "base/sub");
    fs::create_directories(top_ / "away");
    top_ = fs::canonical(top_);
    base_ = top_ / "base";
    std::ofstream(base_ / "file") << "x\n";
    fs::create_symlink(top_ / "away", base_ / "abs");   // absolute, out
    fs::create_symlink("../away", base_ / "rel");       // relative, out
    fs::create_symlink("sub", base_ / "in");            // stays inside
    fs::create_symlink("../abs", base_ / "sub/chain");  // a link to a link
    fs::create_symlink("missing/x", base_ / "dangling");
    fs::create_symlink("loop", base_ / "loop");
    fs::create_symlink(top_ / "away/new.json", base_ / "last");  // a link as the last name
  }
  void TearDown() override { fs::remove_all(top_); }

  fs::path top_;
  fs::path base_;
};

TEST_F(ResolveLinks, FollowsLinksAndTakesMissingNamesAsTheyAre) {
  const struct {
    fs::path path;
    std::optional<fs::path> leads_to;  // relative to top_
  } cases[] = {
      {"file", "base/file"},
      {"./sub/../file", "base/file"},
      {"new/deeper/r.json", "base/new/deeper/r.json"},
      {"abs/r.json", "away/r.json"},
      {"rel/r.json", "away/r.json"},
      {"in/r.json", "base/sub/r.json"},
      {"sub/chain/r.json", "away/r.json"},
      {"last", "away/new.json"},
      {"dangling", "base/missing/x"},
      // A missing folder and ".." out of it: the link after it is still followed.
      {"missing/../abs/r.json", "away/r.json"},
      {"../base/abs", "away"},
      {"file/below", "base/file/below"},
      {top_ / "base/rel/x", "away/x"},
      {"loop", std::nullopt},
      {"loop/x", std::nullopt},
      {fs::path(std::string("fi\0le", 5)), std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<fs::path> got = fileio::resolve_links(c.path, base_);
    if (!c.leads_to) {
      EXPECT_FALSE(got) << c.path << " -> " << got.value_or("");
      continue;
    }
    EXPECT_EQ(got, std::optional<fs::path>(top_ / *c.leads_to)) << c.path;
  }
  EXPECT_EQ(fileio::resolve_links("/..", base_), std::optional<fs::path>("/"));
}

TEST(IsWithin, ComparesWholeComponents) {
  const struct {
    const char* path;
    const char* root;
    bool within;
  } cases[] = {
      {"/a/b", "/a/b", true},      {"/a/b/c", "/a/b", true},  {"/a/bc", "/a/b", false},
      {"/a", "/a/b", false},       {"/a/b/c", "/a/b/", true}, {"/x", "/", true},
      {"/a/c/b", "/a/b", false},   {"/a", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(fileio::is_within(c.path, c.root), c.within) << c.path << " in " << c.root;
}

}  // namespace
