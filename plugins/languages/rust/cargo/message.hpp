// What cargo said when it failed, as the cause of an error, with nothing of
// a file outside the analysed tree in it.
//
// cargo quotes the values of the manifests it reads, with quotes or
// without (`invalid type: string "…"`, `candidate versions found which
// didn't match: 1.0.0-…`, `available features: …`), also where it names no
// file but a package of the tree. A tree can make cargo read a file outside
// it (a path dependency on `../outside`, a link, the root of a workspace
// above it), whose values are no business of the tree's analysis, and no
// filter of values can tell all of them from cargo's own words. So what
// cargo said is relayed whole only when it is about the tree alone: what
// the tree holds cannot lead cargo outside it (the survey of survey.hpp
// tells, `withhold`), no manifest outside the tree can be the workspace's
// root, and every path cargo's words name (the file of a ` --> file:line:
// column` line, an absolute path in backticks, in quotes or in parentheses,
// or standing alone) leads inside the tree once its symbolic links are
// followed. Otherwise, and when they name no path at all (nothing places
// them), none of its words are shown: a notice says why, and the command
// that shows cargo's own message, run as vorlix runs it (from "/", without
// the wrappers of the environment: command.hpp), so that reading it runs
// nothing the tree chooses.
//
// The judgement is made for all cargo said at once, in time linear in its
// length: at most kMaxCargoPaths paths of kMaxCargoPathBytes bytes in all
// are followed, each shorter than a path the system takes; past that the
// message is not shown.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plugins/languages/rust/cargo/lock_owner.hpp"

namespace plugins::rust::cargo {

class CargoScope {
 public:
  // The analysed tree (made canonical here) and the manifest cargo is
  // given. When the manifest lies outside the tree, or cargo may take a
  // manifest outside it for the workspace's root (a `Cargo.toml` above the
  // tree that cargo reads when looking for one, or the root the manifest
  // names with `package.workspace`), every manifest's values may come from
  // outside: a member inherits its edition, its version, its dependencies
  // from the root.
  CargoScope(const std::filesystem::path& tree, const std::filesystem::path& manifest);

  // Shows none of cargo's words, for the reason given (the first one kept):
  // "the manifest …/Cargo.toml names ../o, which leads outside the analysed
  // tree, …".
  void withhold(std::string why);
  // The command the notice gives to read cargo's own message (a line of the
  // shell, process::shell_line); by default, command.hpp's command run by
  // "cargo" offline.
  void advise(std::string command_line) { advice_ = std::move(command_line); }
  const std::string& advice() const { return advice_; }
  // The places where cargo may only read the lock file (lock_owner.hpp):
  // its refusal to write one there is told from what the run sees
  // (locked_refusal.hpp), whatever else is withheld.
  void only_read(std::vector<ReadOnlyLock> places) { read_only_ = std::move(places); }
  const std::vector<ReadOnlyLock>& read_only() const { return read_only_; }

  // Whether `path` (absolute, or relative to "/", where cargo runs) leads
  // inside the tree with its links followed, whether or not anything is at
  // its end; a path whose links loop leads nowhere, so not inside.
  bool inside(std::string_view path) const;
  // The manifest outside the tree that may lend values to the workspace
  // (the one cargo is given, when it lies outside), or nothing.
  const std::optional<std::filesystem::path>& outside_root() const { return outside_root_; }
  // The manifest cargo is given, absolute.
  const std::filesystem::path& manifest() const { return manifest_; }
  // The compiler cargo is given (command.hpp): its path, or "rustc".
  const std::string& rustc() const { return rustc_; }
  // Why none of cargo's words are shown, whatever they name, or nothing.
  std::optional<std::string> withheld() const;

 private:
  std::filesystem::path tree_;
  std::filesystem::path manifest_;
  std::optional<std::filesystem::path> outside_root_;
  std::optional<std::string> withheld_;
  std::string advice_;
  std::string rustc_;
  std::vector<ReadOnlyLock> read_only_;
};

// The most paths a message is looked at for, and the most bytes they may
// hold in all; past them it is not shown.
inline constexpr std::size_t kMaxCargoPaths = 256;
inline constexpr std::size_t kMaxCargoPathBytes = 16 << 10;

// `cargo_said(err)`, whole when it is about the tree alone or tells that the
// compiler cargo was given could not start (rustc_start.hpp); where it is
// cargo's refusal to write a lock file the run may only read, why
// (locked_refusal.hpp); else the notice
// that shows none of it (see above): "cargo's message is not shown: it
// concerns /w/o/Cargo.toml, outside the analysed tree; to read it, run: (cd
// / && env -u RUSTC_WRAPPER -u RUSTC_WORKSPACE_WRAPPER
// CARGO_CACHE_RUSTC_INFO=0 RUSTC=/usr/bin/rustc cargo metadata
// --format-version 1 --manifest-path /w/p/Cargo.toml --offline) >/dev/null".
std::string relay_cargo_error(std::string_view err, const CargoScope& scope);

// Whether `said` names a path at all (as above).
bool cargo_names_a_path(std::string_view said);

}  // namespace plugins::rust::cargo
