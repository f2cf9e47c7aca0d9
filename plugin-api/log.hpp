// The diagnostic log: time-stamped lines on standard error, filtered by the
// process-wide verbosity.
//
// A line is "[HH:MM:SS.mmm] message\n" (local time, milliseconds cut, not
// rounded), the message's control characters escaped as text::kMultiLine
// escapes them (its line breaks and tabs kept). Levels: 0 quiet (errors
// only), 1 summary (the default: adds info lines), 2 verbose (adds verbose
// lines and timed steps). A line that the level filters out costs one byte
// comparison and formats nothing.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace api {

inline constexpr std::uint8_t kQuiet = 0;
inline constexpr std::uint8_t kSummary = 1;
inline constexpr std::uint8_t kVerbose = 2;

// Sets the process-wide level; `main` calls it once after parsing the command
// line. The level is 1 (summary) until then.
void set_verbosity(std::uint8_t level);
std::uint8_t verbosity();

// Writes the line whatever the level.
void log_error(std::string_view message);
// Writes the line unless the level is 0.
void log_info(std::string_view message);
// Writes the line only at level 2.
void log_verbose(std::string_view message);
// At level 2 only, writes "↳ <label> — <secs>" with the duration as
// `format_secs` writes it.
void log_timing(std::string_view label, std::uint64_t secs, std::uint32_t nanos);

// The current local time as "HH:MM:SS.mmm" (always 12 characters).
std::string log_stamp();
// The stamp of a given instant (seconds since the epoch and nanoseconds) in
// the local time zone; `log_stamp` is this at the current time.
std::string stamp_at(std::time_t secs, std::uint32_t nanos);
// A duration as seconds with three decimals, rounded to nearest: "1.250s".
std::string format_secs(std::uint64_t secs, std::uint32_t nanos);

}  // namespace api
