#include "cli/pipeline/git_facts.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "cli/pipeline/step.hpp"
#include "platform/text/escape.hpp"
#include "platform/text/utf8.hpp"
#include "plugin-api/log.hpp"

namespace cli::pipeline {

namespace {

constexpr std::array<std::string_view, 3> kBranch = {"rev-parse", "--abbrev-ref", "HEAD"};
constexpr std::array<std::string_view, 3> kCommit = {"rev-parse", "--short=12", "HEAD"};
constexpr std::array<std::string_view, 2> kStatus = {"status", "--porcelain"};
constexpr std::array<std::string_view, 1> kStatusHidden = {"--ignore-submodules=all"};
constexpr std::array<std::string_view, 3> kOrigin = {"config", "--get", "remote.origin.url"};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// Runs git with the arguments; the step label names them all, and `hidden`
// follows them unnamed. Past `time_limit` git is killed and the command
// counts as failed. Nothing the analysed checkout names may run: its
// configuration may name a file-system monitor, which `git status` would
// start, and hooks (in .git/hooks or under `core.hooksPath`), which an index
// write would run; the monitor and hooks are switched off, and optional locks
// too, so that `git status` does not write the index at all. `env` adds to
// the child's environment.
error::Result<process::Output> git(const std::filesystem::path& dir, std::chrono::milliseconds time_limit,
                                   std::span<const std::string_view> args, process::Command::Env env = {},
                                   std::span<const std::string_view> hidden = {}) {
  process::Command command{"git", {"-c", "core.fsmonitor=false", "-c", "core.hooksPath=/dev/null"}, dir,
                           std::move(env), time_limit};
  command.env.emplace_back("GIT_OPTIONAL_LOCKS", "0");
  std::string label = "git";
  for (std::string_view arg : args) {
    command.args.emplace_back(arg);
    label += ' ';
    label += arg;
  }
  for (std::string_view arg : hidden) command.args.emplace_back(arg);
  return run_step(label, command);
}

constexpr std::array<std::string_view, 6> kFilterKeys = {
    "config", "--show-scope", "--includes", "-z", "--name-only", "--get-regexp"};

// The content filters the checkout's own configuration defines
// (`filter.<driver>.clean` or `.process` in its local or worktree files,
// included files too). `git status` runs a filter's command when it has to
// compare a file whose time stamps changed. Filters of the user's and the
// system's configuration are the user's own and stay.
std::vector<std::string> checkout_filter_drivers(const std::filesystem::path& dir,
                                                 std::chrono::milliseconds time_limit) {
  std::array<std::string_view, kFilterKeys.size() + 1> args{};
  std::copy(kFilterKeys.begin(), kFilterKeys.end(), args.begin());
  args.back() = "^filter\\.";
  auto listed = git(dir, time_limit, args);
  std::vector<std::string> drivers;
  if (!listed.ok() || !listed->status.success()) return drivers;
  // "scope NUL name NUL" per entry.
  std::string_view rest = listed->out;
  while (!rest.empty()) {
    const size_t scope_end = rest.find('\0');
    if (scope_end == std::string_view::npos) break;
    const std::string_view scope = rest.substr(0, scope_end);
    rest.remove_prefix(scope_end + 1);
    const size_t name_end = rest.find('\0');
    const std::string_view name = rest.substr(0, name_end);
    rest.remove_prefix(name_end == std::string_view::npos ? rest.size() : name_end + 1);
    if (scope != "local" && scope != "worktree") continue;
    constexpr std::string_view kSection = "filter.";
    const size_t key_dot = name.rfind('.');
    if (!name.starts_with(kSection) || key_dot == std::string_view::npos || key_dot <= kSection.size()) continue;
    std::string driver(name.substr(kSection.size(), key_dot - kSection.size()));
    if (std::find(drivers.begin(), drivers.end(), driver) == drivers.end()) drivers.push_back(std::move(driver));
  }
  return drivers;
}

// Environment entries that empty the clean and process commands of each
// driver (an empty command filters nothing) and mark the driver optional (a
// required driver without a command makes `git status` fail), after the
// configuration entries the caller's environment already passes to git.
process::Command::Env without_filters(const std::vector<std::string>& drivers) {
  process::Command::Env env;
  if (drivers.empty()) return env;
  std::size_t count = 0;
  if (const char* inherited = std::getenv("GIT_CONFIG_COUNT")) {
    const std::string_view text = inherited;
    std::from_chars(text.data(), text.data() + text.size(), count);
  }
  for (const std::string& driver : drivers) {
    for (const auto& [key, value] : {std::pair<std::string_view, std::string_view>{".clean", ""},
                                     {".process", ""},
                                     {".required", "false"}}) {
      env.emplace_back("GIT_CONFIG_KEY_" + std::to_string(count), "filter." + driver + std::string(key));
      env.emplace_back("GIT_CONFIG_VALUE_" + std::to_string(count), std::string(value));
      ++count;
    }
  }
  env.emplace_back("GIT_CONFIG_COUNT", std::to_string(count));
  return env;
}

// The first line of a failed child's standard error, or its exit status.
std::string failure_of(const error::Result<process::Output>& run) {
  if (!run.ok()) return run.error().message();
  std::string_view err = trim(run->err);
  err = trim(err.substr(0, err.find('\n')));
  return err.empty() ? run->status.describe() : text::escape_controls(text::repair_utf8(err));
}

// The changed files of the checkout. Submodules are not looked into (each
// has its own configuration, which could name filters of its own), so a
// submodule whose checkout changed does not count. A status that cannot be
// had counts 0, with one warning.
std::uint32_t count_changed_files(const std::filesystem::path& dir, std::chrono::milliseconds time_limit) {
  auto status = git(dir, time_limit, kStatus, without_filters(checkout_filter_drivers(dir, time_limit)),
                    kStatusHidden);
  if (!status.ok() || !status->status.success()) {
    api::log_info("⚠ git status failed, counting 0 changed files: " + failure_of(status));
    return 0;
  }
  const std::string text = text::repair_utf8(status->out);
  std::uint32_t count = 0;
  std::string_view rest = text;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    if (!trim(rest.substr(0, end)).empty()) ++count;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return count;
}

}  // namespace

std::optional<std::string> stored_origin(const std::optional<std::string>& origin) {
  if (!origin || origin->empty()) return std::nullopt;
  return strip_url_credentials(*origin);
}

std::optional<std::string> run_git(const std::filesystem::path& dir, std::span<const std::string_view> args,
                                   std::chrono::milliseconds time_limit) {
  auto result = git(dir, time_limit, args);
  if (!result.ok() || !result->status.success()) return std::nullopt;
  return std::string(trim(text::repair_utf8(result->out)));
}

std::optional<graph::GitInfo> collect_git_info(const std::filesystem::path& dir, const GitOverrides& overrides,
                                              std::chrono::milliseconds time_limit) {
  if (overrides.branch && overrides.commit && overrides.dirty_files) {
    return graph::GitInfo{*overrides.branch, *overrides.commit, *overrides.dirty_files,
                          stored_origin(overrides.origin)};
  }
  std::optional<std::string> branch = overrides.branch ? overrides.branch : run_git(dir, kBranch, time_limit);
  if (!branch) return std::nullopt;
  std::optional<std::string> commit = overrides.commit ? overrides.commit : run_git(dir, kCommit, time_limit);
  if (!commit) return std::nullopt;
  const std::uint32_t dirty = overrides.dirty_files ? *overrides.dirty_files : count_changed_files(dir, time_limit);
  std::optional<std::string> origin =
      stored_origin(overrides.origin ? overrides.origin : run_git(dir, kOrigin, time_limit));
  return graph::GitInfo{std::move(*branch), std::move(*commit), dirty, std::move(origin)};
}

}  // namespace cli::pipeline
