// The git facts of an analysed tree: branch, abbreviated commit, number of
// changed files and the origin URL, from `git` run in the tree (each run a
// timed step), or from the `--git.*` overrides of the command line.
//
// Git runs with nothing of the analysed checkout's own making: no hooks, no
// file-system monitor, no content filter its configuration names, no
// optional locks (so `git status` never writes the index), and without
// descending into submodules; a submodule whose checkout changed does not
// count as a changed file. Each git command may run for a minute
// (`kGitTimeLimit`): past it git is killed, and the command has failed. A
// `git status` that fails counts 0 changed files and logs one warning
// naming the failure ("timed out after 60 s" for one that took too long).
//
// An origin written as a URL loses its credentials before it is stored:
// "https://user:token@host/repo.git" is kept as "https://host/repo.git",
// also when it comes from `--git.origin`. The scp-like form
// "git@host:path" has no credentials and stays as it is.
#pragma once

#include <chrono>
#include <span>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "cli/url_credentials.hpp"
#include "graph/run_facts.hpp"

namespace cli::pipeline {

struct GitOverrides {
  std::optional<std::string> branch = {};
  std::optional<std::string> commit = {};
  std::optional<std::uint32_t> dirty_files = {};
  std::optional<std::string> origin = {};
};

// How long one git command may run.
inline constexpr std::chrono::milliseconds kGitTimeLimit = std::chrono::seconds(60);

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

// The origin as a snapshot stores it: without credentials
// (strip_url_credentials); an empty text is no origin.
std::optional<std::string> stored_origin(const std::optional<std::string>& origin);

}  // namespace cli::pipeline
