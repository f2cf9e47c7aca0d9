// The K/M/G pre-pass of configuration files: TOML rejects a bare value such
// as `sloc = 5K`, so before a file is parsed every plain `key = <number><K|M|G>`
// line under a table header whose name contains "thresholds" is rewritten
// with the value in quotes (`sloc = "5K"`), which the limit reader accepts.
// Dotted or quoted keys, inline tables and quoted values pass unchanged.
// Only lines that begin outside strings, arrays and inline tables (as
// tomlio's scanner reads them) are looked at: a line of a multi-line string
// is neither a header nor a value, whatever it reads.
#pragma once

#include <string>
#include <string_view>

namespace cli::config {

// Every output line, the last one included, ends with a single "\n"; a "\r"
// before a line feed is dropped.
std::string quote_suffixed_thresholds(std::string_view text);

}  // namespace cli::config
