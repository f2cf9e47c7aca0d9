// The parsed command line: one record per command, filled from the grammar
// (cli/grammar.hpp) by `parse_command_line` (cli/command_line.hpp).
//
// Paths are kept byte for byte (they need not be valid UTF-8); every other
// text has been checked to be valid UTF-8 by the parser. Lists keep the
// command-line order; an absent option gives an empty list or no value.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace cli {

// Verbosity of the diagnostic log; the numbers are those of api::set_verbosity.
enum class OutputMode : std::uint8_t { quiet = 0, summary = 1, verbose = 2 };

// The findings format of `check --output-format`.
enum class OutputFormat : std::uint8_t { human, json, github, sarif, codequality, prompt };

// Every findings format, in the order the help lists them.
inline constexpr OutputFormat kOutputFormats[] = {OutputFormat::human, OutputFormat::json,
                                                  OutputFormat::github, OutputFormat::sarif,
                                                  OutputFormat::codequality, OutputFormat::prompt};

// The formats people read (`human`, `prompt`), which show the texts of a
// rule's documentation.
constexpr bool read_by_people(OutputFormat format) {
  return format == OutputFormat::human || format == OutputFormat::prompt;
}

// The formats a code-scanning page reads (`github`, `sarif`,
// `codequality`), which name each file from the top of the git checkout.
constexpr bool read_by_code_scanning(OutputFormat format) {
  return format == OutputFormat::github || format == OutputFormat::sarif || format == OutputFormat::codequality;
}

// The value names as written on the command line ("summary", "codequality").
std::string_view to_string(OutputMode mode);
std::string_view to_string(OutputFormat format);

// The input and analysis options that `check` and `report` share.
struct AnalyzeArgs {
  std::filesystem::path input = ".";
  std::vector<std::string> plugins;       // --plugins, split at ","
  std::vector<std::string> config;        // --config: files and KEY=VALUE overrides
  std::vector<std::string> ignore_paths;  // --ignore globs
  std::optional<std::string> git_branch;
  std::optional<std::string> git_commit;
  std::optional<std::uint32_t> git_dirty_files;
  std::optional<std::string> git_origin;
  // --allow-empty: a folder where the languages chosen find nothing to
  // analyse passes, with a notice, instead of failing.
  bool allow_empty = false;

  friend bool operator==(const AnalyzeArgs&, const AnalyzeArgs&) = default;
};

struct Check {
  AnalyzeArgs analyze;
  std::vector<std::string> cycle_rules;  // --cycle-rule KIND=on|off|N
  std::vector<std::string> thresholds;   // --threshold file.METRIC=N
  std::vector<std::string> focus_path;
  std::vector<std::string> focus;        // rule ids, bare ids and groups
  std::optional<std::filesystem::path> baseline;
  OutputFormat output_format = OutputFormat::human;
  std::optional<std::uint64_t> top;
  bool exit_zero = false;
  bool suggest_config = false;

  friend bool operator==(const Check&, const Check&) = default;
};

struct Report {
  AnalyzeArgs analyze;
  std::optional<std::filesystem::path> baseline;
  bool output_json = false;
  bool output_html = false;
  std::optional<std::string> output_json_path;
  std::optional<std::string> output_html_path;
  bool output_sarif = false;
  std::optional<std::string> output_sarif_path;
  bool output_codequality = false;
  std::optional<std::string> output_codequality_path;
  bool output_scorecard = false;
  std::optional<std::string> output_scorecard_path;
  std::optional<std::string> focus;  // one metric or principle
  std::optional<std::string> language;
  std::vector<std::string> focus_path;
  std::vector<std::string> severity;
  std::optional<std::uint64_t> top;
  std::optional<std::uint64_t> index;  // accepted here, refused by the command
  std::optional<std::filesystem::path> export_full_config;
  std::optional<std::string> prompt_id;  // --prompt

  friend bool operator==(const Report&, const Report&) = default;
};

struct Docs {
  std::optional<std::string> language;
  std::optional<std::string> subject;
  std::vector<std::string> config;

  friend bool operator==(const Docs&, const Docs&) = default;
};

// Exactly one subcommand, in the order check, report, docs.
using Command = std::variant<Check, Report, Docs>;

struct Cli {
  OutputMode output_mode = OutputMode::summary;
  Command command;

  friend bool operator==(const Cli&, const Cli&) = default;
};

}  // namespace cli
