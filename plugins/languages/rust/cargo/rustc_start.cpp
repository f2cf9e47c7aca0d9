#include "plugins/languages/rust/cargo/rustc_start.hpp"

#include <sys/resource.h>

#include "platform/text/escape.hpp"
#include "platform/text/utf8.hpp"

namespace plugins::rust::cargo {
namespace {

// The line after `line` that is not empty, and what follows it.
std::string_view after_line(std::string_view text, std::size_t line_end) {
  return line_end == std::string_view::npos ? std::string_view{} : text.substr(line_end + 1);
}

std::string_view first_line(std::string_view text) { return text.substr(0, text.find('\n')); }

std::string_view trimmed(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

// The limit that likely stands in the way, from the system's words: "; the
// limit of processes, ulimit -u, is 4"; nothing when none tells.
std::string limit_in_the_way(std::string_view why) {
  const auto contains = [&](std::string_view words) { return why.find(words) != std::string_view::npos; };
  struct rlimit limit {};
  if (contains("Resource temporarily unavailable")) {
    if (::getrlimit(RLIMIT_NPROC, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
      return "; the limit of processes, ulimit -u, is " + std::to_string(limit.rlim_cur);
    }
    return "; a limit of processes is reached";
  }
  if (contains("failed to map segment") || contains("Cannot allocate memory") || contains("memory allocation of") ||
      contains("out of memory")) {
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
      return "; the limit of virtual memory, ulimit -v, is " + std::to_string(limit.rlim_cur / 1024) + " KiB";
    }
    return "; it ran out of memory";
  }
  return "";
}

}  // namespace

std::optional<std::string> rustc_not_started(std::string_view said, std::string_view rustc) {
  const std::string asked = "`" + std::string(rustc) + " -vV`";
  std::string_view text = trimmed(said);
  const std::size_t end = text.find('\n');
  const std::string_view line = first_line(text);
  const std::string_view rest = trimmed(after_line(text, end));
  // "error: could not execute process `R -vV` (never executed)", then
  // "Caused by:" and the system's reason.
  if (line == "error: could not execute process " + asked + " (never executed)") {
    constexpr std::string_view kCause = "Caused by:";
    if (!rest.starts_with(kCause)) return std::nullopt;
    const std::string_view why = trimmed(rest.substr(kCause.size()));
    if (why.empty() || why.find('\n') != std::string_view::npos) return std::nullopt;
    return "rustc could not be started: " + text::escape_controls(asked) + ": " +
           text::escape_controls(text::repair_utf8(why)) + limit_in_the_way(why);
  }
  // "error: process didn't exit successfully: `R -vV` (exit status: 127)",
  // then "--- stderr" and what the compiler (or its loader) said.
  const std::string opening = "error: process didn't exit successfully: " + asked + " (";
  if (line.starts_with(opening) && line.ends_with(")")) {
    const std::string_view status = line.substr(opening.size(), line.size() - opening.size() - 1);
    constexpr std::string_view kStderr = "--- stderr";
    std::string_view why = rest.starts_with(kStderr) ? trimmed(rest.substr(kStderr.size())) : std::string_view{};
    constexpr std::size_t kShown = 2000;
    std::string message = "rustc could not start: " + text::escape_controls(asked) + " ended with " +
                          text::escape_controls(text::repair_utf8(status));
    if (!why.empty()) message += ": " + text::escape_controls(text::cut(text::repair_utf8(why), kShown));
    return message + limit_in_the_way(why);
  }
  return std::nullopt;
}

}  // namespace plugins::rust::cargo
