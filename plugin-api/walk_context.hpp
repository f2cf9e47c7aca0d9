// What every walk of one analysis run shares, beside its switches: the
// files git tracks below the analysed folder, which git's ignore rules never
// leave out, and where the walks note what they cannot reach, so that the
// run names it once (in one warning) however many walks met it; and where
// the plugins note the manifests of the tree they cannot read, so that the
// run names each once however many plugin operations read it.
//
// The core makes them once per run (cli/pipeline/tracked_files.hpp,
// unreached.hpp, unread_manifests.hpp) and hands them to every walk through
// the walk options; plugins pass the first two on to the walker
// (plugins/walker/walk.hpp) and note in the third.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace api {

// The paths of the files git tracks below `folder`, as `git ls-files` lists
// them there: relative to it, components joined by "/", their bytes as they
// are, sorted by those bytes. A tracked submodule is listed by its folder.
struct TrackedFiles {
  std::string folder;  // the analysed folder, as walks join paths onto it
  std::vector<std::string> paths;
};

// The files git tracks, asked for when a walk first needs to know: when
// git's rules would leave an entry out. A run whose walks never meet such an
// entry (a fresh checkout) asks nothing; the others ask once.
class Tracked {
 public:
  // Gives the files, or none when they cannot be known.
  using Ask = std::function<std::optional<TrackedFiles>()>;

  explicit Tracked(Ask ask) : ask_(std::move(ask)) {}

  // The answer, asked for on the first call only.
  const TrackedFiles* files() {
    if (ask_) {
      files_ = ask_();
      ask_ = nullptr;
    }
    return files_ ? &*files_ : nullptr;
  }

 private:
  Ask ask_;
  std::optional<TrackedFiles> files_;
};

// The entries the walks of one run could not reach, by path (as a walk
// joined it: its root and the path below), each with the reason, as shown
// after its path: "cannot be listed: Permission denied", "a named pipe, not
// a regular file". The map orders them by their bytes.
class Unreached {
 public:
  // Notes an entry; one noted before keeps its first reason.
  void note(std::string_view path, std::string reason) { entries_.try_emplace(std::string(path), std::move(reason)); }

  // Notes a file of the user's own that the walks read beside the tree's
  // (the global git excludes file), which is no entry of the tree.
  void note_users(std::string_view path, std::string reason) {
    users_.try_emplace(std::string(path), std::move(reason));
  }

  const std::map<std::string, std::string>& entries() const { return entries_; }
  const std::map<std::string, std::string>& users_files() const { return users_; }

 private:
  std::map<std::string, std::string> entries_;
  std::map<std::string, std::string> users_;
};

// The manifests of the tree a run's plugins read and could not use (a
// tsconfig.json cut off, a go.mod that declares no module), by path (as a
// walk joined it: its root and the path below), each with what is wrong and
// what of it does not apply, as shown after its path: " cannot be read: EOF
// while parsing an object at line 2 column 13; its `compilerOptions.paths`
// do not apply". The map orders them by their bytes.
class UnreadManifests {
 public:
  // Notes a manifest; one noted before keeps its first fault.
  void note(std::string_view path, std::string fault) { entries_.try_emplace(std::string(path), std::move(fault)); }

  const std::map<std::string, std::string>& entries() const { return entries_; }

 private:
  std::map<std::string, std::string> entries_;
};

}  // namespace api
