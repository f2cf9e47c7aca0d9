#include "cli/pipeline/git_facts.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/pipeline/step.hpp"
#include "platform/text/utf8.hpp"

namespace cli::pipeline {

namespace {

constexpr std::array<std::string_view, 3> kBranch = {"rev-parse", "--abbrev-ref", "HEAD"};
constexpr std::array<std::string_view, 3> kCommit = {"rev-parse", "--short=12", "HEAD"};
constexpr std::array<std::string_view, 2> kStatus = {"status", "--porcelain"};
constexpr std::array<std::string_view, 3> kOrigin = {"config", "--get", "remote.origin.url"};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// Runs git with the arguments; the step label names them all. The analysed
// checkout's own configuration may name a file-system monitor, a program
// that `git status` would start: it is switched off, so that reading the
// facts runs no program the repository names. `env` adds to the child's
// environment.
error::Result<process::Output> git(const std::filesystem::path& dir, std::span<const std::string_view> args,
                                   process::Command::Env env = {}) {
  process::Command command{"git", {"-c", "core.fsmonitor=false"}, dir, std::move(env)};
  std::string label = "git";
  for (std::string_view arg : args) {
    command.args.emplace_back(arg);
    label += ' ';
    label += arg;
  }
  return run_step(label, command);
}

constexpr std::array<std::string_view, 6> kFilterKeys = {
    "config", "--show-scope", "--includes", "-z", "--name-only", "--get-regexp"};

// The content filters the checkout's own configuration defines
// (`filter.<driver>.clean` or `.process` in its local or worktree files,
// included files too). `git status` runs a filter's command when it has to
// compare a file whose time stamps changed. Filters of the user's and the
// system's configuration are the user's own and stay.
std::vector<std::string> checkout_filter_drivers(const std::filesystem::path& dir) {
  std::array<std::string_view, kFilterKeys.size() + 1> args{};
  std::copy(kFilterKeys.begin(), kFilterKeys.end(), args.begin());
  args.back() = "^filter\\.";
  auto listed = git(dir, args);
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
// driver (an empty command filters nothing), after the configuration
// entries the caller's environment already passes to git.
process::Command::Env without_filters(const std::vector<std::string>& drivers) {
  process::Command::Env env;
  if (drivers.empty()) return env;
  std::size_t count = 0;
  if (const char* inherited = std::getenv("GIT_CONFIG_COUNT")) {
    const std::string_view text = inherited;
    std::from_chars(text.data(), text.data() + text.size(), count);
  }
  for (const std::string& driver : drivers) {
    for (std::string_view key : {".clean", ".process"}) {
      env.emplace_back("GIT_CONFIG_KEY_" + std::to_string(count), "filter." + driver + std::string(key));
      env.emplace_back("GIT_CONFIG_VALUE_" + std::to_string(count), "");
      ++count;
    }
  }
  env.emplace_back("GIT_CONFIG_COUNT", std::to_string(count));
  return env;
}

std::uint32_t count_changed_files(const std::filesystem::path& dir) {
  auto status = git(dir, kStatus, without_filters(checkout_filter_drivers(dir)));
  if (!status.ok() || !status->status.success()) return 0;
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

std::string strip_url_credentials(std::string_view url) {
  const size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos || scheme_end == 0) return std::string(url);
  for (char c : url.substr(0, scheme_end)) {
    const bool scheme_char = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                             c == '+' || c == '-' || c == '.';
    if (!scheme_char) return std::string(url);
  }
  const size_t authority = scheme_end + 3;
  const size_t authority_end = url.find_first_of("/?#", authority);
  const std::string_view host_part = url.substr(authority, authority_end - authority);
  const size_t at = host_part.rfind('@');
  if (at == std::string_view::npos) return std::string(url);
  std::string out(url.substr(0, authority));
  out += url.substr(authority + at + 1);
  return out;
}

std::optional<std::string> run_git(const std::filesystem::path& dir, std::span<const std::string_view> args) {
  auto result = git(dir, args);
  if (!result.ok() || !result->status.success()) return std::nullopt;
  return std::string(trim(text::repair_utf8(result->out)));
}

std::optional<graph::GitInfo> collect_git_info(const std::filesystem::path& dir, const GitOverrides& overrides) {
  if (overrides.branch && overrides.commit && overrides.dirty_files) {
    return graph::GitInfo{*overrides.branch, *overrides.commit, *overrides.dirty_files,
                          stored_origin(overrides.origin)};
  }
  std::optional<std::string> branch = overrides.branch ? overrides.branch : run_git(dir, kBranch);
  if (!branch) return std::nullopt;
  std::optional<std::string> commit = overrides.commit ? overrides.commit : run_git(dir, kCommit);
  if (!commit) return std::nullopt;
  const std::uint32_t dirty = overrides.dirty_files ? *overrides.dirty_files : count_changed_files(dir);
  std::optional<std::string> origin = stored_origin(overrides.origin ? overrides.origin : run_git(dir, kOrigin));
  return graph::GitInfo{std::move(*branch), std::move(*commit), dirty, std::move(origin)};
}

}  // namespace cli::pipeline
