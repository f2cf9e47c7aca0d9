#include "plugin-api/log.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/text/escape.hpp"

namespace api {
namespace {

// The one mutable global of the log: written once by `main`, read by every
// log call. The program is single-threaded.
std::uint8_t g_verbosity = kSummary;

// Writes the whole buffer to standard error with no buffering in between.
// A closed standard error drops the line; any other failure (a broken pipe,
// a full disk) ends the process with status 1, since nothing could report it.
void write_stderr(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, bytes.data(), bytes.size());
    if (n >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EBADF) return;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd pfd{STDERR_FILENO, POLLOUT, 0};
      ::poll(&pfd, 1, -1);
      continue;
    }
    std::fflush(stdout);
    std::_Exit(EXIT_FAILURE);
  }
}

// The message goes out with its control characters escaped (its line
// breaks and tabs kept): a message may quote a configuration value, a file
// name or a tool's output, none of which may steer the terminal or a CI log.
void write_line(std::string_view message) {
  const std::string stamp = log_stamp();
  std::string line;
  line.reserve(stamp.size() + message.size() + 4);
  line += '[';
  line += stamp;
  line += "] ";
  text::append_escaped(line, message, text::kMultiLine);
  line += '\n';
  write_stderr(line);
}

void put2(char* out, int value) {
  out[0] = static_cast<char>('0' + value / 10 % 10);
  out[1] = static_cast<char>('0' + value % 10);
}

}  // namespace

void set_verbosity(std::uint8_t level) { g_verbosity = level; }

std::uint8_t verbosity() { return g_verbosity; }

void log_error(std::string_view message) { write_line(message); }

void log_info(std::string_view message) {
  if (g_verbosity == kQuiet) return;
  write_line(message);
}

void log_verbose(std::string_view message) {
  if (g_verbosity < kVerbose) return;
  write_line(message);
}

void log_timing(std::string_view label, std::uint64_t secs, std::uint32_t nanos) {
  if (g_verbosity < kVerbose) return;
  const std::string duration = format_secs(secs, nanos);
  std::string message;
  message.reserve(label.size() + duration.size() + 12);
  message += "\u21b3 ";
  message += label;
  message += " \u2014 ";
  message += duration;
  write_line(message);
}

std::string stamp_at(std::time_t secs, std::uint32_t nanos) {
  std::tm local{};
  if (::localtime_r(&secs, &local) == nullptr) {
    // No usable local time: fall back to UTC rather than print garbage.
    ::gmtime_r(&secs, &local);
  }
  const std::uint32_t millis = nanos / 1'000'000 % 1000;
  std::string out = "00:00:00.000";
  put2(&out[0], local.tm_hour);
  put2(&out[3], local.tm_min);
  put2(&out[6], local.tm_sec);
  out[9] = static_cast<char>('0' + millis / 100);
  put2(&out[10], static_cast<int>(millis % 100));
  return out;
}

std::string log_stamp() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return stamp_at(now.tv_sec, static_cast<std::uint32_t>(now.tv_nsec));
}

std::string format_secs(std::uint64_t secs, std::uint32_t nanos) {
  const double value = static_cast<double>(secs) + static_cast<double>(nanos) / 1e9;
  char buf[48];
  const auto res = std::to_chars(buf, buf + sizeof buf - 1, value, std::chars_format::fixed, 3);
  *res.ptr = 's';
  return std::string(buf, res.ptr + 1);
}

}  // namespace api
