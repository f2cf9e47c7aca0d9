// Matches command-line arguments against a grammar (cli/grammar.hpp).
//
// Long options take their value as the next argument or after "=";
// "--" ends the options; "-h"/"--help" and the `help` subcommand ask for
// help, "-V"/"--version" (root command only) for the version. The outcome is
// either the matches, with every default filled in, or the request or usage
// error that ends the process; nothing is printed here.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/grammar.hpp"

namespace cli {

// One value of an argument, checked against its kind: numbers are parsed,
// texts are valid UTF-8, flags read "true" or "false".
struct Value {
  std::string text;
  std::uint64_t number = 0;  // for ValueKind::unsigned32 and ValueKind::count

  friend bool operator==(const Value&, const Value&) = default;
};

// The values of one command's arguments by argument id, defaults included;
// an argument that was neither given nor has a default is absent.
struct CommandMatches {
  const CommandSpec* spec = nullptr;
  std::map<std::string_view, std::vector<Value>> values;

  // The values of an argument, or null when it has none.
  const std::vector<Value>* find(std::string_view id) const;
};

struct Matches {
  CommandMatches root;                // the global option lands here wherever it stood
  std::optional<CommandMatches> sub;  // the chosen subcommand
};

// The chain of commands from the root to the one in question.
using CommandPath = std::vector<const CommandSpec*>;

struct HelpRequest {
  CommandPath path;        // whose help page to print
  bool as_error = false;   // no arguments at all: the root help, as an error
};

struct VersionRequest {
  const CommandSpec* command = nullptr;
};

struct UsageError {
  enum class Kind {
    unknown_argument,     // an option or a "-x" that the command does not have
    unexpected_argument,  // a positional argument beyond the declared ones
    unexpected_value,     // "--flag=value"
    missing_value,        // an option at the end, or followed by another option
    invalid_value,        // not a possible value, or a malformed or out-of-range number
    invalid_utf8,         // invalid UTF-8 in a text value
    repeated,             // a non-repeatable option given twice
    missing_subcommand,
    unknown_subcommand,
    missing_argument,     // a value the records need is absent
  };
  Kind kind;
  std::string message;            // one line, without "error: "
  // Extra lines: notes such as "[possible values: quiet, summary, verbose]"
  // and hints that start with "tip: ".
  std::vector<std::string> tips;
  CommandPath path;               // the command whose usage line goes with the message
};

using MatchOutcome = std::variant<Matches, HelpRequest, VersionRequest, UsageError>;

// `args` are the process arguments after the program path.
MatchOutcome match_args(const CommandSpec& root, std::span<const std::string> args);

// How an argument is named in messages: "--top <TOP>", "--exit-zero", "[INPUT]".
std::string display_name(const ArgSpec& arg);

}  // namespace cli
