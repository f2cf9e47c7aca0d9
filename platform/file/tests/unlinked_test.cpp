#include "platform/file/unlinked.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class UnlinkedRead : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::canonical(fs::temp_directory_path()) / ("vorlix-unlinked-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "tree" / "src");
    fs::create_directories(dir_ / "outside");
    std::ofstream(dir_ / "tree" / "src" / "a.py", std::ios::binary) << "import inside\n";
    std::ofstream(dir_ / "outside" / "a.py", std::ios::binary) << "import outside\n";
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

// What a read of the tree's src/a.py gives once the tree is changed so.
TEST_F(UnlinkedRead, ReadsTheFileItselfAndNothingALinkLeadsTo) {
  struct Case {
    const char* name;
    void (*change)(const fs::path& dir);
    const char* text;   // the text read, or nullptr
    const char* error;  // the reason refused, or nullptr (with no text: nothing there)
  };
  const Case cases[] = {
      {"as it is", [](const fs::path&) {}, "import inside\n", nullptr},
      {"the file a link outside",
       [](const fs::path& d) {
         fs::remove(d / "tree/src/a.py");
         fs::create_symlink(d / "outside/a.py", d / "tree/src/a.py");
       },
       nullptr, "a symbolic link, not a regular file"},
      {"the file a link inside",
       [](const fs::path& d) {
         fs::rename(d / "tree/src/a.py", d / "tree/src/b.py");
         fs::create_symlink("b.py", d / "tree/src/a.py");
       },
       nullptr, "a symbolic link, not a regular file"},
      {"its folder a link outside",
       [](const fs::path& d) {
         fs::remove_all(d / "tree/src");
         fs::create_symlink(d / "outside", d / "tree/src");
       },
       nullptr, "a symbolic link is on its way"},
      {"the file a named pipe",
       [](const fs::path& d) {
         fs::remove(d / "tree/src/a.py");
         ASSERT_EQ(::mkfifo((d / "tree/src/a.py").c_str(), 0600), 0);
       },
       nullptr, "a named pipe, not a regular file"},
      {"the file gone", [](const fs::path& d) { fs::remove(d / "tree/src/a.py"); }, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    c.change(dir_);
    const auto read = fileio::read_unlinked_file(dir_ / "tree/src/a.py");
    if (c.error) {
      ASSERT_FALSE(read.ok());
      EXPECT_EQ(read.error().message(), c.error);
    } else {
      ASSERT_TRUE(read.ok()) << read.error().message();
      if (c.text) {
        ASSERT_TRUE(read->has_value());
        EXPECT_EQ(**read, c.text);
      } else {
        EXPECT_FALSE(read->has_value());
      }
    }
  }
}

TEST_F(UnlinkedRead, RefusesAPathThatIsNotPlain) {
  EXPECT_FALSE(fileio::read_unlinked_file("tree/src/a.py").ok());
  EXPECT_FALSE(fileio::read_unlinked_file(dir_ / "tree/src/../src/a.py").ok());
}

// A file whose absolute path is longer than one system call takes is read
// name by name.
TEST_F(UnlinkedRead, ReadsAFileBelowAPathLongerThanTheSystemTakes) {
  fs::path deep = dir_ / "tree";
  const std::string name(200, 'd');
  // Folders made one below the other from a held descriptor, since their
  // path soon passes PATH_MAX.
  int fd = ::open(deep.c_str(), O_PATH | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  for (int i = 0; i < 25; ++i) {
    ASSERT_EQ(::mkdirat(fd, name.c_str(), 0700), 0);
    const int next = ::openat(fd, name.c_str(), O_PATH | O_DIRECTORY);
    ::close(fd);
    ASSERT_GE(next, 0);
    fd = next;
    deep /= name;
  }
  const int file = ::openat(fd, "deep.py", O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(file, 0);
  ASSERT_EQ(::write(file, "x = 1\n", 6), 6);
  ::close(file);
  ::close(fd);
  ASSERT_GT(deep.native().size(), 4096u);
  const auto read = fileio::read_unlinked_file(deep / "deep.py");
  ASSERT_TRUE(read.ok()) << read.error().message();
  ASSERT_TRUE(read->has_value());
  EXPECT_EQ(**read, "x = 1\n");
  // Removed from a held folder too: fs::remove_all takes paths.
  ASSERT_EQ(std::system(("rm -rf " + (dir_ / "tree").string()).c_str()), 0);
}

}  // namespace
