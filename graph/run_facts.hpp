// Facts about the run that made a snapshot: the state of the analysed tree
// under git, and how long each pipeline stage took.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace graph {

struct GitInfo {
  std::string branch;                 // the branch HEAD points to
  std::string commit;                 // abbreviated commit id
  std::uint32_t dirty_files = 0;      // files with uncommitted changes
  std::optional<std::string> origin;  // the remote named origin, when there is one
  // Where the analysed folder stands in its checkout: its path below the
  // top, "/"-joined ("packages/api"), by which a file of the snapshot is
  // named on the git host. Empty at the top, outside every checkout and in
  // a snapshot that does not record it.
  std::string prefix = {};
  // The bytes of `prefix` where they are no UTF-8 (a folder named
  // "\xff\xfe-bad", which `prefix` holds repaired), percent-encoded
  // (cli/check/checkout_prefix.hpp: "%FF%FE-bad"), so that a file below it
  // is named as the repository holds it. Empty where `prefix` is exact.
  std::string prefix_bytes = {};

  friend bool operator==(const GitInfo&, const GitInfo&) = default;
};

struct StageTime {
  std::string stage;   // "{language}: {stage}", such as "go: parse"
  std::uint64_t ms = 0;  // whole milliseconds, fractions cut off
  std::string detail;  // one line on what the stage produced; may be empty

  friend bool operator==(const StageTime&, const StageTime&) = default;
};

}  // namespace graph
