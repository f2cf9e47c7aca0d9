// What every walk of one analysis run shares, beside its switches: the
// files git tracks below the analysed folder, which git's ignore rules never
// leave out, and where the walks note what they cannot reach, so that the
// run names it once (in one warning) however many walks met it; the ignore
// files the walks have read, each read and compiled once a run; and where
// the plugins note the manifests of the tree they cannot read, so that the
// run names each once however many plugin operations read it.
//
// The core makes them once per run (cli/pipeline/tracked_files.hpp,
// unreached.hpp, unread_manifests.hpp) and hands them to every walk through
// the walk options; plugins pass the first three on to the walker
// (plugins/walker/walk.hpp) and note in the last.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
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
// entry (a fresh checkout) asks nothing; the others ask once. A repository
// of its own below the analysed folder (a submodule, or one nested in the
// checkout untracked), whose files git lists in that repository alone, is
// asked apart, once, where a walk first needs to know of an entry in it.
class Tracked {
 public:
  // Gives the files, or none when they cannot be known.
  using Ask = std::function<std::optional<TrackedFiles>()>;
  // Gives the files of the repository whose top is `top` (as a walk
  // joined it), below the analysed folder, or none.
  using AskNested = std::function<std::optional<TrackedFiles>(const std::string& top)>;

  explicit Tracked(Ask ask, AskNested nested = nullptr) : ask_(std::move(ask)), ask_nested_(std::move(nested)) {}

  // The answer, asked for on the first call only.
  const TrackedFiles* files() {
    if (ask_) {
      files_ = ask_();
      ask_ = nullptr;
    }
    return files_ ? &*files_ : nullptr;
  }

  // The files of the repository whose top is `top`, asked for on the first
  // call for it only; none where they cannot be known.
  const TrackedFiles* nested_files(std::string_view top) {
    auto it = nested_.find(top);
    if (it == nested_.end()) {
      it = nested_.emplace(std::string(top), ask_nested_ ? ask_nested_(std::string(top)) : std::nullopt).first;
    }
    return it->second ? &*it->second : nullptr;
  }

 private:
  Ask ask_;
  AskNested ask_nested_;
  std::optional<TrackedFiles> files_;
  std::map<std::string, std::optional<TrackedFiles>, std::less<>> nested_;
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

// The ignore files the walks of one run have read, as the walker compiled
// them, so that the survey of the tree and each language's listing read
// and compile each file once: the first walk that meets it reads it, and
// the others take what it kept, even where the file changed meanwhile, so
// that every walk of the run leaves out the same entries. A file is known
// by the folder that holds it (its device and inode, however a walk reached
// it) and its name; the user's own global excludes file, which is no file
// of the tree, by its path (no device, no inode). A file that could not be
// read is kept as such (no rules), noted once. What is kept grows with the
// bytes of the ignore files read, and lives as long as the run.
class KeptIgnoreFiles {
 public:
  // What the walker keeps of one file: its own kind of compiled rules.
  class Rules {
   public:
    virtual ~Rules() = default;
  };
  struct Key {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::string name;

    friend bool operator<(const Key& a, const Key& b) {
      return std::tie(a.device, a.inode, a.name) < std::tie(b.device, b.inode, b.name);
    }
  };

  // What a walk kept for `key`; none where no walk has read it yet (a
  // kept null: it was read, and gave no rules).
  const std::shared_ptr<const Rules>* find(const Key& key) const {
    const auto it = files_.find(key);
    return it == files_.end() ? nullptr : &it->second;
  }
  // Keeps `rules` for `key` (the first kept stays) and gives what is kept.
  const std::shared_ptr<const Rules>& keep(Key key, std::shared_ptr<const Rules> rules) {
    return files_.try_emplace(std::move(key), std::move(rules)).first->second;
  }

 private:
  std::map<Key, std::shared_ptr<const Rules>> files_;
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
