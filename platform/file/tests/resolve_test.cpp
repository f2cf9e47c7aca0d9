#include "platform/file/resolve.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <limits>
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

// Each name on the way costs one step of the budget, those of every link's
// text included, so that a chain of long links costs in proportion to its
// names: 40 links of 2,040 names each. A budget shared by several paths
// runs out on the way, and says so.
TEST_F(ResolveLinks, EveryNameCostsOneStepOfTheBudget) {
  std::string dots;
  for (int i = 0; i < 2039; ++i) dots += "./";
  for (int i = 0; i < 40; ++i) fs::create_symlink(dots + "c" + std::to_string(i + 1), base_ / ("c" + std::to_string(i)));
  std::ofstream(base_ / "c40") << "x\n";

  fileio::LinkBudget whole;
  const fileio::Led led = fileio::follow_links("c0", base_, whole);
  EXPECT_EQ(led.stop, fileio::Led::Stop::none);
  EXPECT_EQ(led.at, base_ / "c40");
  ASSERT_TRUE(led.what);
  EXPECT_TRUE(S_ISREG(led.what->st_mode));
  const std::size_t base_names = std::distance(base_.begin(), base_.end()) - 1;  // "/" aside
  EXPECT_EQ(std::numeric_limits<std::size_t>::max() - whole.left(), base_names + 1 + 40 * 2040);

  fileio::LinkBudget shared(100'000);
  EXPECT_EQ(fileio::follow_links("c0", base_, shared).stop, fileio::Led::Stop::none);
  EXPECT_EQ(fileio::follow_links("c0", base_, shared).stop, fileio::Led::Stop::budget);
  EXPECT_EQ(shared.left(), 0u);
  EXPECT_EQ(fileio::follow_links("file", base_, shared).stop, fileio::Led::Stop::budget);

  // From an open folder, only the names below it cost.
  const int folder = ::open(base_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  fileio::LinkBudget small(3);
  const fileio::Led in = fileio::follow_links_in(folder, base_.string(), "in", small);
  ::close(folder);
  EXPECT_EQ(in.stop, fileio::Led::Stop::none);
  EXPECT_EQ(in.at, base_ / "sub");
  EXPECT_EQ(small.left(), 1u);
}

// The places on the way that the system makes: a path or a link under
// /proc, /dev or /sys, the first one named, whether or not anything is
// there; places within the follow's own folder are judged by their file
// system alone.
TEST_F(ResolveLinks, NamesTheFirstPlaceTheSystemMakes) {
  fs::create_symlink("/dev/stdout", base_ / "out");
  fs::create_symlink("/sys/nothing/here", base_ / "sys");
  fs::create_symlink("/dev/null", base_ / "null");
  const struct {
    fs::path path;
    fs::path own;
    std::optional<std::pair<fs::path, std::string>> system;
  } cases[] = {
      {"out", "", std::pair<fs::path, std::string>{"/dev/stdout", "under /dev"}},
      {"sys", "", std::pair<fs::path, std::string>{"/sys/nothing/here", "under /sys"}},
      {"null", "", std::pair<fs::path, std::string>{"/dev/null", "under /dev"}},
      {"/proc/self/status", "", std::pair<fs::path, std::string>{"/proc/self", "under /proc"}},
      {"/dev/null", "/dev", std::nullopt},
      {"sub/../file", "", std::nullopt},
      {"abs/x", "", std::nullopt},
  };
  for (const auto& c : cases) {
    fileio::LinkBudget budget;
    const fileio::Led led = fileio::follow_links(c.path, base_, budget, c.own);
    if (!c.system) {
      EXPECT_FALSE(led.system) << c.path << ": " << led.system->path << " " << led.system->where;
      continue;
    }
    ASSERT_TRUE(led.system) << c.path;
    EXPECT_EQ(led.system->path, c.system->first) << c.path;
    EXPECT_EQ(led.system->where, c.system->second) << c.path;
  }
  // /proc seen through its file system, where its path is the own folder's.
  fileio::LinkBudget budget;
  const fileio::Led proc = fileio::follow_links("/proc/self/status", "/", budget, "/proc");
  ASSERT_TRUE(proc.system);
  EXPECT_EQ(proc.system->where, "on a proc file system");
  EXPECT_EQ(fileio::system_file_system(0x9fa0), std::optional<std::string_view>("proc"));
  EXPECT_EQ(fileio::system_file_system(0xEF53), std::nullopt);  // ext4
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
