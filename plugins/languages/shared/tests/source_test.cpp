/*
 * Tests reading source files and counting their lines. read_source returns a file's bytes
 * unchanged, or an error that names the path and the reason. It refuses missing files,
 * directories, named pipes and files over the size limit. read_source_within_limit turns an
 * oversized file into an empty optional plus one logged warning, while other read errors stay
 * errors.
 */
#include "plugins/languages/shared/source.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/file/read.hpp"

#include "plugins/languages/shared/tests/temp_tree.hpp"

namespace {

using plugins::shared::line_count;
using plugins::shared::read_source;
using plugins::shared::read_source_within_limit;

TEST(SharedReadSource, ReturnsTheBytesUnchanged) {
  shared_test::TempTree tree;
  // The explicit length 17 keeps the leading NUL byte, which would otherwise end the literal.
  const std::string bytes("\x00\xff\xfe import os\r\n\x80", 17);
  tree.file("bin.py", bytes);
  EXPECT_EQ(*read_source(tree.root() / "bin.py"), bytes);
  // A file of 200000 bytes must also come back whole.
  std::string large(200000, 'x');
  tree.file("large.py", large);
  EXPECT_EQ(*read_source(tree.root() / "large.py"), large);
  tree.file("empty.py");
  EXPECT_EQ(*read_source(tree.root() / "empty.py"), "");
}

TEST(SharedReadSource, FailsWithThePathAndTheReason) {
  shared_test::TempTree tree;
  const auto missing = read_source(tree.root() / "missing.py");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "cannot read '" + tree.path("missing.py") + "': No such file or directory");
  tree.dir("dir.py");
  const auto directory = read_source(tree.root() / "dir.py");
  ASSERT_FALSE(directory);
  EXPECT_EQ(directory.error().message(), "cannot read '" + tree.path("dir.py") + "': Is a directory");
  // The name's invalid byte shows up in the message as U+FFFD.
  const auto bad_name = read_source(tree.root() / "bad\xff.py");
  ASSERT_FALSE(bad_name);
  EXPECT_NE(bad_name.error().message().find("bad\xEF\xBF\xBD.py"), std::string::npos);
  // A FIFO put in place of a listed file is refused, not waited on.
  ASSERT_EQ(::mkfifo((tree.root() / "pipe.py").c_str(), 0600), 0);
  const auto pipe = read_source(tree.root() / "pipe.py");
  ASSERT_FALSE(pipe);
  EXPECT_EQ(pipe.error().message(), "cannot read '" + tree.path("pipe.py") + "': a named pipe, not a regular file");
}

// A file over the limit of one source file is never read: `read_source`
// fails, and the reading of an analysis leaves it out with one warning that
// names it below the root and gives its size. A file at the limit is read.
TEST(SharedReadSource, FilesOverTheLimitAreLeftOutWithOneWarning) {
  shared_test::TempTree tree;
  tree.file("src/big.py");
  // This file is one byte over the limit, while edge.py below sits exactly at it.
  std::filesystem::resize_file(tree.root() / "src/big.py", fileio::kMaxSourceBytes + 1);  // sparse
  tree.file("edge.py");
  std::filesystem::resize_file(tree.root() / "edge.py", fileio::kMaxSourceBytes);

  const auto failed = read_source(tree.root() / "src/big.py");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "cannot read '" + tree.path("src/big.py") + "': larger than 4194304 bytes");

  // Standard error is captured around the three reads so the warning can be found and counted.
  testing::internal::CaptureStderr();
  fileio::UnlinkedReader reader;
  const auto big = read_source_within_limit(reader, tree.path("src/big.py"), tree.root(), "python");
  const auto edge = read_source_within_limit(reader, tree.path("edge.py"), tree.root(), "python");
  const auto missing = read_source_within_limit(reader, tree.path("missing.py"), tree.root(), "python");
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(big);
  // Being over the limit is not an error here: the result is ok but holds no bytes.
  EXPECT_FALSE(big->has_value());
  ASSERT_TRUE(edge && edge->has_value());
  EXPECT_EQ((*edge)->size(), fileio::kMaxSourceBytes);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "cannot read '" + tree.path("missing.py") + "': No such file or directory");
  const std::string warning = "] ⚠ python: left out src/big.py: 4194305 bytes, more than the 4194304 a source file may hold\n";
  EXPECT_NE(log.find(warning), std::string::npos) << log;
  // No further warning sign appears after the expected warning, so the oversized file is warned
  // about once.
  EXPECT_EQ(log.find("⚠", log.find(warning) + warning.size()), std::string::npos) << log;
}

TEST(SharedLineCount, IsLineFeedsPlusOne) {
  // An empty text still counts as one line.
  EXPECT_EQ(line_count(""), 1);
  EXPECT_EQ(line_count("x = 1\n"), 2);
  // Only "\n" counts: "\r\n" holds one line feed and a lone "\r" none, so this text has 2 lines.
  EXPECT_EQ(line_count("a\r\nb\rc"), 2);
}

}  // namespace
