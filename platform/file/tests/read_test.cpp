#include "platform/file/read.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class ReadRegularFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vorlix-file-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path write(const std::string& name, const std::string& text) const {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  fs::path dir_;
};

TEST_F(ReadRegularFile, ReadsARegularFileWithinTheLimit) {
  const fs::path file = write("a.toml", "x = 1\n");
  auto text = fileio::read_regular_file(file, 6);  // exactly at the limit
  ASSERT_TRUE(text.ok()) << text.error().message();
  EXPECT_EQ(**text, "x = 1\n");
  fs::create_symlink(file, dir_ / "link.toml");  // a link to a regular file is followed
  EXPECT_EQ(**fileio::read_regular_file(dir_ / "link.toml"), "x = 1\n");
  EXPECT_EQ(**fileio::read_regular_file(write("empty", "")), "");
  const std::string big(100000, 'b');  // longer than one read
  EXPECT_EQ(**fileio::read_regular_file(write("big", big)), big);
}

TEST_F(ReadRegularFile, NothingWhenNothingIsThere) {
  for (const fs::path& path : {dir_ / "missing", dir_ / "missing" / "below", write("file", "") / "below"}) {
    auto text = fileio::read_regular_file(path);
    ASSERT_TRUE(text.ok()) << path << ": " << text.error().message();
    EXPECT_FALSE(text->has_value()) << path;
  }
  fs::create_symlink(dir_ / "gone", dir_ / "dangling");
  EXPECT_FALSE(fileio::read_regular_file(dir_ / "dangling")->has_value());
}

// Binds a Unix socket at `path`: its descriptor, or -1.
int bind_unix_socket(const fs::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.native().copy(address.sun_path, sizeof address.sun_path - 1);
  if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Each entry a checkout can hold in place of a file, directly or behind a
// link, is refused unread with what it is: nothing blocks (a FIFO without a
// writer, a socket) and nothing is read without end (the endless devices).
TEST_F(ReadRegularFile, RefusesWhatIsNoRegularFileSayingWhatItIs) {
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);  // no writer: reading would block
  fs::create_symlink(dir_ / "fifo", dir_ / "fifo-link");
  fs::create_symlink("/dev/zero", dir_ / "zero");
  fs::create_symlink("/dev/urandom", dir_ / "urandom");
  const int listener = bind_unix_socket(dir_ / "socket");
  ASSERT_GE(listener, 0) << std::strerror(errno);
  fs::create_symlink(dir_ / "socket", dir_ / "socket-link");
  const struct {
    fs::path path;
    const char* reason;
  } cases[] = {
      {dir_ / "fifo", "a named pipe, not a regular file"},
      {dir_ / "fifo-link", "a named pipe, not a regular file"},
      {dir_ / "zero", "a character device, not a regular file"},
      {dir_ / "urandom", "a character device, not a regular file"},
      {"/dev/null", "a character device, not a regular file"},
      {dir_ / "socket", "a socket, not a regular file"},
      {dir_ / "socket-link", "a socket, not a regular file"},
  };
  for (const auto& c : cases) {
    for (const std::size_t limit : {std::size_t{1} << 20, fileio::kNoLimit}) {
      auto text = fileio::read_regular_file(c.path, limit);
      ASSERT_FALSE(text.ok()) << c.path;
      EXPECT_EQ(text.error().message(), c.reason) << c.path;
    }
    // The same words from the entry's metadata alone.
    const std::optional<error::Error> refusal = fileio::kind_refusal(c.path);
    ASSERT_TRUE(refusal) << c.path;
    EXPECT_EQ(refusal->message(), c.reason) << c.path;
  }
  ::close(listener);
  for (const fs::path& path : {write("plain", "text"), dir_ / "missing"}) {
    EXPECT_FALSE(fileio::kind_refusal(path)) << path;
  }
}

TEST_F(ReadRegularFile, RefusesADirectory) {
  fs::create_directory(dir_ / "dir");
  auto text = fileio::read_regular_file(dir_ / "dir");
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error().message(), "Is a directory");
}

TEST_F(ReadRegularFile, RefusesAFileOverTheLimit) {
  auto text = fileio::read_regular_file(write("long", "1234567"), 6);
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error().message(), "larger than 6 bytes");
}

// A file opened once is what every pass reads: its first bytes, then the
// whole of it, then the whole again, though another file was renamed over
// its path in between (as a second process could, to have a later pass
// read something else).
TEST_F(ReadRegularFile, EveryPassReadsTheFileOpenedNotWhatThePathNamesLater) {
  const fs::path path = write("snapshot.json", "{\"first\": 1}\n");
  auto opened = fileio::open_regular_file(path, 1 << 20);
  ASSERT_TRUE(opened.ok() && opened->has_value());
  const int fd = (*opened)->get();
  fs::rename(write("swapped.json", "[\"other\"]\n"), path);
  const struct {
    std::size_t head;
    const char* expected;
  } heads[] = {{0, ""}, {4, "{\"fi"}, {4096, "{\"first\": 1}\n"}};
  for (const auto& c : heads) {
    auto head = fileio::read_head(fd, c.head);
    ASSERT_TRUE(head.ok()) << c.head;
    EXPECT_EQ(*head, c.expected) << c.head;
  }
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
    auto text = fileio::read_opened(fd, 1 << 20);
    ASSERT_TRUE(text.ok()) << pass;
    EXPECT_EQ(*text, "{\"first\": 1}\n") << pass;
  }
  EXPECT_EQ(**fileio::read_regular_file(path), "[\"other\"]\n");
}

// Opening judges as reading does: nothing there, what is no regular file,
// a file over the limit.
TEST_F(ReadRegularFile, OpeningJudgesAsReadingDoes) {
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  fs::create_directory(dir_ / "dir");
  const struct {
    fs::path path;
    const char* reason;
  } cases[] = {
      {dir_ / "fifo", "a named pipe, not a regular file"},
      {dir_ / "dir", "Is a directory"},
      {write("long", "1234567"), "larger than 6 bytes"},
  };
  for (const auto& c : cases) {
    auto opened = fileio::open_regular_file(c.path, 6);
    ASSERT_FALSE(opened.ok()) << c.path;
    EXPECT_EQ(opened.error().message(), c.reason) << c.path;
  }
  auto missing = fileio::open_regular_file(dir_ / "missing", 6);
  ASSERT_TRUE(missing.ok());
  EXPECT_FALSE(missing->has_value());
}

}  // namespace
