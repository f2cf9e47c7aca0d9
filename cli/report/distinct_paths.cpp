#include "cli/report/distinct_paths.hpp"

#include <vector>

#include "platform/file/destination.hpp"
#include "platform/text/escape.hpp"

namespace cli::report {

namespace {

// Paths that are not one file each and may be given to several artifacts.
bool may_repeat(const ArtifactTarget& target) {
  return target.to_stdout() || target.to_null_device() || target.names_folder();
}

// The refusal of two artifacts bound for one file.
std::string shared_file_message(const ArtifactTarget& earlier, const ArtifactTarget& later) {
  const fileio::Destination& there = earlier.place->destination;
  const fileio::Destination& here = later.place->destination;
  // The writer refuses a link whatever it leads to: that is what to mend.
  const bool later_is_link = here.itself.kind == fileio::EntryKind::link;
  if (later_is_link || there.itself.kind == fileio::EntryKind::link) {
    const ArtifactTarget& link = later_is_link ? later : earlier;
    const ArtifactTarget& other = later_is_link ? earlier : later;
    return std::string(link.kind) + " path " + text::escape_controls(link.path) + " is a symbolic link to the file " +
           std::string(other.kind) + " would be written to; no artifact is written through a link: give " +
           std::string(link.kind) + " a path of its own";
  }
  std::string message = std::string(earlier.kind) + " and " + std::string(later.kind) + " would both be written to ";
  if (earlier.path == later.path) {
    message += text::escape_controls(later.path);
  } else {
    message += "one file, " + text::escape_controls(earlier.path) + " and " + text::escape_controls(later.path);
  }
  return message + "; give each its own path";
}

}  // namespace

error::Result<void> refuse_shared_paths(std::span<const ArtifactTarget> targets) {
  std::vector<const ArtifactTarget*> seen;
  for (const ArtifactTarget& target : targets) {
    if (may_repeat(target)) continue;
    for (const ArtifactTarget* earlier : seen) {
      if (fileio::same_file(earlier->place->destination, target.place->destination)) {
        return error::Error(shared_file_message(*earlier, target));
      }
    }
    seen.push_back(&target);
  }
  return {};
}

}  // namespace cli::report
