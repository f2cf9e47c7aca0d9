// The command-line grammar as the parser reads it: argument vectors to
// records, to usage errors (status 2) and to help and version (status 0).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.hpp"
#include "cli/grammar.hpp"
#include "cli/help.hpp"
#include "cli/parser.hpp"

namespace cli {
namespace {

using Args = std::vector<std::string>;

Cli parse_ok(const Args& args) {
  ParseResult result = parse_args(args);
  if (auto* exit = std::get_if<ParseExit>(&result)) {
    ADD_FAILURE() << "status " << exit->status << "\n" << exit->out << exit->err;
    return {};
  }
  return std::get<Cli>(std::move(result));
}

std::string joined(const Args& args) {
  std::string out;
  for (const std::string& a : args) out += "[" + a + "]";
  return out;
}

Cli check_cli(std::function<void(Check&)> edit, OutputMode mode = OutputMode::summary) {
  Check check;
  edit(check);
  return Cli{mode, check};
}

Cli report_cli(std::function<void(Report&)> edit) {
  Report report;
  edit(report);
  return Cli{OutputMode::summary, report};
}

Cli docs_cli(std::function<void(Docs&)> edit) {
  Docs docs;
  edit(docs);
  return Cli{OutputMode::summary, docs};
}

TEST(CommandLine, ReadsArgumentVectorsIntoRecords) {
  const std::string not_utf8 = "dir\xff\xfe";
  const struct {
    Args args;
    Cli expected;
  } cases[] = {
      {{"check"}, check_cli([](Check&) {})},
      {{"--output.mode", "quiet", "check"}, check_cli([](Check&) {}, OutputMode::quiet)},
      {{"check", "--output.mode", "quiet"}, check_cli([](Check&) {}, OutputMode::quiet)},
      {{"check", "--output.mode=verbose"}, check_cli([](Check&) {}, OutputMode::verbose)},
      {{"check", "--plugins", "rust,markdown", "--plugins", "go"},
       check_cli([](Check& c) { c.analyze.plugins = {"rust", "markdown", "go"}; })},
      {{"check", "--config", "a.toml,b.toml", "--config=k=v"},
       check_cli([](Check& c) { c.analyze.config = {"a.toml,b.toml", "k=v"}; })},
      {{"check", "--git.dirty-files", "0"}, check_cli([](Check& c) { c.analyze.git_dirty_files = 0; })},
      {{"check", "--allow-empty"}, check_cli([](Check& c) { c.analyze.allow_empty = true; })},
      {{"check", "--git.dirty-files=4294967295"},
       check_cli([](Check& c) { c.analyze.git_dirty_files = 4294967295u; })},
      {{"check", "--top", "0"}, check_cli([](Check& c) { c.top = 0; })},
      {{"check", "--top", "+3"}, check_cli([](Check& c) { c.top = 3; })},
      {{"check", "--top=18446744073709551615"},
       check_cli([](Check& c) { c.top = std::numeric_limits<std::uint64_t>::max(); })},
      {{"check", "--", "-dir"}, check_cli([](Check& c) { c.analyze.input = "-dir"; })},
      {{"check", not_utf8}, check_cli([&](Check& c) { c.analyze.input = not_utf8; })},
      {{"check", "src", "--ignore", "**/gen/**", "--git.branch", "main", "--git.commit=abc",
        "--git.origin", "https://example.org/x", "--cycle-rule", "chain=7", "--threshold", "file.hk=5M",
        "--focus-path", "src", "--focus", "CYC", "--focus", "TST", "--baseline", "base.json",
        "--output-format", "sarif", "--exit-zero", "--suggest-config"},
       check_cli([](Check& c) {
         c.analyze.input = "src";
         c.analyze.ignore_paths = {"**/gen/**"};
         c.analyze.git_branch = "main";
         c.analyze.git_commit = "abc";
         c.analyze.git_origin = "https://example.org/x";
         c.cycle_rules = {"chain=7"};
         c.thresholds = {"file.hk=5M"};
         c.focus_path = {"src"};
         c.focus = {"CYC", "TST"};
         c.baseline = "base.json";
         c.output_format = OutputFormat::sarif;
         c.exit_zero = true;
         c.suggest_config = true;
       })},
      {{"check", "--baseline", not_utf8}, check_cli([&](Check& c) { c.baseline = not_utf8; })},
      {{"report"}, report_cli([](Report&) {})},
      {{"report", "--severity", "info,warning"}, report_cli([](Report& r) { r.severity = {"info,warning"}; })},
      {{"report", "--allow-empty"}, report_cli([](Report& r) { r.analyze.allow_empty = true; })},
      {{"report", "--index", "2"}, report_cli([](Report& r) { r.index = 2; })},
      {{"report", "--output.json.path", "-"}, report_cli([](Report& r) { r.output_json_path = "-"; })},
      {{"report", "--export-full-config", not_utf8},
       report_cli([&](Report& r) { r.export_full_config = not_utf8; })},
      {{"report", "proj", "--baseline", "old.html", "--output.json", "--output.html", "--output.json.path", "j",
        "--output.html.path", "h", "--output.sarif", "--output.sarif.path", "s", "--output.codequality",
        "--output.codequality.path", "q", "--output.scorecard", "--output.scorecard.path", "stdout",
        "--focus", "hk", "--language", "rust", "--focus-path", "a", "--focus-path", "b", "--top", "5",
        "--prompt", "SRP"},
       report_cli([](Report& r) {
         r.analyze.input = "proj";
         r.baseline = "old.html";
         r.output_json = r.output_html = r.output_sarif = r.output_codequality = r.output_scorecard = true;
         r.output_json_path = "j";
         r.output_html_path = "h";
         r.output_sarif_path = "s";
         r.output_codequality_path = "q";
         r.output_scorecard_path = "stdout";
         r.focus = "hk";
         r.language = "rust";
         r.focus_path = {"a", "b"};
         r.top = 5;
         r.prompt_id = "SRP";
       })},
      {{"docs"}, docs_cli([](Docs&) {})},
      {{"docs", "rust", "metrics"}, docs_cli([](Docs& d) {
         d.language = "rust";
         d.subject = "metrics";
       })},
      {{"docs", "--config", "x.toml", "base"}, docs_cli([](Docs& d) {
         d.language = "base";
         d.config = {"x.toml"};
       })},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_ok(c.args), c.expected) << joined(c.args);
}

TEST(CommandLine, RefusesMalformedCommandLinesWithStatusTwo) {
  const struct {
    Args args;
    std::string error;  // the first line on standard error
  } cases[] = {
      {{"--output.mode", "verbose"}, "error: a subcommand is required but one was not provided"},
      {{"--output.mode", "Verbose", "check"},
       "error: invalid value 'Verbose' for '--output.mode <quiet|summary|verbose>'"},
      {{"check", "--output-format", "HUMAN"}, "error: invalid value 'HUMAN' for '--output-format <OUTPUT_FORMAT>'"},
      {{"check", "dir1", "dir2"}, "error: unexpected argument 'dir2' found"},
      {{"check", "--git.dirty-files", "4294967296"},
       "error: invalid value '4294967296' for '--git.dirty-files <N>': the largest value is 4294967295"},
      {{"check", "--git.dirty-files", "-1"},
       "error: invalid value '-1' for '--git.dirty-files <N>': only the digits 0 to 9 are allowed"},
      {{"check", "--top", "-1"}, "error: invalid value '-1' for '--top <TOP>': only the digits 0 to 9 are allowed"},
      {{"check", "--top", "1.5"}, "error: invalid value '1.5' for '--top <TOP>': only the digits 0 to 9 are allowed"},
      {{"check", "--top", "0x10"}, "error: invalid value '0x10' for '--top <TOP>': only the digits 0 to 9 are allowed"},
      {{"check", "--top", ""}, "error: invalid value '' for '--top <TOP>': a number is required"},
      {{"check", "--top", "+"}, "error: invalid value '+' for '--top <TOP>': a number is required"},
      {{"check", "--top=18446744073709551616"},
       "error: invalid value '18446744073709551616' for '--top <TOP>': the largest value is 18446744073709551615"},
      {{"check", "--top", "3", "--top", "4"}, "error: the argument '--top <TOP>' cannot be used multiple times"},
      {{"check", "--top"}, "error: a value is required for '--top <TOP>' but none was supplied"},
      {{"check", "--top", "--exit-zero"}, "error: a value is required for '--top <TOP>' but none was supplied"},
      {{"check", "--exit-zero", "--exit-zero"}, "error: the argument '--exit-zero' cannot be used multiple times"},
      {{"check", "--exit-zero=yes"}, "error: unexpected value 'yes' for '--exit-zero' found; no more were expected"},
      {{"--output.mode", "quiet", "check", "--output.mode", "verbose"},
       "error: the argument '--output.mode <quiet|summary|verbose>' cannot be used multiple times"},
      {{"report", "--focus", "hk", "--focus", "sloc"},
       "error: the argument '--focus <METRIC | PRINCIPLE>' cannot be used multiple times"},
      {{"docs", "rust", "metrics", "extra"}, "error: unexpected argument 'extra' found"},
      {{"docs", "--plugins", "rust"}, "error: unexpected argument '--plugins' found"},
      {{"check", "--version"}, "error: unexpected argument '--version' found"},
      {{"check", "-V"}, "error: unexpected argument '-V' found"},
      {{"check", "-x"}, "error: unexpected argument '-x' found"},
      {{"check", "--plugins", "rust,\xff"}, "error: invalid UTF-8 was detected in the value of '--plugins <PLUGINS>'"},
      {{"report", "--prompt=\xc3"}, "error: invalid UTF-8 was detected in the value of '--prompt <PRINCIPLE | METRIC>'"},
      {{"docs", "\xe2\x82"}, "error: invalid UTF-8 was detected in the value of '[LANGUAGE]'"},
      {{"chek"}, "error: the subcommand 'chek' wasn't recognized"},
      {{"help", "nope"}, "error: the subcommand 'nope' wasn't recognized"},
      {{"\xff"}, "error: the subcommand '\xEF\xBF\xBD' wasn't recognized"},
  };
  for (const auto& c : cases) {
    ParseResult result = parse_args(c.args);
    const auto* exit = std::get_if<ParseExit>(&result);
    ASSERT_NE(exit, nullptr) << joined(c.args);
    EXPECT_EQ(exit->status, 2) << joined(c.args);
    EXPECT_EQ(exit->out, "") << joined(c.args);
    EXPECT_EQ(exit->err.substr(0, exit->err.find('\n')), c.error) << joined(c.args);
  }
}

TEST(CommandLine, UsageErrorsCarryTheUsageLineAndHints) {
  const struct {
    Args args;
    std::vector<std::string> lines;  // further lines, in order
  } cases[] = {
      {{"chek"}, {"  tip: a similar subcommand exists: 'check'", "Usage: vorlix [OPTIONS] <COMMAND>"}},
      {{"repotr"}, {"  tip: a similar subcommand exists: 'report'"}},
      {{"check", "--exit-zeor"},
       {"  tip: a similar argument exists: '--exit-zero'", "Usage: vorlix check [OPTIONS] [INPUT]"}},
      {{"report", "--output.jsn.path", "x"}, {"  tip: a similar argument exists: '--output.json.path'"}},
      // A word of an option's name, written alone.
      {{"check", "--format", "sarif"},
       {"  tip: a similar argument exists: '--output-format'", "Usage: vorlix check [OPTIONS] [INPUT]"}},
      {{"check", "--dirty-files=0"}, {"  tip: a similar argument exists: '--git.dirty-files'"}},
      {{"report", "--codequality"},
       {"  tip: similar arguments exist: '--output.codequality', '--output.codequality.path'"}},
      {{"docs", "--confg", "x"}, {"Usage: vorlix docs [OPTIONS] [LANGUAGE] [SUBJECT]"}},
      {{"--top", "3", "check"}, {"  tip: '--top' is an option of 'check' or 'report': write it after the subcommand name"}},
      {{"check", "--output.mode", "Verbose"},
       {"  [possible values: quiet, summary, verbose]", "  tip: a similar value exists: 'verbose'",
        "Usage: vorlix check [OPTIONS] [INPUT]", "For more information, try '--help'."}},
      {{"check", "-1"}, {"  tip: to pass '-1' as a value, use '-- -1'"}},
      {{"--output.mode", "quiet"}, {"  [subcommands: check, report, docs, help]"}},
  };
  for (const auto& c : cases) {
    ParseResult result = parse_args(c.args);
    ASSERT_TRUE(std::holds_alternative<ParseExit>(result)) << joined(c.args);
    const std::string& err = std::get<ParseExit>(result).err;
    std::size_t at = 0;
    for (const std::string& line : c.lines) {
      const std::size_t found = err.find("\n" + line + "\n", at);
      ASSERT_NE(found, std::string::npos) << joined(c.args) << ": no line \"" << line << "\" in order in\n" << err;
      at = found + 1;
    }
  }
}

// An option of the other command says whose it is and, where this command
// can set the same value, how; no similar option of this one is offered.
TEST(CommandLine, OptionsOfAnotherCommandSayWhoseTheyAre) {
  const struct {
    Args args;
    std::string tip;  // the one tip line
  } cases[] = {
      {{"report", "--threshold", "file.sloc=800"},
       "tip: '--threshold' is an option of 'check'; for 'report', "
       "'--config plugins.base.rules.thresholds.file.sloc=800' sets it"},
      {{"report", ".", "--threshold=file.hk=5M"},
       "tip: '--threshold' is an option of 'check'; for 'report', '--config plugins.base.rules.thresholds.file.hk=5M' "
       "sets it"},
      {{"report", "--threshold"},
       "tip: '--threshold' is an option of 'check'; for 'report', "
       "'--config plugins.base.rules.thresholds.file.METRIC=N' sets it"},
      {{"report", "--threshold", "--top", "3"},
       "tip: '--threshold' is an option of 'check'; for 'report', "
       "'--config plugins.base.rules.thresholds.file.METRIC=N' sets it"},
      {{"report", "--cycle-rule", "chain=off"},
       "tip: '--cycle-rule' is an option of 'check'; for 'report', '--config plugins.base.rules.cycles.chain=off' "
       "sets it"},
      {{"report", "--threshold", "file.[2Jsloc=1"},
       "tip: '--threshold' is an option of 'check'; for 'report', "
       "'--config plugins.base.rules.thresholds.file.\\x1b[2Jsloc=1' sets it"},
      {{"report", "--exit-zero"}, "tip: '--exit-zero' is an option of 'check'"},
      {{"report", "--output-format", "json"}, "tip: '--output-format' is an option of 'check'"},
      {{"check", "--output.sarif"},
       "tip: '--output.sarif' is an option of 'report'; for 'check', '--output-format sarif' prints its findings as "
       "SARIF"},
      {{"check", "--output.codequality.path", "cq.json"},
       "tip: '--output.codequality.path' is an option of 'report'; for 'check', '--output-format codequality' prints "
       "its findings as Code Quality"},
      {{"check", "--output.json"}, "tip: '--output.json' is an option of 'report'"},
      {{"check", "--prompt", "SRP"}, "tip: '--prompt' is an option of 'report'"},
      {{"docs", "--plugins", "rust"}, "tip: '--plugins' is an option of 'check' or 'report'"},
      {{"docs", "--threshold", "file.sloc=1"}, "tip: '--threshold' is an option of 'check'"},
  };
  for (const auto& c : cases) {
    ParseResult result = parse_args(c.args);
    const auto* exit = std::get_if<ParseExit>(&result);
    ASSERT_NE(exit, nullptr) << joined(c.args);
    EXPECT_EQ(exit->status, 2) << joined(c.args);
    std::vector<std::string> tips;
    std::istringstream lines(exit->err);
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("  tip:")) tips.push_back(line.substr(2));
    }
    EXPECT_EQ(tips, std::vector<std::string>{c.tip}) << exit->err;
  }
}

TEST(CommandLine, NoSuggestionForUnrelatedNames) {
  ParseResult result = parse_args(Args{"check", "--zzz"});
  EXPECT_EQ(std::get<ParseExit>(result).err.find("tip:"), std::string::npos);
  result = parse_args(Args{"xyzzy"});
  EXPECT_EQ(std::get<ParseExit>(result).err.find("tip:"), std::string::npos);
}

TEST(CommandLine, HelpAndVersionGoToStandardOutputWithStatusZero) {
  const struct {
    Args args;
    std::string usage;  // the usage line of the page printed
  } cases[] = {
      {{"--help"}, "Usage: vorlix [OPTIONS] <COMMAND>"},
      {{"-h"}, "Usage: vorlix [OPTIONS] <COMMAND>"},
      {{"help"}, "Usage: vorlix [OPTIONS] <COMMAND>"},
      {{"--output.mode", "quiet", "--help"}, "Usage: vorlix [OPTIONS] <COMMAND>"},
      {{"check", "--help"}, "Usage: vorlix check [OPTIONS] [INPUT]"},
      {{"check", "--top", "3", "-h"}, "Usage: vorlix check [OPTIONS] [INPUT]"},
      {{"help", "report"}, "Usage: vorlix report [OPTIONS] [INPUT]"},
      {{"docs", "-h"}, "Usage: vorlix docs [OPTIONS] [LANGUAGE] [SUBJECT]"},
      {{"help", "help"}, "Usage: vorlix help [COMMAND]..."},
      {{"--version"}, ""},
      {{"-V"}, ""},
      {{"--output.mode=quiet", "-V"}, ""},
  };
  for (const auto& c : cases) {
    ParseResult result = parse_args(c.args);
    const auto* exit = std::get_if<ParseExit>(&result);
    ASSERT_NE(exit, nullptr) << joined(c.args);
    EXPECT_EQ(exit->status, 0) << joined(c.args);
    EXPECT_EQ(exit->err, "") << joined(c.args);
    if (c.usage.empty())
      EXPECT_EQ(exit->out, "vorlix 5.0.4\n") << joined(c.args);
    else
      EXPECT_NE(exit->out.find("\n" + c.usage + "\n"), std::string::npos) << joined(c.args) << "\n" << exit->out;
  }
}

TEST(CommandLine, NoArgumentsPrintsTheRootHelpAsAnError) {
  ParseResult result = parse_args(Args{});
  const auto& exit = std::get<ParseExit>(result);
  EXPECT_EQ(exit.status, 2);
  EXPECT_EQ(exit.out, "");
  EXPECT_EQ(exit.err, std::get<ParseExit>(parse_args(Args{"--help"})).out);
}

// Every option of a command appears on its help page, in declaration order,
// with its value name, and every line fits in 100 columns.
TEST(CommandLine, HelpPagesListEveryOptionInOrder) {
  const CommandSpec root = build_cli();
  for (const CommandSpec& sub : root.subcommands) {
    const std::string page = render_help({&root, &sub}, false);
    std::size_t at = 0;
    for (const ArgSpec& arg : sub.args) {
      std::string heading = arg.positional() ? "  " + display_name(arg) + "\n"
                                             : "      " + display_name(arg) + "\n";
      const std::size_t found = page.find("\n" + heading, at);
      ASSERT_NE(found, std::string::npos) << sub.name << ": " << heading;
      at = found;
    }
    EXPECT_NE(page.find("\n      --output.mode <quiet|summary|verbose>\n"), std::string::npos) << sub.name;
    for (std::size_t from = 0; from < page.size();) {
      std::size_t end = page.find('\n', from);
      std::string line = page.substr(from, end - from);
      std::size_t columns = 0;
      for (unsigned char ch : line) columns += (ch & 0xC0) != 0x80;
      EXPECT_LE(columns, 100u) << sub.name << ": " << line;
      from = end + 1;
    }
  }
}

TEST(CommandLine, ColourOnlyWhenAsked) {
  const Args args{"chek"};
  const std::string plain = std::get<ParseExit>(parse_args(args, {false, false})).err;
  const std::string coloured = std::get<ParseExit>(parse_args(args, {false, true})).err;
  EXPECT_EQ(plain.find('\x1b'), std::string::npos);
  EXPECT_NE(coloured.find("\x1b[1m\x1b[31merror:\x1b[0m"), std::string::npos) << coloured;
  EXPECT_EQ(std::get<ParseExit>(parse_args(Args{"--help"}, {false, true})).out.find('\x1b'), std::string::npos);
  EXPECT_NE(std::get<ParseExit>(parse_args(Args{"--help"}, {true, false})).out.find('\x1b'), std::string::npos);
}

// Option ids name record fields; the same id twice in one command would
// make two options fill one field.
TEST(Grammar, IdsAndNamesAreUniquePerCommand) {
  const CommandSpec root = build_cli();
  for (const CommandSpec& sub : root.subcommands) {
    std::set<std::string_view> ids, names;
    for (const ArgSpec& arg : sub.args) {
      EXPECT_TRUE(ids.insert(arg.id).second) << sub.name << " " << arg.id;
      if (arg.positional()) continue;
      EXPECT_TRUE(names.insert(arg.long_name).second) << sub.name << " " << arg.long_name;
      EXPECT_EQ(root.find_option(arg.long_name), nullptr) << sub.name << " " << arg.long_name;
    }
  }
}

// A never-absent field without a value is a reading error naming the field.
TEST(Grammar, ReadingAMissingRequiredFieldIsAUsageError) {
  const CommandSpec root = build_cli();
  const Args args{"check"};
  MatchOutcome outcome = match_args(root, args);
  Matches matches = std::get<Matches>(std::move(outcome));
  ASSERT_TRUE(std::holds_alternative<Cli>(read_cli(matches)));
  for (const char* field : {"output_format", "input", "exit_zero"}) {
    Matches broken = matches;
    broken.sub->values.erase(field);
    auto read = read_cli(broken);
    ASSERT_TRUE(std::holds_alternative<UsageError>(read)) << field;
    EXPECT_EQ(std::get<UsageError>(read).message,
              std::string("the following required argument was not provided: ") + field);
  }
  Matches no_mode = matches;
  no_mode.root.values.erase("output_mode");
  EXPECT_EQ(std::get<UsageError>(read_cli(no_mode)).message,
            "the following required argument was not provided: output_mode");
}

}  // namespace
}  // namespace cli
