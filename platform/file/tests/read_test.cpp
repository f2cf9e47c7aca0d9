#include "platform/file/read.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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

TEST_F(ReadRegularFile, RefusesWhatIsNoRegularFileWithoutBlocking) {
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);  // no writer: reading would block
  fs::create_symlink("/dev/zero", dir_ / "zero");           // reading would never end
  for (const char* name : {"fifo", "zero"}) {
    auto text = fileio::read_regular_file(dir_ / name, 1 << 20);
    ASSERT_FALSE(text.ok()) << name;
    EXPECT_EQ(text.error().message(), "not a regular file") << name;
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

}  // namespace
