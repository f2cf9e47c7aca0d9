// How many paths cargo's expansion of the workspace's member patterns
// looks at, counted before cargo runs.
//
// cargo expands a member pattern (`crates/*`) from the workspace's folder
// as a glob does, its links followed, and takes every folder it matches
// for a member, one by one. Links make the paths many while the tree stays
// small: eighteen folders of two links each (`d0/a` and `d0/b` leading to
// `d1`, and so on) and the pattern `d0/*/*/…/*` reach one manifest by
// 131,072 paths, which cargo takes for as many members, in time that grows
// faster than their number (2^14 paths take it 20 s, 2^16 more than its
// time limit). So each pattern is expanded here the same way, counting
// every entry of a folder it lists and every path it names past a
// wildcard, within one bound for the survey (SurveyBounds): past it, cargo
// is not run. `*`, `?` and `[…]` match within a name (fnmatch, a leading
// dot as any other character), `**` spans any number of folders. Nothing
// is opened but folders, for their names.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace plugins::rust::cargo {

class MemberPaths {
 public:
  explicit MemberPaths(std::size_t most) : left_(most) {}

  // Expands `pattern`, taken from the folder `folder` (absolute) where it is
  // relative; false once the bound is passed, and nothing more is counted.
  bool expand(const std::filesystem::path& folder, std::string_view pattern);

 private:
  // Counts one path; false when the bound is passed.
  bool count();
  bool visit(std::string& path, std::size_t part);

  std::size_t left_;
  std::vector<std::string> parts_;  // of the pattern being expanded
};

}  // namespace plugins::rust::cargo
