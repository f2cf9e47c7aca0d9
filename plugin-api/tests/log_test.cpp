/*
 * Tests the logging functions by pointing standard error at a temporary file and reading back what
 * lands there. Each line should read "[HH:MM:SS.mmm] message", and messages() checks that prefix
 * and strips it. LogTest puts the summary level back after each test so that one test's level does
 * not leak into the next. Death tests run in a child process, one to see the level before anything
 * sets it and one to see the exit code when standard error is a pipe nobody reads. Stamp and
 * seconds formatting are checked directly with fixed inputs.
 */
#include "plugin-api/log.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Runs `fn` with standard error redirected to a temporary file and returns
// what was written to it.
std::string capture_stderr(const std::function<void()>& fn) {
  // dup keeps the real standard error so it can be put back after fn runs; dup2 then points
  // descriptor 2 at the temporary file.
  std::FILE* tmp = std::tmpfile();
  const int saved = ::dup(STDERR_FILENO);
  ::dup2(::fileno(tmp), STDERR_FILENO);
  fn();
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  std::string out;
  // The writes left the file position at the end, so it must go back to the start before reading.
  std::rewind(tmp);
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, tmp)) > 0) out.append(buf, n);
  std::fclose(tmp);
  return out;
}

// Accepts exactly twelve characters: colons at 2 and 5, a dot at 8 and digits everywhere else, as
// in "09:05:03.007".
bool is_stamp(std::string_view s) {
  if (s.size() != 12) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char want = i == 2 || i == 5 ? ':' : i == 8 ? '.' : '0';
    if (want == '0' ? (s[i] < '0' || s[i] > '9') : s[i] != want) return false;
  }
  return true;
}

// Splits captured output into its lines' messages, checking that each line is
// "[<stamp>] <message>\n". A message holding a line feed cannot be split this
// way; those tests look at the raw text.
std::vector<std::string> messages(const std::string& out) {
  std::vector<std::string> result;
  std::size_t pos = 0;
  while (pos < out.size()) {
    const std::size_t end = out.find('\n', pos);
    EXPECT_NE(end, std::string::npos) << "unterminated line in: " << out;
    if (end == std::string::npos) break;
    const std::string line = out.substr(pos, end - pos);
    // 15 bytes are the bracket, the 12-character stamp and "] ", so even an empty message gives a
    // line of at least 15 bytes.
    EXPECT_GE(line.size(), 15u) << line;
    EXPECT_EQ(line.substr(0, 1), "[") << line;
    EXPECT_TRUE(is_stamp(line.substr(1, 12))) << line;
    EXPECT_EQ(line.substr(13, 2), "] ") << line;
    // A line too short to hold the prefix is kept whole, so the failure output still shows it.
    result.push_back(line.size() >= 15 ? line.substr(15) : line);
    pos = end + 1;
  }
  return result;
}

class LogTest : public ::testing::Test {
 protected:
  void TearDown() override { api::set_verbosity(api::kSummary); }
};

void write_one_of_each() {
  api::log_error("e");
  api::log_info("i");
  api::log_verbose("v");
  api::log_timing("t", 0, 0);
}

TEST_F(LogTest, LevelDecidesWhichLinesAppear) {
  struct Case {
    std::uint8_t level;
    std::vector<std::string> lines;
  };
  // Level 0 shows only errors, 1 adds info, and 2 adds verbose and timing lines; 200 gives the
  // same lines as 2, so no level above 2 adds anything.
  const Case cases[] = {
      {0, {"e"}},
      {1, {"e", "i"}},
      {2, {"e", "i", "v", "\u21b3 t \u2014 0.000s"}},
      {200, {"e", "i", "v", "\u21b3 t \u2014 0.000s"}},
  };
  for (const Case& c : cases) {
    api::set_verbosity(c.level);
    EXPECT_EQ(api::verbosity(), c.level);
    EXPECT_EQ(messages(capture_stderr(write_one_of_each)), c.lines) << "level " << int{c.level};
  }
}

void exit_zero_when_default_is_summary() {
  const std::string out = capture_stderr(write_one_of_each);
  const std::vector<std::string> want{"e", "i"};
  // Any mismatch exits with 3; the parent only checks for 0.
  std::exit(api::verbosity() == api::kSummary && messages(out) == want ? 0 : 3);
}

TEST(LogDefaultDeathTest, SummaryBeforeVerbosityIsSet) {
  // A fresh process, so that no earlier test has set the level.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(exit_zero_when_default_is_summary(), ::testing::ExitedWithCode(0), "");
}

TEST_F(LogTest, TimedStepLine) {
  api::set_verbosity(api::kVerbose);
  const std::string out =
      capture_stderr([] { api::log_timing("cargo metadata --offline", 1, 250'000'000); });
  EXPECT_EQ(messages(out),
            std::vector<std::string>{"\u21b3 cargo metadata --offline \u2014 1.250s"});
}

TEST_F(LogTest, MessageWrittenByteForByte) {
  const std::string empty = capture_stderr([] { api::log_error(""); });
  // 16 bytes: the "[" prefix, the 12-character stamp, "] ", an empty message and the closing line
  // feed.
  EXPECT_EQ(empty.size(), 16u);
  EXPECT_EQ(empty.substr(13), "] \n");

  const std::string two = capture_stderr([] { api::log_info("first\nsecond  "); });
  // The message "first\nsecond  " is 14 bytes; its inner line feed and trailing spaces are
  // expected to come through unchanged.
  ASSERT_EQ(two.size(), 15u + 14u + 1u);
  EXPECT_TRUE(is_stamp(two.substr(1, 12)));
  EXPECT_EQ(two.substr(13), "] first\nsecond  \n");
}

// Logging while descriptor 2 is closed must not stop the test, and once descriptor 2 is restored
// the next line must be written as usual.
TEST_F(LogTest, ClosedStandardErrorDropsTheLine) {
  const int saved = ::dup(STDERR_FILENO);
  ::close(STDERR_FILENO);
  api::log_error("into the void");
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  EXPECT_EQ(messages(capture_stderr([] { api::log_error("back"); })),
            std::vector<std::string>{"back"});
}

TEST(LogDeathTest, BrokenPipeEndsTheProcessWithFailure) {
  // With SIGPIPE ignored, writing to a pipe with no reader fails with an error instead of killing
  // the process by signal; the test expects the logger to exit with status 1 then, and exit 3
  // marks a failed pipe().
  EXPECT_EXIT(
      {
        std::signal(SIGPIPE, SIG_IGN);
        int fds[2];
        if (::pipe(fds) != 0) std::exit(3);
        ::close(fds[0]);
        ::dup2(fds[1], STDERR_FILENO);
        api::log_error("nobody reads this");
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "");
}

TEST(LogStampTest, LocalTimeWithMillisecondsCut) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  struct Case {
    std::time_t secs;
    std::uint32_t nanos;
    const char* stamp;
  };
  // With TZ=UTC the seconds map straight to the time of day. Nanoseconds are cut, not rounded, so
  // 999,900,000 shows as .999 and 123,456 as .000, and 86400 plus 12 hours wraps round to
  // 12:00:00.
  const Case cases[] = {
      {9 * 3600 + 5 * 60 + 3, 7'000'000, "09:05:03.007"},
      {9 * 3600 + 5 * 60 + 3, 999'900'000, "09:05:03.999"},
      {23 * 3600 + 59 * 60 + 59, 999'999'999, "23:59:59.999"},
      {86400 + 12 * 3600, 0, "12:00:00.000"},
      {0, 123'456, "00:00:00.000"},
  };
  for (const Case& c : cases) EXPECT_EQ(api::stamp_at(c.secs, c.nanos), c.stamp);

  ::setenv("TZ", "UTC-2", 1);  // two hours east of UTC
  ::tzset();
  // POSIX TZ offsets have the opposite sign, so "UTC-2" is two hours ahead: 23:00 UTC shows as
  // 01:00.
  EXPECT_EQ(api::stamp_at(23 * 3600, 5'000'000), "01:00:00.005");
  ::unsetenv("TZ");
  ::tzset();

  EXPECT_TRUE(is_stamp(api::log_stamp())) << api::log_stamp();
}

TEST(FormatSecsTest, ThreeDecimalsRoundedToNearest) {
  struct Case {
    std::uint64_t secs;
    std::uint32_t nanos;
    const char* text;
  };
  // Unlike the stamp, this rounds to nearest: 59 s plus 999,600,000 ns carries to 60.000s, while
  // 0.999499999 stays 0.999. The largest 64-bit count is expected as 18446744073709551616, the
  // nearest double to it, one more than its actual value.
  const Case cases[] = {
      {0, 0, "0.000s"},
      {0, 42'000'000, "0.042s"},
      {1, 500'000'000, "1.500s"},
      {59, 999'600'000, "60.000s"},
      {0, 999'499'999, "0.999s"},
      {0, 1'500'000, "0.002s"},  // 0.0015 lies above the tie as a double
      {3600, 1, "3600.000s"},
      {18446744073709551615ull, 0, "18446744073709551616.000s"},
  };
  for (const Case& c : cases) EXPECT_EQ(api::format_secs(c.secs, c.nanos), c.text);
}

}  // namespace
