// Reading the process arguments into a `Cli`: the grammar (cli/grammar.hpp)
// matched by the parser (cli/parser.hpp), then read into the records
// (cli/args.hpp). Help, version and usage errors end the process here:
// help and version print on standard output with status 0, usage errors on
// standard error with status 2 (so does a command line without arguments,
// which prints the root help).
#pragma once

#include <span>
#include <string>
#include <variant>

#include "cli/args.hpp"
#include "cli/parser.hpp"

namespace cli {

inline constexpr int kUsageStatus = 2;

// What the process prints and its exit status, when parsing ends it.
struct ParseExit {
  int status = 0;
  std::string out;  // for standard output
  std::string err;  // for standard error

  friend bool operator==(const ParseExit&, const ParseExit&) = default;
};

using ParseResult = std::variant<Cli, ParseExit>;

// Whether the texts for standard output and standard error are coloured.
struct Colours {
  bool out = false;
  bool err = false;
};

// The records from the parser's matches. A field that is never absent but
// has no value is a missing-argument usage error, and a subcommand other
// than check, report or docs an unknown-subcommand one.
std::variant<Cli, UsageError> read_cli(const Matches& matches);

// `args` are the process arguments after the program path.
ParseResult parse_args(std::span<const std::string> args, Colours colours = {});

// The process arguments as given to `main`. Returns only with a `Cli`: on
// help, version or a usage error it prints and exits.
Cli parse_command_line(int argc, char** argv);

}  // namespace cli
