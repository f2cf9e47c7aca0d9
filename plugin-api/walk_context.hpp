// What every walk of one analysis run shares, beside its switches: where
// the walks note what they cannot reach, so that the run names it once (in
// one warning) however many walks met it.
//
// The core makes it once per run (cli/pipeline/unreached.hpp) and hands it
// to every walk through the walk options; plugins only pass it on to the
// walker (plugins/walker/walk.hpp).
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace api {

// The entries the walks of one run could not reach, by path (as a walk
// joined it: its root and the path below), each with the reason, as shown
// after its path: "cannot be listed: Permission denied", "a named pipe, not
// a regular file". The map orders them by their bytes.
class Unreached {
 public:
  // Notes an entry; one noted before keeps its first reason.
  void note(std::string_view path, std::string reason) { entries_.try_emplace(std::string(path), std::move(reason)); }

  const std::map<std::string, std::string>& entries() const { return entries_; }

 private:
  std::map<std::string, std::string> entries_;
};

}  // namespace api
