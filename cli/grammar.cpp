/*
 * Builds the command-line grammar as plain values. Small factory helpers fill ArgSpec records,
 * each subcommand has its own builder, and build_cli assembles the root with its one global option
 * and the check, report and docs subcommands. The three CommandSpec lookups scan their vectors in
 * order and return pointers into them, so such a pointer is usable only while that CommandSpec
 * lives and its vectors stay unchanged. Every text field is a string_view, so a spec refers to
 * texts it does not own. help_command is built once and handed out by reference, and help.cpp
 * recognises it by its address.
 */
#include "cli/grammar.hpp"

#include <utility>

#include "cli/args.hpp"
#include "cli/version.hpp"

namespace cli {

// Only options are matched. A positional has an empty long_name, so skipping positionals keeps an
// empty wanted name from finding one. The first match wins, so a long name declared twice in one
// command would hide its later declaration.
const ArgSpec* CommandSpec::find_option(std::string_view long_name) const {
  for (const ArgSpec& arg : args)
    if (!arg.positional() && arg.long_name == long_name) return &arg;
  return nullptr;
}

// The name must match exactly, case included. The help command is kept outside subcommands, so
// this lookup never returns it.
const CommandSpec* CommandSpec::find_subcommand(std::string_view wanted) const {
  for (const CommandSpec& sub : subcommands)
    if (sub.name == wanted) return &sub;
  return nullptr;
}

// n counts down only on positionals, so options in between do not shift the index. The
// post-decrement compares before it decrements: with n = 1, the first positional turns n into 0
// and fails, and the second one matches. For check, positional(0) is INPUT and positional(1) is
// null.
const ArgSpec* CommandSpec::positional(std::size_t n) const {
  for (const ArgSpec& arg : args)
    if (arg.positional() && n-- == 0) return &arg;
  return nullptr;
}

namespace {

// This is the base factory that the other helpers call. Every field it does not set keeps the
// ArgSpec defaults: no default value, no possible values, not global and no other ways.
ArgSpec option(std::string_view id, std::string_view name, std::string_view value_name,
               ValueKind kind, Repeat repeat, std::string_view help) {
  ArgSpec arg;
  arg.id = id;
  arg.long_name = name;
  arg.value_name = value_name;
  arg.kind = kind;
  arg.repeat = repeat;
  arg.help = help;
  return arg;
}

// A flag has no value name and occurs once; its kind makes takes_value false, so the help page
// prints no <VALUE> after it.
ArgSpec flag(std::string_view id, std::string_view name, std::string_view help) {
  return option(id, name, {}, ValueKind::flag, Repeat::once, help);
}

// The empty long name is the only thing that makes this spec a positional, because positional()
// tests just that.
ArgSpec positional(std::string_view id, std::string_view value_name, ValueKind kind,
                   std::string_view help) {
  return option(id, {}, value_name, kind, Repeat::once, help);
}

// Each decorator takes the spec by value and returns it, so decorators nest, as in check's
// output-format option: with_default(with_values(option(...), ...), ...).
ArgSpec with_default(ArgSpec arg, std::string_view value) {
  arg.default_value = value;
  return arg;
}

// The given list replaces any earlier possible values rather than being added to them.
ArgSpec with_values(ArgSpec arg, std::vector<PossibleValue> values) {
  arg.possible_values = std::move(values);
  return arg;
}

// Each entry names a subcommand that lacks this option, with the text that tells what it uses
// instead; "{}" in that text stands for the value given.
ArgSpec with_other_ways(ArgSpec arg, std::vector<OtherWay> ways) {
  arg.other_ways = std::move(ways);
  return arg;
}

// This builds the root's only option. Its possible values and its default come from to_string of
// OutputMode rather than from separate literals.
ArgSpec output_mode_option() {
  ArgSpec arg = with_values(
      option("output_mode", "output.mode", "quiet|summary|verbose", ValueKind::choice, Repeat::once,
             "Verbosity of the stderr diagnostic stream (machine output/artifacts always go to stdout/files, untouched by this). `quiet` = errors only; `summary` (default) = errors, warnings, written-artifact paths, and the closing `✓ … — <time>` line; `verbose` = also the `▶`/`config:` startup lines and every external command's duration (`↳ cargo metadata — 0.399s`). Global: accepted before or after the subcommand"),
      {{to_string(OutputMode::quiet), "Errors only — stderr is otherwise silent"},
       {to_string(OutputMode::summary), "Errors, warnings, written-artifact paths, and the closing `✓` line"},
       {to_string(OutputMode::verbose), "Everything, including the `▶`/`config:` startup lines and per-tool `↳` timings"}});
  // The default is set directly instead of through with_default; the record ends up the same
  // either way.
  arg.default_value = to_string(OutputMode::summary);
  // Being global lets the option follow the subcommand name, and render_help lists it on every
  // subcommand page except the help command's.
  arg.global = true;
  return arg;
}

// The input and analysis options, declared first by check and report.
std::vector<ArgSpec> analyze_args() {
  // A fresh vector is returned on each call, so check and report each own a copy and append their
  // own options after it. INPUT is its only positional and defaults to ".".
  return {
      with_default(positional("input", "INPUT", ValueKind::path,
                              "Input: a directory (source tree → analyze) or a `.json`/`.html` snapshot (read, no analysis). Default: current directory"),
                   "."),
      option("plugins", "plugins", "PLUGINS", ValueKind::text, Repeat::many_split,
             "Plugins to activate: `rust`, `python`, `javascript`, etc. Comma-separated or repeated (`--plugins rust,markdown` or `--plugins rust --plugins markdown`). Empty (the default) → auto-detect all languages whose markers are present. Overrides both `[plugins] enabled = [...]` in the config file and auto-detection. Only applies when the input is a directory"),
      option("config", "config", "PATH | KEY=VALUE", ValueKind::text, Repeat::many,
             "Config file path, or inline `KEY=VALUE` override. Repeatable: files layer in command-line order (later wins) over the built-in defaults; passing any file skips auto-discovery of `vorlix.toml`. Inline `KEY=VALUE` overrides apply last, after all files"),
      option("ignore_paths", "ignore", "GLOB", ValueKind::text, Repeat::many,
             "Ignore paths matching these globs (repeatable). Merged with config file. Only applies when the input is a directory"),
      option("git_branch", "git.branch", "NAME", ValueKind::text, Repeat::once,
             "Override the snapshot's git branch instead of reading it from `git`. Useful in CI, where a detached checkout reports the branch as `HEAD` (map a clean value, e.g. `--git.branch=\"$CI_COMMIT_REF_NAME\"`)"),
      option("git_commit", "git.commit", "HASH", ValueKind::text, Repeat::once,
             "Override the snapshot's git commit hash (e.g. `--git.commit=\"$CI_COMMIT_SHA\"`)"),
      option("git_dirty_files", "git.dirty-files", "N", ValueKind::unsigned32, Repeat::once,
             "Override the dirty-file count (e.g. `--git.dirty-files=0` to ignore the untracked files a CI job creates before the analysis runs)"),
      option("git_origin", "git.origin", "URL", ValueKind::text, Repeat::once,
             "Override the remote origin URL used for source links (e.g. `--git.origin=\"$CI_PROJECT_URL\"`, avoiding a token-bearing clone URL)"),
      flag("allow_empty", "allow-empty",
           "Pass, with a notice, where none of the languages finds a file to analyse (a workspace package that holds only a `package.json`, or only tests), instead of failing. For a loop over the packages of a workspace. Only applies when the input is a directory"),
  };
}

// check's arguments are the shared analysis ones first, then its own options; cmd.args keeps
// help-page order, so this order is what its Options section shows.
CommandSpec check_command() {
  CommandSpec cmd;
  cmd.name = "check";
  cmd.about = "Lint: evaluate rules (and, with --baseline, regressions); exit non-zero on violation";
  cmd.args = analyze_args();
  std::vector<PossibleValue> formats;
  // One possible value is made per entry of kOutputFormats, in that order, each with empty help.
  for (OutputFormat f : kOutputFormats) formats.push_back({to_string(f), {}});
  // Only the last format gets a help text, and back() requires kOutputFormats to be non-empty.
  // append_arg pads only names that have help, so the other formats print as bare names.
  formats.back().help = "Markdown AI fix-prompt built from the gate's own violations";
  // The list is built as a temporary, and the loop binds non-const references to its elements so
  // std::move can take each one into cmd.args. report has no cycle-rule or threshold option, which
  // is why these two options carry other_ways that point report at the --config key setting the
  // same value.
  for (ArgSpec& arg : std::vector<ArgSpec>{
      with_other_ways(
          option("cycle_rules", "cycle-rule", "KIND=on|off|N", ValueKind::text, Repeat::many,
                 "Cycle check: KIND=on|off|N. on = any cycle fails; off = ignored; N = allow up to N cycles of that kind (e.g. chain=7 forbids a new one)"),
          {{"report", "'--config plugins.base.rules.cycles.{}' sets it"}}),
      with_other_ways(
          option("thresholds", "threshold", "file.METRIC=N", ValueKind::text, Repeat::many,
                 "Metric threshold: file.METRIC=N. N accepts `_` separators and K/M/G suffixes (e.g. file.cognitive=25, file.hk=5M, file.loc=1_500)"),
          {{"report", "'--config plugins.base.rules.thresholds.{}' sets it"}}),
      option("focus_path", "focus-path", "PATH", ValueKind::text, Repeat::many,
             "Restrict the gate to these files/folders (repeatable). The whole project is still analyzed (the dependency graph needs it), but only violations located under one of these paths are reported and counted toward the exit code. Accepts the same path you passed as `[input]`, a subfolder, an absolute path, or a target-relative subpath (`src`) — all scope to that crate; a folder matches everything beneath it. A path that names nothing of the analyzed tree or snapshot (a deleted file) is left out with a warning; it is a usage error when no path names anything"),
      option("focus", "focus", "RULE|GROUP", ValueKind::text, Repeat::many,
             "Restrict the gate to these rules / concern groups (repeatable). Matches a full rule id (`threshold.file.hk`, `check.inline_tests_too_large`), the bare id (`inline_tests_too_large`), or a group (`TST`, `CPL`), case-sensitively; a value that selects no rule the project knows is a usage error. Combine with `--focus-path` to intersect (a violation must match both)"),
      option("baseline", "baseline", "SNAPSHOT", ValueKind::path, Repeat::once,
             "Baseline snapshot (`.json`/`.html`). Switches the gate to relative mode: fail only on regressions (new violations) against the baseline, not on pre-existing ones"),
      with_default(with_values(option("output_format", "output-format", "OUTPUT_FORMAT", ValueKind::choice,
                                      Repeat::once, "Diagnostics format"),
                               std::move(formats)),
                   to_string(OutputFormat::human)),
      option("top", "top", "TOP", ValueKind::count, Repeat::once,
             "Report only the N worst violations (ranked worst-first). Does not change the exit code"),
      flag("exit_zero", "exit-zero",
           "Exit 0 even when violations are found (collect-only mode)"),
      flag("suggest_config", "suggest-config",
           "Also print the project's current values as a ready-to-paste vorlix.toml baseline (cycle counts + per-file thresholds)"),
  })
    cmd.args.push_back(std::move(arg));
  // The finished spec is returned by value, and build_cli moves it into the root's subcommands.
  return cmd;
}

// `check` writes the same findings to standard output.
constexpr std::string_view kSarifInstead = "'--output-format sarif' prints its findings as SARIF";
// This text and kSarifInstead serve report's four SARIF and Code Quality options, with check as
// the command. Neither text holds "{}", so the value the user typed never shows in the message.
constexpr std::string_view kCodeQualityInstead = "'--output-format codequality' prints its findings as Code Quality";

// report repeats check's baseline, focus, focus-path and top long names, with different help text;
// focus is Repeat::once here but Repeat::many on check. Each CommandSpec has its own args, so
// find_option resolves a name within one command only.
CommandSpec report_command() {
  CommandSpec cmd;
  cmd.name = "report";
  cmd.about = "Write artifacts (HTML viewer and/or JSON snapshot). With --baseline, the HTML is a diff";
  cmd.args = analyze_args();
  // This uses the same move-out loop as check, and the order of the list is the order of report's
  // Options section.
  for (ArgSpec& arg : std::vector<ArgSpec>{
      option("baseline", "baseline", "SNAPSHOT", ValueKind::path, Repeat::once,
             "Baseline snapshot (`.json`/`.html`). Turns the HTML into a baseline↔current diff with a verdict and names it `…-diff.html`"),
      flag("output_json", "output.json",
           "Emit the JSON snapshot (path from --output.json.path / config / default)"),
      flag("output_html", "output.html",
           "Emit the HTML viewer (path from --output.html.path / config / default)"),
      option("output_json_path", "output.json.path", "PATH", ValueKind::text, Repeat::once,
             "JSON snapshot destination: a path or name template, or `stdout`/`-`. Placeholders: {project-dir}, {ts}, {git-hash}, {git-hash-N}. Selects JSON"),
      option("output_html_path", "output.html.path", "PATH", ValueKind::text, Repeat::once,
             "HTML viewer destination: a path or name template, or `stdout`/`-`. Placeholders: {project-dir}, {ts}, {git-hash}, {git-hash-N}. Selects HTML"),
      with_other_ways(
          flag("output_sarif", "output.sarif",
               "Emit a SARIF 2.1.0 report of rule violations (path from --output.sarif.path / config / default)"),
          {{"check", kSarifInstead}}),
      with_other_ways(
          option("output_sarif_path", "output.sarif.path", "PATH", ValueKind::text, Repeat::once,
                 "SARIF destination: a path or name template, or `stdout`/`-`. Placeholders: {project-dir}, {ts}, {git-hash}, {git-hash-N}. Selects SARIF"),
          {{"check", kSarifInstead}}),
      with_other_ways(
          flag("output_codequality", "output.codequality",
               "Emit a GitLab Code Quality (CodeClimate) report of rule violations (path from --output.codequality.path / config / default)"),
          {{"check", kCodeQualityInstead}}),
      with_other_ways(
          option("output_codequality_path", "output.codequality.path", "PATH", ValueKind::text, Repeat::once,
                 "Code Quality destination: a path or name template, or `stdout`/`-`. Placeholders: {project-dir}, {ts}, {git-hash}, {git-hash-N}. Selects it"),
          {{"check", kCodeQualityInstead}}),
      flag("output_scorecard", "output.scorecard",
           "Emit the console triage scorecard (default to stdout)"),
      option("output_scorecard_path", "output.scorecard.path", "PATH", ValueKind::text, Repeat::once,
             "Scorecard destination: a path or name template, or `stdout`/`-` (the default). Selects the scorecard format"),
      option("focus", "focus", "METRIC | PRINCIPLE", ValueKind::text, Repeat::once,
             "Focus the scorecard / `--prompt` on one **metric** (`hk`, `sloc`, … — case-insensitive, matched by value so it works with or without a configured threshold) or **principle** id (`LSP`, `ADP`, …). A metric frames the output by the metric itself (no SOLID wrapper); a principle by that design principle. Without it, the scorecard spans every principle. (On `check`, `--focus` instead filters the gate by rule/group — a different operation.)"),
      option("language", "language", "NAME", ValueKind::text, Repeat::once,
             "Select the active language for `--focus`, `--prompt`, and the scorecard when the snapshot contains multiple languages. Required when `--focus` / `--prompt <ID>` matches a metric or principle in more than one language; unambiguous single-language snapshots do not need it"),
      option("focus_path", "focus-path", "PATH", ValueKind::text, Repeat::many,
             "Restrict the scorecard / `--prompt` to modules under these paths (repeatable). The whole project is still analyzed (the graph needs it), but only modules located under one of these paths are ranked and listed. Accepts the same path you passed as `[input]`, a subfolder, an absolute path, or a target-relative subpath (`src`) — all scope to that crate; a folder matches everything beneath it. A path matching no module prints a distinct `0 of N` note, not a bare `(none)`. Mirrors `check`'s `--focus-path`"),
      option("severity", "severity", "TIER", ValueKind::text, Repeat::many,
             "Threshold tier driving the scorecard: info | warning | auto. Repeatable to show several tiers. `scorecard` only"),
      option("top", "top", "TOP", ValueKind::count, Repeat::once,
             "Rows the scorecard shows (`--top 1` = the single worst module). Also shapes the `--prompt <ID>` ranked module list. Scorecard / prompt only"),
      option("index", "index", "K", ValueKind::count, Repeat::once,
             "Rejected: use `--top N` instead (`--top 1` = the single worst module)"),
      option("export_full_config", "export-full-config", "PATH", ValueKind::path, Repeat::once,
             "Instead of analyzing, write the full effective configuration to this path and exit: `[project]` (built-in defaults ⊕ `--config` files) + `[languages]` (the built-in config of every language; its header says which keys a project's `[plugins.<lang>]` can override). A diagnostic view, not a file to pass back with `--config`"),
      option("prompt_id", "prompt", "PRINCIPLE | METRIC", ValueKind::text, Repeat::once,
             "Print the AI fix-prompt for one principle/metric to stdout and exit (e.g. `--prompt HK`). Combine with `--top N` / `--focus-path` to shape the ranked module list, and `--language` to disambiguate across languages"),
  })
    cmd.args.push_back(std::move(arg));
  return cmd;
}

// docs gets none of the analysis arguments. It has two positionals, LANGUAGE then SUBJECT, neither
// with a default. Its config option has the same long name, kind and repeat as the shared one, but
// its own help.
CommandSpec docs_command() {
  CommandSpec cmd;
  cmd.name = "docs";
  cmd.about = "Print a reference doc to stdout — no analysis, no `[input]`. Docs are per-language: the FIRST argument is the language (`rust`, `markdown`, … or `base` for the language-agnostic catalog). The `<subject>` is `ai` (the offline AI-agent playbook), `metrics` or `principles` (an index of each), a metric category (`loc`, `complexity`, …), a metric key (`sloc`, `hk`, …), or a principle id (`SRP`, `ADP`, …). Forms: `vorlix docs`              → list the project's detected languages + every language docs are available for; `vorlix docs <lang>`       → the full subject catalog for that language; `vorlix docs <lang> <subject>` → the doc for that subject. A subject without a language errors and lists the languages that carry it";
  cmd.args = {
      positional("language", "LANGUAGE", ValueKind::text,
                 "The language (`rust`, `markdown`, …, or `base`). Omit to list available languages. Required before any `<subject>`"),
      positional("subject", "SUBJECT", ValueKind::text,
                 "What to print: `ai` | `metrics` | `principles` | a category | a metric | a principle id. Omit to print the language's full catalog"),
      option("config", "config", "PATH | KEY=VALUE", ValueKind::text, Repeat::many,
             "Config file path, or inline `KEY=VALUE` override (repeatable) — consulted for project `[plugins.<lang>]` principles / metrics"),
  };
  return cmd;
}

}  // namespace

// A new grammar is built on every call. The order in which subcommands are pushed is the order of
// the Commands list, and render_help appends help after them.
CommandSpec build_cli() {
  CommandSpec root;
  root.name = program_name();
  root.about = "Pluggable multi-language structural analysis platform";
  // A non-empty version is what makes the root's help page list -V, --version.
  root.version = program_version();
  root.args.push_back(output_mode_option());
  root.subcommands.push_back(check_command());
  root.subcommands.push_back(report_command());
  root.subcommands.push_back(docs_command());
  // With a subcommand required, the root's usage line ends in <COMMAND> instead of [COMMAND].
  root.subcommand_required = true;
  return root;
}

const CommandSpec& help_command() {
  // This function-local static is initialised once, on the first call, and C++ makes concurrent
  // first calls wait for that initialisation. Callers get a reference, never a copy, because
  // is_help_command compares addresses and a copy would not count as the help command.
  static const CommandSpec help = [] {
    CommandSpec cmd;
    cmd.name = "help";
    cmd.about = "Print this message or the help of the given subcommand(s)";
    ArgSpec names = positional("command", "COMMAND", ValueKind::text,
                               "Print help for the subcommand(s)");
    // Only the repeat changes from what the factory sets, so any number of command names may
    // follow help.
    names.repeat = Repeat::many;
    cmd.args.push_back(std::move(names));
    return cmd;
  }();
  return help;
}

}  // namespace cli
