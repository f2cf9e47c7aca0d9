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
  // Read once by its path, and by a reader that holds the folders on the
  // way to a file read before (the tree's other.txt), as every file after
  // the first of a list is read.
  for (const bool held : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (held ? ", by a reader" : ", by its path"));
      TearDown();
      SetUp();
      std::ofstream(dir_ / "tree/other.txt") << "other\n";
      fileio::UnlinkedReader reader;
      if (held) {
        ASSERT_TRUE(reader.read((dir_ / "tree/other.txt").native()).ok());
      }
      c.change(dir_);
      const auto read = held ? reader.read((dir_ / "tree/src/a.py").native())
                             : fileio::read_unlinked_file(dir_ / "tree/src/a.py");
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
}

// A folder the reader holds that is swapped for a link to another place
// since: the file is read from the folder the reader went down into, never
// from where the link leads.
TEST_F(UnlinkedRead, AReaderNeverLeavesAHeldFolderForALinkSwappedIn) {
  fileio::UnlinkedReader reader;
  std::ofstream(dir_ / "tree/src/b.py") << "b = 1\n";
  const auto before = reader.read((dir_ / "tree/src/b.py").native());
  ASSERT_TRUE(before.ok() && before->has_value());
  fs::rename(dir_ / "tree/src", dir_ / "tree/moved");
  fs::create_symlink(dir_ / "outside", dir_ / "tree/src");
  const auto read = reader.read((dir_ / "tree/src/a.py").native());
  ASSERT_TRUE(read.ok()) << read.error().message();
  ASSERT_TRUE(read->has_value());
  EXPECT_EQ(**read, "import inside\n");
  // A reader that did not hold it refuses the link.
  fileio::UnlinkedReader fresh;
  const auto refused = fresh.read((dir_ / "tree/src/a.py").native());
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(), "a symbolic link is on its way");
}

// What a reader's looks at an entry give, beside the system's own.
TEST_F(UnlinkedRead, AReaderLooksAtEntriesAsTheSystemDoes) {
  fs::create_symlink(dir_ / "outside/a.py", dir_ / "tree/src/link.py");
  fs::create_symlink(dir_ / "outside", dir_ / "tree/linked");
  fileio::UnlinkedReader reader;
  struct stat st {};
  // The entry itself: a link is seen as one; one on the way is refused.
  ASSERT_EQ(reader.lstat((dir_ / "tree/src/a.py").native(), st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  ASSERT_EQ(reader.lstat((dir_ / "tree/src/link.py").native(), st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(reader.lstat((dir_ / "tree/linked/a.py").native(), st), -1);
  EXPECT_EQ(errno, ELOOP);
  EXPECT_EQ(reader.lstat((dir_ / "tree/src/none.py").native(), st), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(reader.lstat((dir_ / "tree/src/../src/a.py").native(), st), -1);
  EXPECT_EQ(errno, EINVAL);
  // Followed as stat(2) follows it, on the way too.
  for (const char* name : {"tree/src/a.py", "tree/src/link.py", "tree/linked/a.py"}) {
    SCOPED_TRACE(name);
    struct stat own {};
    ASSERT_EQ(::stat((dir_ / name).c_str(), &own), 0);
    ASSERT_EQ(reader.stat((dir_ / name).native(), st), 0);
    EXPECT_EQ(st.st_ino, own.st_ino);
  }
  EXPECT_EQ(reader.stat((dir_ / "tree/src/none.py").native(), st), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(reader.read("tree/src/a.py").ok());
  EXPECT_FALSE(reader.read((dir_ / "tree/src/../src/a.py").native()).ok());
}

// The folders on the way to a path that holds a link, from the one that
// holds it up to "/", each with the names of the path below it; and the
// way stays where it was, so a path near the first is reached again.
TEST_F(UnlinkedRead, TheFoldersAboveALinkAreGivenOneAfterTheOther) {
  fs::create_symlink("..", dir_ / "tree/src/up");
  fileio::UnlinkedReader reader;
  const std::string path = (dir_ / "tree/src/up/src/a.py").native();
  std::string_view rest;
  const int src = reader.last_unlinked(path, rest);
  ASSERT_GE(src, 0);
  EXPECT_EQ(rest, "up/src/a.py");
  const struct {
    fs::path folder;
    std::string rest;
  } above[] = {
      {dir_ / "tree", "src/up/src/a.py"},
      {dir_, "tree/src/up/src/a.py"},
  };
  for (const auto& step : above) {
    SCOPED_TRACE(step.folder.native());
    const int at = reader.up_from_last(path, rest);
    ASSERT_GE(at, 0);
    EXPECT_EQ(rest, step.rest);
    struct stat held {};
    struct stat own {};
    ASSERT_EQ(::fstat(at, &held), 0);
    ASSERT_EQ(::stat(step.folder.c_str(), &own), 0);
    EXPECT_EQ(held.st_ino, own.st_ino);
  }
  // Up to "/", then no further.
  std::size_t ups = 0;
  while (reader.up_from_last(path, rest) >= 0) ++ups;
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(ups, static_cast<std::size_t>(std::distance(dir_.begin(), dir_.end())) - 1);
  EXPECT_EQ(rest, path.substr(1));
  // The folder of the first is given again as it was.
  const std::string near = (dir_ / "tree/src/b.py").native();
  EXPECT_EQ(reader.last_unlinked(near, rest), src);
  EXPECT_EQ(rest, "b.py");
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
  fileio::UnlinkedReader reader;
  const auto held = reader.read((deep / "deep.py").native());
  ASSERT_TRUE(held.ok()) << held.error().message();
  ASSERT_TRUE(held->has_value());
  EXPECT_EQ(**held, "x = 1\n");
  struct stat st {};
  ASSERT_EQ(reader.stat((deep / "deep.py").native(), st), 0);
  EXPECT_EQ(st.st_size, 6);
  // Removed from a held folder too: fs::remove_all takes paths.
  ASSERT_EQ(std::system(("rm -rf " + (dir_ / "tree").string()).c_str()), 0);
}

}  // namespace
