// The command-line grammar as data: every command, option and positional
// argument with its value kind, default, possible values and help text.
// The parser (cli/parser.hpp), the help pages and the usage errors
// (cli/help.hpp) are all driven by this one description.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace cli {

enum class ValueKind : std::uint8_t {
  flag,        // takes no value; false unless given
  path,        // any bytes, kept as given
  text,        // must be valid UTF-8
  unsigned32,  // decimal digits with an optional leading "+", 0 to 4294967295
  count,       // decimal digits with an optional leading "+", 0 to 2^64 - 1
  choice,      // one of the possible values, spelled exactly
};

enum class Repeat : std::uint8_t {
  once,        // a second occurrence is a usage error
  many,        // every occurrence adds its value, in command-line order
  many_split,  // like `many`, and each value is also split at ","
};

struct PossibleValue {
  std::string_view name;
  std::string_view help;  // may be empty
};

// What a subcommand that lacks an option of another takes instead: a text
// ending "for '<command>', <instead>", "{}" standing for the value given
// (its value name when none was).
struct OtherWay {
  std::string_view command;  // the subcommand without the option
  std::string_view instead;  // "'--config plugins.base.rules.thresholds.{}' sets it"
};

struct ArgSpec {
  std::string_view id;          // the record field it fills ("ignore_paths")
  std::string_view long_name;   // without the dashes ("ignore"); empty for a positional
  std::string_view value_name;  // shown as <VALUE_NAME>; unused for flags
  ValueKind kind = ValueKind::text;
  Repeat repeat = Repeat::once;
  std::optional<std::string_view> default_value;
  std::vector<PossibleValue> possible_values;  // for ValueKind::choice
  std::string_view help;
  bool global = false;  // a root option also accepted after the subcommand name
  std::vector<OtherWay> other_ways;  // how the subcommands without it set its value

  bool positional() const { return long_name.empty(); }
  bool takes_value() const { return kind != ValueKind::flag; }
};

struct CommandSpec {
  std::string_view name;
  std::string_view about;
  std::string_view version;  // empty: the command has no --version
  std::vector<ArgSpec> args;  // in help-page order
  std::vector<CommandSpec> subcommands;
  bool subcommand_required = false;

  const ArgSpec* find_option(std::string_view long_name) const;
  const CommandSpec* find_subcommand(std::string_view name) const;
  // The n-th positional argument, or null.
  const ArgSpec* positional(std::size_t n) const;
};

// The whole grammar: the root command `vorlix` with its global option and
// the subcommands check, report and docs, in this order.
CommandSpec build_cli();

// The built-in `help` subcommand that every command with subcommands has.
const CommandSpec& help_command();

}  // namespace cli
