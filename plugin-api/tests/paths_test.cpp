/*
 * Tests exists_under, which tells whether a name leads to an existing entry below a root
 * directory. SetUp builds a fresh tree for each test with a file, a subdirectory, a symbolic link
 * to the file and one to a missing target, and TearDown removes it.
 */
#include "plugin-api/paths.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class ExistsUnderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep parallel runs and separate tests apart; remove_all
    // clears anything left over from an earlier run.
    root_ = fs::temp_directory_path() /
            ("vorlix-paths-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "sub");
    std::ofstream(root_ / "Cargo.toml") << "[package]\n";
    std::ofstream(root_ / "sub" / "setup.py") << "";
    fs::create_symlink(root_ / "Cargo.toml", root_ / "linked.toml");
    fs::create_symlink(root_ / "gone.json", root_ / "package.json");
  }
  void TearDown() override {
    std::error_code ec;
    // Permissions are given back first, or remove_all could not get into "locked"; the error_code
    // overloads keep teardown from throwing.
    fs::permissions(root_ / "locked", fs::perms::owner_all, ec);
    fs::remove_all(root_, ec);
  }
  fs::path root_;
};

TEST_F(ExistsUnderTest, Cases) {
  struct Case {
    std::string name;
    bool want;
  };
  const Case cases[] = {
      {"Cargo.toml", true},
      {"sub/setup.py", true},
      {"sub", true},
      {"linked.toml", true},
      {"package.json", false},  // dangling symbolic link
      {"pyproject.toml", false},
      {"missing/setup.py", false},
      {"Cargo.toml/inner", false},  // a file is no directory
  };
  for (const Case& c : cases) EXPECT_EQ(api::exists_under(root_, c.name), c.want) << c.name;

  // An absolute name stands for itself.
  EXPECT_TRUE(api::exists_under("/nonexistent-root", (root_ / "Cargo.toml").string()));
  // An absolute name ignores the root entirely, so it is false here even though the root exists.
  EXPECT_FALSE(api::exists_under(root_, "/nonexistent-root/Cargo.toml"));
}

TEST_F(ExistsUnderTest, UnreadableDirectoryIsFalse) {
  // The superuser is not bound by the mode bits, so the lookup would succeed and the check would
  // test nothing.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  fs::create_directories(root_ / "locked");
  std::ofstream(root_ / "locked" / "go.mod") << "";
  fs::permissions(root_ / "locked", fs::perms::none);
  EXPECT_FALSE(api::exists_under(root_, "locked/go.mod"));
}

}  // namespace
