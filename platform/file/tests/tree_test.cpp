#include "platform/file/tree.hpp"

#include <gtest/gtest.h>

#include "platform/file/read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using fileio::Place;

// A tree and, beside it, a directory outside it that holds a real file.
class TreeRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() / ("vorlix-tree-" + std::to_string(::getpid()));
    fs::remove_all(base_);
    fs::create_directories(base_ / "tree/src/deep");
    fs::create_directories(base_ / "outside");
    base_ = fs::canonical(base_);
    root_ = base_ / "tree";
    write(root_ / "src/a.h");
    write(base_ / "outside/secret.h");
  }
  void TearDown() override { fs::remove_all(base_); }

  static void write(const fs::path& path) { std::ofstream(path) << "x\n"; }

  fs::path base_;
  fs::path root_;
};

TEST_F(TreeRootTest, PlacesPathsInsideTheTree) {
  fs::create_symlink("a.h", root_ / "src/link.h");          // a link that stays inside
  fs::create_symlink("..", root_ / "src/deep/up");          // so does one through ".."
  ASSERT_EQ(::mkfifo((root_ / "fifo").c_str(), 0600), 0);  // never opened
  const fileio::TreeRoot tree(root_);
  const struct {
    fs::path path;
    Place place;
  } cases[] = {
      {root_ / "src/a.h", Place::regular_file},
      {"src/a.h", Place::regular_file},  // relative to the root
      {root_ / "src/deep/../a.h", Place::regular_file},
      {root_ / "src/link.h", Place::regular_file},
      {root_ / "src/deep/up/a.h", Place::regular_file},
      {root_ / "src/missing.h", Place::nothing},
      {root_ / "src/a.h/below", Place::nothing},
      {root_ / "src", Place::other},
      {root_ / "fifo", Place::other},
      {root_, Place::other},
      {root_.string() + "/", Place::other},
      {fs::path(root_.string() + std::string("/src/a.h\0x", 10)), Place::nothing},
  };
  for (const auto& c : cases) EXPECT_EQ(tree.place(c.path), c.place) << c.path;
}

// Asked from the folders held near the path asked before, a path is placed
// as from the root: links on its way or at its end (inside or out of the
// tree), ".." and NUL bytes are judged as `place` judges them, paths asked
// in any order, again after what they name has changed.
TEST_F(TreeRootTest, PlacesNearbyAsFromTheRoot) {
  fs::create_symlink("a.h", root_ / "src/link.h");
  fs::create_symlink("..", root_ / "src/deep/up");
  fs::create_symlink(base_ / "outside/secret.h", root_ / "src/abs.h");
  fs::create_symlink("../../outside/secret.h", root_ / "src/rel.h");
  fs::create_symlink(base_ / "outside", root_ / "src/dir");
  fs::create_symlink(".", root_ / "src/deep/here");
  fs::create_symlink("here/b.h", root_ / "src/deep/via.h");
  fs::create_symlink("self", root_ / "src/deep/self");
  fs::create_symlink("../../../outside", root_ / "src/deep/out");
  fs::create_symlink("../..", root_ / "src/deep/twoup");
  fs::create_symlink("..", root_ / "top");
  ASSERT_EQ(::mkfifo((root_ / "fifo").c_str(), 0600), 0);
  write(root_ / "src/deep/b.h");
  const fileio::TreeRoot tree(root_);
  const std::string root = root_.native();
  const std::string paths[] = {
      root + "/src/deep/here/b.h",      root + "/src/deep/here/here/b.h", root + "/src/deep/here/missing.h",
      root + "/src/deep/here/b.h/x",    root + "/src/deep/here/up/a.h",   root + "/src/deep/up/deep/here/b.h",
      root + "/src/deep/here",          root + "/src/deep/via.h",         root + "/src/deep/self/b.h",
      root + "/src/deep/self",          root + "/src/deep/out/secret.h",  root + "/src/deep/here/out/secret.h",
      root + "/src/deep/here/../b.h",   root + "/src/deep/here/dir/x.h",  root + "/src/deep/twoup/src/a.h",
      root + "/src/deep/twoup/fifo",    root + "/src/deep/twoup/top/tree/src/a.h",
      root + "/top/tree/src/a.h",       root + "/top/outside/secret.h",   root + "/src/deep/up/up/up/tree/src/a.h",
      root + "/src/a.h",         root + "/src/deep/b.h",       root + "/src/link.h",
      root + "/src/deep/up/a.h", root + "/src/missing.h",      root + "/src/a.h/below",
      root + "/src/deep/x/y.h",  root + "/src",                root + "/fifo",
      root,                      root + "/",                   root + "/src/deep/../a.h",
      root + "/src/./a.h",       root + "//src/a.h",           root + "/src/abs.h",
      root + "/src/rel.h",       root + "/src/dir/secret.h",   root + "/src/dir/missing.h",
      base_.native() + "/outside/secret.h",                    base_.native() + "/tree-sibling/x.h",
      "/etc/passwd",             "relative/a.h",               root + std::string("/src/a.h\0x", 10),
  };
  for (int round = 0; round < 2; ++round) {
    for (const std::string& path : paths) EXPECT_EQ(tree.place_nearby(path), tree.place(path)) << path;
    // Backwards, each far from the one before.
    for (auto path = std::rbegin(paths); path != std::rend(paths); ++path) {
      EXPECT_EQ(tree.place_nearby(*path), tree.place(*path)) << *path;
    }
  }
  EXPECT_EQ(tree.place_nearby(root + "/src/deep/here/here/b.h"), Place::regular_file);
  EXPECT_EQ(tree.place_nearby(root + "/src/deep/here/missing.h"), Place::nothing);
  EXPECT_EQ(tree.place_nearby(root + "/src/deep/here/up/a.h"), Place::regular_file);
  EXPECT_EQ(tree.place_nearby(root + "/src/deep/here/out/secret.h"), Place::outside);
  EXPECT_EQ(tree.place_nearby(root + "/src/deep/twoup/src/a.h"), Place::regular_file);
  EXPECT_EQ(tree.place_nearby(root + "/top/tree/src/a.h"), Place::outside);
  EXPECT_EQ(tree.place_nearby(root + "/src/deep/b.h"), Place::regular_file);
  fs::remove(root_ / "src/deep/b.h");
  fs::create_directory(root_ / "src/deep/x");
  write(root_ / "src/deep/x/y.h");
  EXPECT_EQ(tree.place_nearby(root + "/src/deep/b.h"), Place::nothing);
  EXPECT_EQ(tree.place_nearby(root + "/src/deep/x/y.h"), Place::regular_file);
  EXPECT_EQ(tree.place_nearby(root + "/src/a.h"), Place::regular_file);
}

// Whether something exists outside makes no difference: an outside target
// that exists and one that does not are both outside.
TEST_F(TreeRootTest, EveryWayOutIsOutside) {
  fs::create_symlink(base_ / "outside/secret.h", root_ / "src/abs.h");
  fs::create_symlink("../../outside/secret.h", root_ / "src/rel.h");
  fs::create_symlink("../../outside/missing.h", root_ / "src/dangling.h");
  fs::create_symlink(base_ / "outside", root_ / "src/dir");
  fs::create_symlink(root_ / "src/a.h", root_ / "src/absolute_inside.h");  // absolute links are refused too
  const fileio::TreeRoot tree(root_);
  const fs::path cases[] = {
      root_ / "../outside/secret.h",
      root_ / "../outside/missing.h",
      root_ / "src/../../outside/secret.h",
      "/etc/passwd",
      "/nonexistent/doc.md",
      "../outside/secret.h",
      root_ / "src/abs.h",
      root_ / "src/rel.h",
      root_ / "src/dangling.h",
      root_ / "src/dir/secret.h",
      root_ / "src/dir/missing.h",
      root_ / "src/absolute_inside.h",
      base_ / "tree-sibling/x.h",  // shares the root's text as a prefix
  };
  for (const fs::path& path : cases) EXPECT_EQ(tree.place(path), Place::outside) << path;
}

// Without openat2 a link counts as outside when its target, once it exists,
// lies outside; one that stays inside is followed.
TEST_F(TreeRootTest, TheCanonicalPathStandsInWithoutTheKernelsHelp) {
  fs::create_symlink(base_ / "outside/secret.h", root_ / "src/abs.h");
  fs::create_symlink("a.h", root_ / "src/link.h");
  const struct {
    const char* relative;
    Place place;
  } cases[] = {
      {"src/a.h", Place::regular_file}, {"src/link.h", Place::regular_file}, {"src", Place::other},
      {"src/abs.h", Place::outside},    {"src/missing.h", Place::nothing},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fileio::detail::place_by_canonical_path(root_, c.relative), c.place) << c.relative;
  }
}

// The kernel gives up on a ".." of the way when a file is renamed anywhere
// meanwhile; the answer stays the same however busy the system is.
TEST_F(TreeRootTest, RenamesElsewhereChangeNoAnswer) {
  fs::create_symlink("../a.h", root_ / "src/deep/inside.h");
  fs::create_symlink("../../../outside/secret.h", root_ / "src/deep/out.h");
  write(base_ / "outside/busy");
  std::atomic<bool> stop = false;
  std::thread renames([&] {
    const fs::path a = base_ / "outside/busy";
    const fs::path b = base_ / "outside/busy2";
    while (!stop) {
      ::rename(a.c_str(), b.c_str());
      ::rename(b.c_str(), a.c_str());
    }
  });
  const fileio::TreeRoot tree(root_);
  int wrong = 0;
  for (int i = 0; i < 20000; ++i) {
    if (tree.place(root_ / "src/deep/inside.h") != Place::regular_file) ++wrong;
    if (tree.place(root_ / "src/deep/out.h") != Place::outside) ++wrong;
  }
  stop = true;
  renames.join();
  EXPECT_EQ(wrong, 0);
}

TEST_F(TreeRootTest, AnUnreadableRootHoldsNothing) {
  const fileio::TreeRoot tree(base_ / "absent");
  EXPECT_EQ(tree.place(base_ / "absent/a.h"), Place::nothing);
  EXPECT_EQ(tree.place("/etc/passwd"), Place::outside);
}

// `open` places a path as `place` does and opens a regular file inside for
// reading, by the same way: what is read is the file judged, also through
// a link that stays inside; anything else is left closed, a named pipe
// never opened.
TEST_F(TreeRootTest, OpensTheRegularFileItPlaces) {
  std::ofstream(root_ / "src/b.h") << "inside\n";
  fs::create_symlink("b.h", root_ / "src/link.h");
  fs::create_symlink(base_ / "outside/secret.h", root_ / "src/out.h");
  ASSERT_EQ(::mkfifo((root_ / "fifo").c_str(), 0600), 0);
  const fileio::TreeRoot tree(root_);
  const struct {
    const char* path;
    Place place;
    const char* text;  // what the descriptor reads, or nullptr: left closed
  } cases[] = {
      {"src/b.h", Place::regular_file, "inside\n"},
      {"src/link.h", Place::regular_file, "inside\n"},
      {"src/out.h", Place::outside, nullptr},
      {"fifo", Place::other, nullptr},
      {"src", Place::other, nullptr},
      {"missing.h", Place::nothing, nullptr},
  };
  for (const auto& c : cases) {
    fileio::Descriptor opened(-1);
    EXPECT_EQ(tree.open(root_ / c.path, opened), c.place) << c.path;
    if (c.text == nullptr) {
      EXPECT_LT(opened.get(), 0) << c.path;
      continue;
    }
    ASSERT_GE(opened.get(), 0) << c.path;
    const auto text = fileio::read_opened(opened.get());
    ASSERT_TRUE(text.ok()) << c.path;
    EXPECT_EQ(*text, c.text) << c.path;
  }
}

// `read` opens as `open` does and reads the regular file within the bound
// through that descriptor, kept open for the caller; every other place is
// told apart with a reason, a named pipe never opened, nothing there no
// fault at all.
TEST_F(TreeRootTest, ReadsTheRegularFileItOpensWithinTheBound) {
  std::ofstream(root_ / "src/b.h") << "inside\n";
  std::ofstream(root_ / "src/big.h") << std::string(17, 'x');
  fs::create_symlink("b.h", root_ / "src/link.h");
  fs::create_symlink(base_ / "outside/secret.h", root_ / "src/out.h");
  ASSERT_EQ(::mkfifo((root_ / "fifo").c_str(), 0600), 0);
  const fileio::TreeRoot tree(root_);
  constexpr std::size_t kBound = 16;
  const char* const kOutside = "it leads outside the analysed folder, which is not read";
  const struct {
    const char* path;
    Place place;
    const char* text;  // what is read, or nullptr
    const char* why;   // why nothing is read, or nullptr
    bool held;         // whether the file is left open
  } cases[] = {
      {"missing.h", Place::nothing, nullptr, nullptr, false},
      {"src/b.h", Place::regular_file, "inside\n", nullptr, true},
      {"src/big.h", Place::regular_file, nullptr, "larger than 16 bytes", true},
      {"src/link.h", Place::regular_file, "inside\n", nullptr, true},
      {"src/out.h", Place::outside, nullptr, kOutside, false},
      {"../outside/secret.h", Place::outside, nullptr, kOutside, false},
      {"fifo", Place::other, nullptr, "it is no regular file", false},
      {"src", Place::other, nullptr, "it is no regular file", false},
  };
  for (const auto& c : cases) {
    const fileio::TreeRead read = tree.read(root_ / c.path, kBound);
    EXPECT_EQ(read.place, c.place) << c.path;
    EXPECT_EQ(read.file.get() >= 0, c.held) << c.path;
    if (c.why != nullptr) {
      ASSERT_FALSE(read.text.ok()) << c.path;
      EXPECT_EQ(read.text.error().message(), c.why) << c.path;
      continue;
    }
    ASSERT_TRUE(read.text.ok()) << c.path << ": " << read.text.error().message();
    if (c.text == nullptr) {
      EXPECT_FALSE(read.text->has_value()) << c.path;
      continue;
    }
    ASSERT_TRUE(read.text->has_value()) << c.path;
    EXPECT_EQ(**read.text, c.text) << c.path;
  }
}

// A path longer than the kernel takes in one call: 21 folders of 200
// bytes below the root hold a file, a folder, a named pipe and links. What
// lies there is placed and opened as nearer the root (it once led to
// nothing); a link on its way or at its end leads to nothing.
TEST_F(TreeRootTest, PlacesAPathLongerThanOneCallTakes) {
  const std::string name(200, 'd');
  std::string deep;  // below the root
  int at = ::open(root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(at, 0);
  for (int i = 0; i < 21; ++i) {
    ASSERT_EQ(::mkdirat(at, name.c_str(), 0755), 0);
    const int next = ::openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ::close(at);
    ASSERT_GE(next, 0);
    at = next;
    deep += name + "/";
  }
  const int file = ::openat(at, "a.h", O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
  ASSERT_GE(file, 0);
  ASSERT_EQ(::write(file, "deep\n", 5), 5);
  ::close(file);
  ASSERT_EQ(::mkdirat(at, "sub", 0755), 0);
  ASSERT_EQ(::mkfifoat(at, "fifo", 0600), 0);
  ASSERT_EQ(::symlinkat("a.h", at, "link.h"), 0);
  ASSERT_EQ(::symlinkat((base_ / "outside").c_str(), at, "out"), 0);
  ::close(at);
  ASSERT_GT((root_ / deep).native().size(), 4096u);
  const fileio::TreeRoot tree(root_);
  const struct {
    std::string path;
    Place place;
    const char* text;  // what `open` reads, or nullptr: left closed
  } cases[] = {
      {deep + "a.h", Place::regular_file, "deep\n"},
      {deep + "sub", Place::other, nullptr},
      {deep + "fifo", Place::other, nullptr},
      {deep + "missing.h", Place::nothing, nullptr},
      {deep + "missing/a.h", Place::nothing, nullptr},
      {deep + "link.h", Place::nothing, nullptr},
      {deep + "out/secret.h", Place::nothing, nullptr},
      {deep + "../../" + deep + "a.h", Place::nothing, nullptr},
      {deep + "sub/../a.h", Place::regular_file, "deep\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.substr(deep.size()));
    EXPECT_EQ(tree.place(root_ / c.path), c.place);
    fileio::Descriptor opened(-1);
    EXPECT_EQ(tree.open(c.path, opened), c.place);
    if (c.text == nullptr) {
      EXPECT_LT(opened.get(), 0);
      continue;
    }
    ASSERT_GE(opened.get(), 0);
    const auto text = fileio::read_opened(opened.get());
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(*text, c.text);
  }
  // Removed from a held folder: the paths are too long for fs::remove_all.
  ASSERT_EQ(std::system(("rm -rf '" + root_.string() + "'").c_str()), 0);
}

}  // namespace
