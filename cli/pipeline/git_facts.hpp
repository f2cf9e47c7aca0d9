// The git facts of an analysed tree: branch, abbreviated commit, number of
// changed files and the origin URL, from `git` run in the tree (each run a
// timed step), or from the `--git.*` overrides of the command line.
//
// Git runs with nothing of the analysed checkout's own making: no hooks, no
// file-system monitor, no content filter its configuration names, no
// optional locks (so `git status` never writes the index), and without
// descending into submodules; a submodule whose checkout changed does not
// count as a changed file. Git fetches nothing and runs no transport, so a
// configuration that declares a promisor remote cannot make a missing
// object run the command it names; and a folder that only looks like a
// repository without a work tree (HEAD, objects/, refs/ committed as plain
// files) is refused by git, and so is a checkout owned by another user: no
// facts, with one warning that gives git's reason. So is a repository git
// takes up but cannot use (platform/git/discovery.hpp: a `.git` file that
// names a repository that is not there, a configuration git cannot read or
// parse, a HEAD it cannot make sense of). One without a commit yet on the branch
// HEAD names says so, and a HEAD that names no valid branch (another kind
// of ref, a name git refuses) is told apart from it. A folder outside every
// repository has no facts without a word, and no count of changed files
// either when branch and commit are given on the command line. Git runs in
// the C locale, so that what it says is what is matched and shown.
//
// The changed files are those of the work tree that holds the analysed
// folder, found as git finds it (a `.git` folder git does not take for a
// repository, such as a stray one holding only HEAD, is passed over): a
// configuration that moves git's work tree elsewhere (`core.worktree`)
// gets no status, and counts 0 changed files with one warning; so does a
// configuration that names more than kMaxCheckoutFilters filter drivers.
// Each git command may run for a minute (`kGitTimeLimit`), and the
// changed-file count, with all it takes, also: past it git is killed, and
// the command has failed (a file of the repository that never ends, such as
// a named pipe, makes it so). A branch, commit or origin command that runs
// out of time leaves its fact out with one warning naming the command; a
// count that cannot be had counts 0 changed files with one warning naming
// the step that failed or ran out of time ("git status failed, …: timed out
// after 60 s", "git status skipped, …: listing the checkout's filter drivers
// timed out after 60 s").
//
// The facts also say where the analysed folder stands in its checkout
// (GitInfo::prefix): its path below the top of the work tree the walk reads
// (cli/check/checkout_prefix.hpp), found from the folders themselves, with
// no git command, so also where the other facts come from the command line.
//
// An origin written as a URL loses its credentials before it is stored:
// "https://user:token@host/repo.git" is kept as "https://host/repo.git",
// also when it comes from `--git.origin`. The scp-like form
// "git@host:path" has no credentials and stays as it is.
#pragma once

#include <chrono>
#include <span>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "cli/url_credentials.hpp"
#include "platform/error/error.hpp"
#include "graph/run_facts.hpp"

namespace cli::pipeline {

struct GitOverrides {
  std::optional<std::string> branch = {};
  std::optional<std::string> commit = {};
  std::optional<std::uint32_t> dirty_files = {};
  std::optional<std::string> origin = {};
};

// How long one git command may run; the changed-file count, from finding
// the work tree to the end of the status, gets the same time in all.
inline constexpr std::chrono::milliseconds kGitTimeLimit = std::chrono::seconds(60);

// The most filter drivers of the checkout's own configuration that the
// status neutralises, one by one; with more, no status runs. A checkout
// uses a few (LFS, an encryption tool); thousands only cost time.
inline constexpr std::size_t kMaxCheckoutFilters = 100;

// Branch and commit from the overrides or from git; no facts when either
// cannot be had. With branch, commit and count all overridden no git
// command runs. `time_limit` bounds each git command (tests shorten it).
std::optional<graph::GitInfo> collect_git_info(const std::filesystem::path& dir, const GitOverrides& overrides,
                                              std::chrono::milliseconds time_limit = kGitTimeLimit);

// `git <args>` in `dir`: its standard output, repaired as UTF-8 and trimmed,
// or nothing when git cannot start, ends unsuccessfully or runs past
// `time_limit`.
std::optional<std::string> run_git(const std::filesystem::path& dir, std::span<const std::string_view> args,
                                   std::chrono::milliseconds time_limit = kGitTimeLimit);

// `git <args>` in `dir`, with the guards and the time limit of the other
// commands, as a timed step: its standard output as it is (no repair, no
// trim), or an error that gives why it failed (the first line git wrote on
// its standard error, how it ended, "timed out after 60 s", or why it did
// not start). `unnamed` follows `args` unnamed in the step line (a path
// of the tree, which may hold anything).
error::Result<std::string> git_output(const std::filesystem::path& dir, std::span<const std::string_view> args,
                                      std::chrono::milliseconds time_limit = kGitTimeLimit,
                                      std::span<const std::string_view> unnamed = {});

// `info` with the analysed folder's place in its checkout as a snapshot
// stores it: checkout_prefix, its bytes that are no UTF-8 repaired, as
// every path of the snapshot is, and then also kept as they are in
// `prefix_bytes` (check::prefix_record).
graph::GitInfo with_place(graph::GitInfo info, const std::filesystem::path& dir);

// The origin as a snapshot stores it: without credentials
// (strip_url_credentials); an empty text is no origin.
std::optional<std::string> stored_origin(const std::optional<std::string>& origin);

}  // namespace cli::pipeline
