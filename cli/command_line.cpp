/*
 * Turns the process arguments into a Cli. parse_args builds the grammar, matches it and maps each
 * outcome: help, version and usage errors become a ParseExit with rendered text and a status,
 * while matches go through read_cli, which reads the root's output mode and then one subcommand's
 * fields with a Reader. parse_command_line takes colours from descriptors 1 and 2, then either
 * returns a Cli or prints the ParseExit and exits.
 */
#include "cli/command_line.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "cli/colour.hpp"
#include "cli/grammar.hpp"
#include "cli/help.hpp"

namespace cli {
namespace {

// Reads the fields of one command's matches by argument id; the first
// missing value is kept as the error.
class Reader {
 public:
  // Holds error_ by reference, so every Reader of one read_cli shares the caller's slot; only the
  // first missing field is recorded and later ones are ignored.
  Reader(const CommandMatches& m, const CommandPath& path, std::optional<UsageError>& error)
      : m_(m), path_(path), error_(error) {}

  // Every value of a repeated argument, in order; empty when the id has none.
  std::vector<std::string> texts(std::string_view id) const {
    std::vector<std::string> out;
    if (const auto* values = m_.find(id))
      for (const Value& v : *values) out.push_back(v.text);
    return out;
  }
  // text, path and number give no value when the id has none, so optional fields stay unset.
  std::optional<std::string> text(std::string_view id) const {
    const Value* v = single(id);
    return v ? std::optional<std::string>(v->text) : std::nullopt;
  }
  std::optional<std::filesystem::path> path(std::string_view id) const {
    const Value* v = single(id);
    return v ? std::optional<std::filesystem::path>(v->text) : std::nullopt;
  }
  std::optional<std::uint64_t> number(std::string_view id) const {
    const Value* v = single(id);
    return v ? std::optional<std::uint64_t>(v->number) : std::nullopt;
  }
  // A field that is never absent: a default or a flag's false fills it.
  std::string required(std::string_view id) const {
    if (const Value* v = single(id)) return v->text;
    // read_cli returns the recorded error instead of the record, so the empty return does not
    // reach a caller.
    if (!error_)
      error_ = UsageError{UsageError::Kind::missing_argument,
                          "the following required argument was not provided: " + std::string(id), {}, path_};
    return {};
  }
  // Only the text "true" reads as set; any other text, and a missing flag, read as false.
  bool flag(std::string_view id) const { return required(id) == "true"; }

  template <class Enum, std::size_t N>
  Enum choice(std::string_view id, const Enum (&values)[N]) const {
    // The text is compared with to_string of each listed enumerator; a missing value falls through
    // to values[0], with the error recorded.
    const std::string name = required(id);
    for (Enum e : values)
      if (to_string(e) == name) return e;
    return values[0];  // unreachable: the parser admits possible values only
  }

 private:
  // The last value wins when an argument was given more than once, e.g. --top 5 --top 9 reads 9.
  const Value* single(std::string_view id) const {
    const auto* values = m_.find(id);
    return values && !values->empty() ? &values->back() : nullptr;
  }

  const CommandMatches& m_;
  const CommandPath& path_;
  std::optional<UsageError>& error_;
};

// Order matters: choice falls back to the first entry, quiet.
constexpr OutputMode kOutputModes[] = {OutputMode::quiet, OutputMode::summary, OutputMode::verbose};

AnalyzeArgs read_analyze(const Reader& r) {
  AnalyzeArgs a;
  a.input = r.required("input");
  a.plugins = r.texts("plugins");
  a.config = r.texts("config");
  a.ignore_paths = r.texts("ignore_paths");
  a.git_branch = r.text("git_branch");
  a.git_commit = r.text("git_commit");
  if (auto n = r.number("git_dirty_files")) a.git_dirty_files = static_cast<std::uint32_t>(*n);
  a.git_origin = r.text("git_origin");
  a.allow_empty = r.flag("allow_empty");
  return a;
}

Check read_check(const Reader& r) {
  Check c;
  c.analyze = read_analyze(r);
  c.cycle_rules = r.texts("cycle_rules");
  c.thresholds = r.texts("thresholds");
  c.focus_path = r.texts("focus_path");
  c.focus = r.texts("focus");
  c.baseline = r.path("baseline");
  c.output_format = r.choice("output_format", kOutputFormats);
  c.top = r.number("top");
  c.exit_zero = r.flag("exit_zero");
  c.suggest_config = r.flag("suggest_config");
  return c;
}

Report read_report(const Reader& r) {
  Report p;
  p.analyze = read_analyze(r);
  p.baseline = r.path("baseline");
  p.output_json = r.flag("output_json");
  p.output_html = r.flag("output_html");
  p.output_json_path = r.text("output_json_path");
  p.output_html_path = r.text("output_html_path");
  p.output_sarif = r.flag("output_sarif");
  p.output_sarif_path = r.text("output_sarif_path");
  p.output_codequality = r.flag("output_codequality");
  p.output_codequality_path = r.text("output_codequality_path");
  p.output_scorecard = r.flag("output_scorecard");
  p.output_scorecard_path = r.text("output_scorecard_path");
  p.focus = r.text("focus");
  p.language = r.text("language");
  p.focus_path = r.texts("focus_path");
  p.severity = r.texts("severity");
  p.top = r.number("top");
  p.index = r.number("index");
  p.export_full_config = r.path("export_full_config");
  p.prompt_id = r.text("prompt_id");
  return p;
}

Docs read_docs(const Reader& r) {
  Docs d;
  d.language = r.text("language");
  d.subject = r.text("subject");
  d.config = r.texts("config");
  return d;
}

}  // namespace

std::variant<Cli, UsageError> read_cli(const Matches& matches) {
  const CommandSpec& root = *matches.root.spec;
  std::optional<UsageError> error;
  Cli cli;
  const CommandPath root_path{&root};
  // The output mode belongs to the root command, so it is read before any subcommand; a missing
  // one ends parsing here.
  cli.output_mode = Reader(matches.root, root_path, error).choice("output_mode", kOutputModes);
  if (error) return *error;
  if (!matches.sub)
    return UsageError{UsageError::Kind::missing_subcommand, "a subcommand is required but one was not provided",
                      {}, root_path};

  const CommandSpec& sub = *matches.sub->spec;
  const CommandPath path{&root, &sub};
  // One Reader and one error slot serve the whole subcommand: every field is read before the error
  // is looked at.
  const Reader r(*matches.sub, path, error);
  // Only these three names map to records; any other subcommand the grammar admits is reported
  // against the root path.
  if (sub.name == "check")
    cli.command = read_check(r);
  else if (sub.name == "report")
    cli.command = read_report(r);
  else if (sub.name == "docs")
    cli.command = read_docs(r);
  else
    return UsageError{UsageError::Kind::unknown_subcommand,
                      "the subcommand '" + std::string(sub.name) + "' wasn't recognized", {}, root_path};
  if (error) return *error;
  return cli;
}

ParseResult parse_args(std::span<const std::string> args, Colours colours) {
  const CommandSpec grammar = build_cli();
  MatchOutcome outcome = match_args(grammar, args);

  if (auto* help = std::get_if<HelpRequest>(&outcome)) {
    // A help request marked as an error, such as a bare command line, prints the help on standard
    // error with status 2.
    if (help->as_error) return ParseExit{kUsageStatus, {}, render_help(help->path, colours.err)};
    return ParseExit{0, render_help(help->path, colours.out), {}};
  }
  if (auto* version = std::get_if<VersionRequest>(&outcome))
    return ParseExit{0, render_version(*version->command), {}};
  if (auto* error = std::get_if<UsageError>(&outcome))
    return ParseExit{kUsageStatus, {}, render_usage_error(*error, colours.err)};

  auto read = read_cli(std::get<Matches>(outcome));
  if (auto* error = std::get_if<UsageError>(&read))
    return ParseExit{kUsageStatus, {}, render_usage_error(*error, colours.err)};
  return std::get<Cli>(std::move(read));
}

Cli parse_command_line(int argc, char** argv) {
  // Drops argv[0], the program path; with argc 0 the vector is empty.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  ParseResult result = parse_args(args, Colours{colour_enabled_for(1), colour_enabled_for(2)});
  if (auto* cli = std::get_if<Cli>(&result)) return std::move(*cli);
  const ParseExit& exit = std::get<ParseExit>(result);
  // Standard output counts as written only when all bytes went out and the flush succeeded; an
  // empty text still needs the flush.
  const bool written =
      std::fwrite(exit.out.data(), 1, exit.out.size(), stdout) == exit.out.size() && std::fflush(stdout) == 0;
  // errno is saved before the stderr write, which could overwrite it.
  const int cause = errno;
  std::fwrite(exit.err.data(), 1, exit.err.size(), stderr);
  if (!written) {
    // Help or version text that was lost is no success.
    const std::string line = "error: writing to standard output failed: " + std::string(std::strerror(cause)) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  std::fflush(stderr);
  // A lost standard output turns any status, even a usage error's 2, into 1.
  std::exit(written ? exit.status : 1);
}

}  // namespace cli
