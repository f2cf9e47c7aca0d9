// Whether cargo's words may hold values of a file outside the analysed tree,
// told from what the tree holds, not from what cargo says: a `Cargo.toml`
// above the tree (cargo reads those looking for the workspace's root), a
// manifest of the tree that leads outside it or names a path that does
// (lexically or with its links followed; also an `exclude` or a member
// pattern, by its part before the first wildcard; a path under /proc or
// /dev is outside), one whose names are not known (it cannot be read or
// parsed), or what the survey left unseen.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/file/resolve.hpp"
#include "plugins/languages/rust/cargo/manifest_read.hpp"

namespace plugins::rust::cargo {

class Outside {
 public:
  explicit Outside(const std::filesystem::path& tree) : tree_(tree) {}

  // A `Cargo.toml` in a folder above the tree (the first one noted is told).
  void above(const std::filesystem::path& manifest) {
    if (!above_) above_ = manifest;
  }
  // A reason that concerns `about`: of several, the first in byte order of
  // their paths is told.
  void note(const std::filesystem::path& about, std::string why) { reasons_.emplace(about, std::move(why)); }
  // The path `named` of `manifest`, which leads to `led`; `below` is its
  // place in the tree by its text, none when it lies outside.
  void named(const std::filesystem::path& manifest, const NamedPath& named,
             const std::optional<std::filesystem::path>& below, const fileio::Led& led);

  // The path `named` of `manifest`, taken from a path base: cargo places it,
  // not the survey.
  void unplaced(const std::filesystem::path& manifest, const NamedPath& named);

  // The member pattern `named` of `manifest` may match `link`, which leads
  // outside the tree.
  void pattern_link(const std::filesystem::path& manifest, const NamedPath& named, const std::filesystem::path& link);

  // The first reason, or, without one, the first folder that could not be
  // listed, or that the walk was bounded; nothing when none holds.
  std::optional<std::string> reason(const std::vector<std::pair<std::filesystem::path, std::string>>& unlisted,
                                    bool bounded) const;

 private:
  const std::filesystem::path& tree_;
  std::optional<std::filesystem::path> above_;
  std::map<std::filesystem::path, std::string> reasons_;
};

}  // namespace plugins::rust::cargo
