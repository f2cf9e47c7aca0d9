#include "cli/pipeline/git_facts.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "cli/check/checkout_prefix.hpp"
#include "cli/pipeline/step.hpp"
#include "platform/file/resolve.hpp"
#include "platform/git/discovery.hpp"
#include "platform/git/dot_git.hpp"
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
constexpr std::array<std::string_view, 2> kTopLevel = {"rev-parse", "--show-toplevel"};
constexpr std::array<std::string_view, 2> kGitDir = {"rev-parse", "--absolute-git-dir"};

// Configuration given to every git command (see `git`).
constexpr std::array<std::string_view, 10> kGuards = {
    "core.fsmonitor=false",       "core.hooksPath=/dev/null",   "safe.bareRepository=explicit",
    "protocol.allow=never",       "protocol.file.allow=never",  "protocol.git.allow=never",
    "protocol.ssh.allow=never",   "protocol.http.allow=never",  "protocol.https.allow=never",
    "protocol.ext.allow=never"};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// "git" followed by the arguments, as a step line and a warning name the
// command.
std::string label_of(std::span<const std::string_view> args) {
  std::string label = "git";
  for (std::string_view arg : args) {
    label += ' ';
    label += arg;
  }
  return label;
}

// One git command as it went: its result, and whether it was killed at its
// time limit.
struct GitRun {
  error::Result<process::Output> result;
  bool timed_out = false;

  bool succeeded() const { return result.ok() && result->status.success(); }
};

// Runs git with the arguments; the step label names them all, and `hidden`
// follows them unnamed. Past `time_limit` git is killed and the command
// counts as failed. Nothing the analysed checkout names may run: its
// configuration may name a file-system monitor, which `git status` would
// start, and hooks (in .git/hooks or under `core.hooksPath`), which an index
// write would run; the monitor and hooks are switched off, and optional locks
// too, so that `git status` does not write the index at all.
//
// Nor may git reach out of the machine, or run a transport: a configuration
// that declares a promisor remote makes git fetch an object it lacks (the
// commit HEAD names, say) from that remote, through the command the same
// configuration names (`core.sshCommand`, a remote helper, a credential
// helper). Lazy fetching is off, and every transport is refused three ways
// over: by the environment, which outranks any configuration, and by the
// configuration given here, for every protocol at once and for each known
// one by name (a checkout's `protocol.<name>.allow` would outrank the
// first). A folder that merely looks like a repository without a work tree
// (HEAD, objects/, refs/ committed as plain files) is not taken for one:
// git then refuses it instead of reading its configuration. Git speaks the
// C locale, whatever the caller's, so that its refusals read as they are
// matched. `env` adds to the child's environment.
GitRun git(const std::filesystem::path& dir, std::chrono::milliseconds time_limit,
           std::span<const std::string_view> args, process::Command::Env env = {},
           std::span<const std::string_view> hidden = {}) {
  process::Command command{"git", {}, dir, std::move(env), time_limit};
  command.args.reserve(kGuards.size() * 2 + args.size() + hidden.size());
  for (std::string_view guard : kGuards) {
    command.args.emplace_back("-c");
    command.args.emplace_back(guard);
  }
  command.env.emplace_back("GIT_OPTIONAL_LOCKS", "0");
  command.env.emplace_back("GIT_NO_LAZY_FETCH", "1");
  // A list of allowed protocols that names none.
  command.env.emplace_back("GIT_ALLOW_PROTOCOL", "");
  command.env.emplace_back("LC_ALL", "C");
  command.env.emplace_back("LANGUAGE", std::nullopt);
  command.args.insert(command.args.end(), args.begin(), args.end());
  command.args.insert(command.args.end(), hidden.begin(), hidden.end());
  const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  GitRun run{run_step(label_of(args), command)};
  run.timed_out = !run.result.ok() && std::chrono::steady_clock::now() - start >= time_limit;
  return run;
}

constexpr std::array<std::string_view, 6> kFilterKeys = {
    "config", "--show-scope", "--includes", "-z", "--name-only", "--get-regexp"};

// The time left before `deadline`, in whole milliseconds (rounded up); zero
// or less once it has passed.
std::chrono::milliseconds time_left(std::chrono::steady_clock::time_point deadline) {
  return std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
}

// The content filters the checkout's own configuration defines
// (`filter.<driver>.clean` or `.process` in its local or worktree files,
// included files too), in the order first named; `too_many` when there are
// more than kMaxCheckoutFilters, and then the list stops there. `git
// status` runs a filter's command when it has to compare a file whose time
// stamps changed. Filters of the user's and the system's configuration are
// the user's own and stay. A listing that fails (git exits 1 when nothing
// matches, which is no failure) leaves the drivers unknown: `run` tells.
struct CheckoutFilters {
  std::vector<std::string> drivers;
  bool too_many = false;
  GitRun run;

  bool listed() const {
    return run.result.ok() && (run.result->status.success() || run.result->status == process::ExitStatus{false, 1});
  }
};

CheckoutFilters checkout_filters(const std::filesystem::path& dir, std::chrono::milliseconds time_limit) {
  std::array<std::string_view, kFilterKeys.size() + 1> args{};
  std::copy(kFilterKeys.begin(), kFilterKeys.end(), args.begin());
  args.back() = "^filter\\.";
  CheckoutFilters found{{}, false, git(dir, time_limit, args)};
  if (!found.run.succeeded()) return found;
  std::unordered_set<std::string_view> seen;
  // "scope NUL name NUL" per entry.
  std::string_view rest = found.run.result->out;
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
    const std::string_view driver = name.substr(kSection.size(), key_dot - kSection.size());
    if (!seen.insert(driver).second) continue;
    if (found.drivers.size() == kMaxCheckoutFilters) {
      found.too_many = true;
      break;
    }
    found.drivers.emplace_back(driver);
  }
  return found;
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
  env.reserve(drivers.size() * 6 + 1);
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

// Whether git refused to work in the folder at all: one that only looks
// like a repository without a work tree (`safe.bareRepository`), or a
// repository owned by another user (`safe.directory`). Git's message names
// the setting that would let it in.
bool refused(const GitRun& run) {
  if (!run.result.ok()) return false;
  const std::string& err = run.result->err;
  return err.find("safe.bareRepository") != std::string::npos || err.find("safe.directory") != std::string::npos;
}

// A path git printed on a line of its own, without that line's end.
std::filesystem::path printed_path(const process::Output& printed) {
  std::string_view text = printed.out;
  if (text.ends_with('\n')) text.remove_suffix(1);
  return std::filesystem::path(text);
}

// Why `git status` would walk another folder than the work tree that holds
// `dir`, or nothing when it would not. A checkout's configuration can move
// its work tree anywhere (`core.worktree`): beside the tree, above it, to
// "/" or "/etc"; the status would then walk that folder and count what it
// holds. Git's work tree (`top_level`) and the repository it found
// (`git_dir`) must be the work tree git works in for `dir` as
// gitio::work_tree_of finds it (a `.git` git passes over, such as a stray
// folder holding only HEAD, is passed over there too) and the git folder of
// its `.git`. Only where the caller's own environment names the repository
// or the work tree (GIT_DIR, GIT_WORK_TREE, and then `git_dir` is not
// asked) is it enough that the work tree holds `dir`.
std::optional<std::string> foreign_work_tree(const std::filesystem::path& dir, const process::Output& top_level,
                                             const std::optional<process::Output>& git_dir) {
  const std::filesystem::path printed = printed_path(top_level);
  std::error_code ec;
  const std::filesystem::path top = std::filesystem::canonical(printed, ec);
  const std::filesystem::path inner = std::filesystem::weakly_canonical(dir, ec);
  bool fits = fileio::is_within(inner, top);
  if (fits && git_dir) {
    const std::optional<gitio::WorkTree> work_tree = gitio::work_tree_of(inner);
    const std::filesystem::path repository = std::filesystem::canonical(printed_path(*git_dir), ec);
    fits = work_tree && work_tree->top == top && !ec && gitio::git_folder(work_tree->dot_git) == repository;
  }
  if (fits) return std::nullopt;
  return "git's work tree " + text::escape_controls(text::repair_utf8(printed.native())) +
         " is not the checkout that holds the analysed folder";
}

// The repository git was asked to use and could not: the one the caller's
// GIT_DIR names, else the one git takes up for `dir`; nothing for a folder
// outside every repository.
std::optional<std::filesystem::path> unusable_repository(const std::filesystem::path& dir) {
  if (const char* named = std::getenv("GIT_DIR")) return std::filesystem::path(named);
  std::optional<gitio::Repository> found = gitio::find_repository(dir);
  if (!found) return std::nullopt;
  return std::move(found->path);
}

// Whether git failed only because `dir` lies outside every repository: it
// ran, did not refuse the folder, and no repository is there to be used.
bool outside_every_repository(const std::filesystem::path& dir, const GitRun& run) {
  return run.result.ok() && !run.timed_out && !refused(run) && !unusable_repository(dir);
}

// The changed files of the checkout. Submodules are not looked into (each
// has its own configuration, which could name filters of its own), so a
// submodule whose checkout changed does not count. Everything the count
// takes (finding the work tree, listing the filters, neutralising them and
// the status itself) shares one time limit. A status that cannot be had,
// or that would walk another folder than the work tree that holds `dir`,
// counts 0, with one warning that names the step that failed or ran out of
// time.
std::uint32_t count_changed_files(const std::filesystem::path& dir, std::chrono::milliseconds time_limit) {
  const std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + time_limit;
  const auto skipped = [](const std::string& why) {
    api::log_info("⚠ git status skipped, counting 0 changed files: " + why);
    return std::uint32_t{0};
  };
  const std::string limit_text = process::time_limit_text(time_limit);
  // A step before the status that did not give its answer.
  const auto step_failed = [&](std::string_view step, const GitRun& run) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return skipped(std::string(step) + " timed out after " + limit_text);
    }
    return skipped(std::string(step) + " failed: " + failure_of(run.result));
  };
  const auto no_time_left = [&] { return skipped("the time limit of " + limit_text + " ran out before it started"); };

  constexpr std::string_view kFindingTheWorkTree = "finding git's work tree";
  const GitRun top_level = git(dir, time_limit, kTopLevel);
  // Outside every repository there is nothing to count, and nothing to
  // say: so it is when branch and commit come from git, and so it stays
  // when they are given on the command line.
  if (!top_level.succeeded() && outside_every_repository(dir, top_level)) return 0;
  if (!top_level.succeeded()) return step_failed(kFindingTheWorkTree, top_level);
  std::optional<process::Output> git_dir;
  if (std::getenv("GIT_DIR") == nullptr && std::getenv("GIT_WORK_TREE") == nullptr) {
    if (time_left(deadline).count() <= 0) return no_time_left();
    GitRun found = git(dir, time_left(deadline), kGitDir);
    if (!found.succeeded()) return step_failed(kFindingTheWorkTree, found);
    git_dir = std::move(*found.result);
  }
  if (const std::optional<std::string> why = foreign_work_tree(dir, *top_level.result, git_dir)) {
    return skipped(*why);
  }

  if (time_left(deadline).count() <= 0) return no_time_left();
  const CheckoutFilters filters = checkout_filters(dir, time_left(deadline));
  if (!filters.listed()) return step_failed("listing the checkout's filter drivers", filters.run);
  if (filters.too_many) {
    return skipped("the checkout's configuration names more than " + std::to_string(kMaxCheckoutFilters) +
                   " filter drivers");
  }
  process::Command::Env env = without_filters(filters.drivers);
  if (time_left(deadline).count() <= 0) return no_time_left();
  const GitRun status = git(dir, time_left(deadline), kStatus, std::move(env), kStatusHidden);
  if (!status.succeeded()) {
    api::log_info("⚠ git status failed, counting 0 changed files: " +
                  (std::chrono::steady_clock::now() >= deadline ? "timed out after " + limit_text
                                                                : failure_of(status.result)));
    return 0;
  }
  const std::string text = text::repair_utf8(status.result->out);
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

// What git printed on success, trimmed; nothing when it failed.
std::optional<std::string> answer_of(const GitRun& run) {
  if (!run.succeeded()) return std::nullopt;
  return std::string(trim(text::repair_utf8(run.result->out)));
}

// Whether git failed because HEAD names no commit: a repository without
// any commit, a branch that was never committed to, or a HEAD that names
// no valid branch at all (see `unresolved_head`).
bool head_unresolved(const GitRun& run) {
  return run.result.ok() && run.result->err.find("unknown revision") != std::string::npos;
}

constexpr std::array<std::string_view, 3> kSymbolicHead = {"symbolic-ref", "--quiet", "HEAD"};
constexpr std::array<std::string_view, 3> kFirstRef = {"for-each-ref", "--count=1", "--format=%(refname)"};

// Why HEAD names no commit, once git said so. A branch under refs/heads
// without a commit is the ordinary case: in a repository without any ref it
// is a new repository ("has no commit yet"); beside other refs it is a new
// orphan branch or one that was deleted, and is named. A HEAD that names
// another kind of ref, or that git cannot read as a ref at all (a name git
// refuses, such as one holding ".."), is a damaged HEAD and is told as one.
std::string unresolved_head(const std::filesystem::path& dir, const std::filesystem::path& repository,
                            std::chrono::milliseconds time_limit) {
  static constexpr std::string_view kHeads = "refs/heads/";
  const std::string shown = text::shown_path(repository);
  const GitRun symbolic = git(dir, time_limit, kSymbolicHead);
  if (symbolic.succeeded()) {
    const std::string ref(trim(text::repair_utf8(symbolic.result->out)));
    if (ref.starts_with(kHeads) && ref.size() > kHeads.size()) {
      const GitRun first = git(dir, time_limit, kFirstRef);
      if (first.succeeded() && trim(first.result->out).empty()) return "the repository " + shown + " has no commit yet";
      return "HEAD of the repository " + shown + " names the branch " +
             text::escape_controls(std::string_view(ref).substr(kHeads.size())) + ", which has no commit yet";
    }
    return "HEAD of the repository " + shown + " names " + text::escape_controls(ref) +
           ", which is no branch and names no commit";
  }
  return "HEAD of the repository " + shown + " names no valid branch or commit";
}

// `run_git` for branch or commit, which need a repository. Where git
// refuses the folder as one, runs out of its time limit (a file of the
// repository that never ends, as a named pipe does), or fails on the
// repository it takes up (a `.git` file naming a repository that is not
// there, a configuration it cannot read or parse, a HEAD it cannot make
// sense of, no commit yet), that is said in a warning; a folder outside
// every repository (a stray `.git` that git passes over included) is not.
std::optional<std::string> repository_fact(const std::filesystem::path& dir, std::span<const std::string_view> args,
                                           std::chrono::milliseconds time_limit) {
  const GitRun run = git(dir, time_limit, args);
  if (run.succeeded()) return answer_of(run);
  if (run.timed_out) {
    api::log_info("⚠ no git facts: " + label_of(args) + " timed out after " + process::time_limit_text(time_limit));
  } else if (refused(run)) {
    api::log_info("⚠ no git facts: git refuses the analysed folder: " + failure_of(run.result));
  } else if (!run.result.ok()) {
    // No git to ask.
  } else if (const std::optional<std::filesystem::path> repository = unusable_repository(dir)) {
    api::log_info(head_unresolved(run)
                      ? "⚠ no git facts: " + unresolved_head(dir, *repository, time_limit)
                      : "⚠ no git facts: git cannot use the repository " + text::shown_path(*repository) + ": " +
                            failure_of(run.result));
  }
  return std::nullopt;
}

// The origin from git; one that ran out of its time limit is left out
// with a warning, one that is not set without.
std::optional<std::string> origin_fact(const std::filesystem::path& dir, std::chrono::milliseconds time_limit) {
  const GitRun run = git(dir, time_limit, kOrigin);
  if (run.succeeded()) return answer_of(run);
  if (run.timed_out) {
    api::log_info("⚠ no git origin: " + label_of(kOrigin) + " timed out after " +
                  process::time_limit_text(time_limit));
  }
  return std::nullopt;
}

}  // namespace

graph::GitInfo with_place(graph::GitInfo info, const std::filesystem::path& dir) {
  std::string prefix = check::checkout_prefix(dir);
  if (text::is_valid_utf8(prefix)) {
    info.prefix = std::move(prefix);
  } else {
    info.prefix = text::repair_utf8(prefix);
    info.prefix_bytes = check::prefix_record(prefix);
  }
  return info;
}

std::optional<std::string> stored_origin(const std::optional<std::string>& origin) {
  if (!origin || origin->empty()) return std::nullopt;
  return strip_url_credentials(*origin);
}

std::optional<std::string> run_git(const std::filesystem::path& dir, std::span<const std::string_view> args,
                                   std::chrono::milliseconds time_limit) {
  return answer_of(git(dir, time_limit, args));
}

error::Result<std::string> git_output(const std::filesystem::path& dir, std::span<const std::string_view> args,
                                      std::chrono::milliseconds time_limit, std::span<const std::string_view> unnamed) {
  GitRun run = git(dir, time_limit, args, {}, unnamed);
  if (run.succeeded()) return std::move(run.result->out);
  if (run.timed_out) return error::Error("timed out after " + process::time_limit_text(time_limit));
  if (!run.result.ok()) return error::Error("cannot start git: " + run.result.error().message());
  return error::Error(failure_of(run.result));
}

std::optional<graph::GitInfo> collect_git_info(const std::filesystem::path& dir, const GitOverrides& overrides,
                                              std::chrono::milliseconds time_limit) {
  if (overrides.branch && overrides.commit && overrides.dirty_files) {
    return with_place(
        graph::GitInfo{*overrides.branch, *overrides.commit, *overrides.dirty_files, stored_origin(overrides.origin)},
        dir);
  }
  std::optional<std::string> branch = overrides.branch ? overrides.branch : repository_fact(dir, kBranch, time_limit);
  if (!branch) return std::nullopt;
  std::optional<std::string> commit = overrides.commit ? overrides.commit : repository_fact(dir, kCommit, time_limit);
  if (!commit) return std::nullopt;
  const std::uint32_t dirty = overrides.dirty_files ? *overrides.dirty_files : count_changed_files(dir, time_limit);
  std::optional<std::string> origin =
      stored_origin(overrides.origin ? overrides.origin : origin_fact(dir, time_limit));
  return with_place(graph::GitInfo{std::move(*branch), std::move(*commit), dirty, std::move(origin)}, dir);
}

}  // namespace cli::pipeline
