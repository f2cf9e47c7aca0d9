// The built program run as a user runs it: exit status, standard output and
// standard error for argument vectors; and the closing line of a run.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/app.hpp"
#include "plugin-api/log.hpp"

namespace cli {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the binary in an empty directory with only PATH and `env` set; unless
// `may_write`, the run must leave the directory empty. Standard output goes
// to `stdout_path` when one is given (and is then not read back).
Outcome run_vorlix(const std::vector<std::string>& args, const std::vector<std::string>& env,
                   bool may_write = false, const char* stdout_path = nullptr) {
  const fs::path dir = fs::temp_directory_path() / ("vorlix-main-test-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path out_file = dir / ".out", err_file = dir / ".err";

  std::vector<std::string> argv_text{VORLIX_BINARY};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<std::string> env_text{"PATH=/usr/bin:/bin"};
  env_text.insert(env_text.end(), env.begin(), env.end());
  std::vector<char*> argv, envp;
  for (std::string& a : argv_text) argv.push_back(a.data());
  for (std::string& e : env_text) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open(stdout_path ? stdout_path : out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  Outcome o;
  o.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  o.out = slurp(out_file);
  o.err = slurp(err_file);
  fs::remove(out_file);
  fs::remove(err_file);
  if (!may_write) {
    EXPECT_TRUE(fs::is_empty(dir)) << "the run left files behind";
  }
  fs::remove_all(dir);
  return o;
}

// A log line: the time stamp, a blank, the message.
std::string log_line(const std::string& message_pattern) {
  return R"(\[\d\d:\d\d:\d\d\.\d\d\d\] )" + message_pattern + "\n";
}

TEST(Program, StatusAndStreamsPerCommandLine) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> env;
    int status;
    std::string out;  // regular expression for the whole of standard output
    std::string err;  // regular expression for the whole of standard error
  } cases[] = {
      {{"--version"}, {}, 0, "vorlix 5\\.0\\.4\n", ""},
      {{"-V"}, {}, 0, "vorlix 5\\.0\\.4\n", ""},
      {{}, {}, 2, "", "Pluggable multi-language structural analysis platform\n\nUsage: vorlix \\[OPTIONS\\] <COMMAND>\n[\\s\\S]*"},
      {{"--help"}, {}, 0, "Pluggable multi-language structural analysis platform\n\nUsage: vorlix [\\s\\S]*", ""},
      {{"help", "check"}, {}, 0, "Lint: [\\s\\S]*\nUsage: vorlix check \\[OPTIONS\\] \\[INPUT\\]\n[\\s\\S]*", ""},
      {{"check", "--top", "-1"}, {}, 2, "",
       "error: invalid value '-1' for '--top <TOP>': only the digits 0 to 9 are allowed\n\n"
       "Usage: vorlix check \\[OPTIONS\\] \\[INPUT\\]\n\nFor more information, try '--help'\\.\n"},
      {{"check", "--version"}, {}, 2, "", "error: unexpected argument '--version' found\n[\\s\\S]*"},
      {{"--output.mode", "verbose"}, {}, 2, "", "error: a subcommand is required but one was not provided\n[\\s\\S]*"},
      {{"report", "--index", "1"}, {}, 1, "",
       log_line("error: --index is not supported; use --top N instead \\(--top 1 = the single worst module\\)")},
      // check in a directory without any language: nothing to judge.
      {{"check"}, {}, 0, "✓ vorlix check: no violations in vorlix-main-test-\\d+ \\(no language analysed\\)\\.\n",
       log_line("notice: no supported language detected in [^\n]*") + "[\\s\\S]*" +
           log_line("✓ vorlix check — \\d+\\.\\d\\d\\ds")},
      {{"docs", "cobol"}, {}, 1, "",
       log_line("error: `cobol` is not a language — docs are per-language, so the language comes first:") +
           "  vorlix docs <lang> cobol\nAvailable languages: [^\n]* \\(or `base` for the language-agnostic docs\\)\\.\n"},
      // The error line is written whatever the verbosity.
      {{"--output.mode", "quiet", "report", "--top", "3"}, {}, 1, "",
       log_line("error: --focus/--focus-path/--severity/--top apply only with --output\\.scorecard \\(for a "
                "fix-prompt use --prompt <ID>\\)")},
      // At verbose level the start line carries the arguments as given,
      // unquoted, with the global option where it stood.
      {{"--output.mode", "verbose", "check", "my dir"}, {}, 1, "",
       log_line("▶ vorlix --output\\.mode verbose check my dir") +
           log_line("error: input not found: my dir: No such file or directory")},
      {{"report", "--output.mode=verbose", "--index=2"}, {}, 1, "",
       log_line("▶ vorlix report --output\\.mode=verbose --index=2") + log_line("error: --index is not supported; [^\n]*")},
      // docs never writes a start line.
      {{"docs", "--output.mode", "verbose"}, {}, 0, "plugins \\(languages\\):\n[\\s\\S]*",
       log_line("config: built-in defaults \\(no config file found\\)")},
      // Colour on a pipe only when forced.
      {{"chek"}, {"TERM=xterm"}, 2, "", "error: [^\x1b]*"},
      {{"chek"}, {"CLICOLOR_FORCE=1"}, 2, "", "\x1b\\[1m\x1b\\[31merror:\x1b\\[0m [\\s\\S]*"},
  };
  for (const auto& c : cases) {
    std::string what;
    for (const std::string& a : c.args) what += " " + a;
    const Outcome o = run_vorlix(c.args, c.env);
    EXPECT_EQ(o.status, c.status) << what << "\n" << o.err;
    EXPECT_TRUE(std::regex_match(o.out, std::regex(c.out))) << what << "\nstdout:\n" << o.out;
    EXPECT_TRUE(std::regex_match(o.err, std::regex(c.err))) << what << "\nstderr:\n" << o.err;
  }
}

// Machine output that cannot be written fails the run: a full disk under
// standard output is an error line and status 1, never a closing line.
TEST(Program, LostStandardOutputFailsTheRun) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  const Outcome o = run_vorlix({"check"}, {}, false, "/dev/full");
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_TRUE(std::regex_search(o.err, std::regex(log_line("error: writing to standard output failed(: No space left on device)?"))))
      << o.err;
  EXPECT_EQ(o.err.find("✓ vorlix check —"), std::string::npos) << o.err;

  for (const char* request : {"--version", "--help"}) {
    const Outcome lost = run_vorlix({request}, {}, false, "/dev/full");
    EXPECT_EQ(lost.status, 1) << request;
    EXPECT_EQ(lost.err, "error: writing to standard output failed: No space left on device\n") << request;
  }
}

// --export-full-config runs the configuration dump instead of the report.
TEST(Program, ExportFullConfigRunsInPlaceOfTheReport) {
  const Outcome o = run_vorlix({"report", "--export-full-config", "full.toml"}, {}, true);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err.find("the report command"), std::string::npos) << o.err;
  // The dump, like the report, ends with the closing line.
  EXPECT_TRUE(std::regex_search(o.err, std::regex(log_line("✓ vorlix report --export-full-config full\\.toml — \\d+\\.\\d\\d\\ds"))))
      << o.err;
}

TEST(Program, CommandTextJoinsTheArgumentsUnquoted) {
  EXPECT_EQ(command_text(std::vector<std::string>{"check", "a b", "--top=3"}), "vorlix check a b --top=3");
}

TEST(Program, ErrorLineJoinsTheContextChain) {
  error::Error e("No such file or directory (os error 2)");
  e.context("input not found: nowhere");
  EXPECT_EQ(error_line(e), "error: input not found: nowhere: No such file or directory (os error 2)");
}

TEST(Program, ClosingLineGivesSecondsToThreeDecimals) {
  api::set_verbosity(api::kSummary);
  const auto start = std::chrono::steady_clock::now() - std::chrono::milliseconds(1250);
  ::testing::internal::CaptureStderr();
  const std::uint64_t ms = print_finish_line(RunTimer{"vorlix check", start});
  const std::string line = ::testing::internal::GetCapturedStderr();
  EXPECT_GE(ms, 1250u);
  EXPECT_LT(ms, 60'000u);
  EXPECT_TRUE(std::regex_match(line, std::regex(log_line("✓ vorlix check — \\d+\\.\\d\\d\\ds")))) << line;

  api::set_verbosity(api::kQuiet);
  ::testing::internal::CaptureStderr();
  print_finish_line(RunTimer{"vorlix check", std::chrono::steady_clock::now()});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  api::set_verbosity(api::kSummary);
}

}  // namespace
}  // namespace cli
