// The texts the command line prints by itself: help pages, usage lines,
// usage errors and the version line, all generated from the grammar.
// With `colour`, headings, option names and the "error:"/"tip:" labels carry
// ANSI styles; without it the texts are plain.
#pragma once

#include <string>

#include "cli/grammar.hpp"
#include "cli/parser.hpp"

namespace cli {

// "vorlix check [OPTIONS] [INPUT]"
std::string usage_line(const CommandPath& path);
// The help page of the last command of the path.
std::string render_help(const CommandPath& path, bool colour);
// "error: …", its notes and tips, the usage line and a pointer to --help.
std::string render_usage_error(const UsageError& error, bool colour);
// "vorlix 5.0.4\n"
std::string render_version(const CommandSpec& command);

}  // namespace cli
