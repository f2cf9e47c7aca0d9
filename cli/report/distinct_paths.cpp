#include "cli/report/distinct_paths.hpp"

#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "cli/report/artifacts.hpp"
#include "platform/file/destination.hpp"
#include "platform/text/escape.hpp"

namespace cli::report {

namespace {

// Paths that are not one file each and may be given to several artifacts.
bool may_repeat(std::string_view path) {
  return path == "stdout" || path == "-" || is_null_device(path) || names_directory(path);
}

// The refusal of two artifacts bound for one file.
std::string shared_file_message(const ArtifactPath& earlier, const fileio::Destination& there,
                                const ArtifactPath& later, const fileio::Destination& here) {
  // The writer refuses a link whatever it leads to: that is what to mend.
  const bool later_is_link = here.itself.kind == fileio::EntryKind::link;
  if (later_is_link || there.itself.kind == fileio::EntryKind::link) {
    const ArtifactPath& link = later_is_link ? later : earlier;
    const ArtifactPath& other = later_is_link ? earlier : later;
    const fileio::Destination& leads = later_is_link ? here : there;
    std::string message = std::string(link.kind) + " path " + text::escape_controls(link.path) + " is a symbolic link";
    message += leads.leads_to ? " to " + text::shown_path(*leads.leads_to) : std::string(" that leads nowhere");
    return message + ", where " + std::string(other.kind) +
           " would be written too; no artifact is written through a link: give " + std::string(link.kind) +
           " a path of its own";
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

error::Result<void> refuse_shared_paths(std::span<const ArtifactPath> artifacts) {
  std::vector<std::pair<const ArtifactPath*, fileio::Destination>> seen;
  std::error_code ec;
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  for (const ArtifactPath& artifact : artifacts) {
    if (may_repeat(artifact.path)) continue;
    fileio::Destination here = fileio::destination(std::filesystem::path(artifact.path), cwd);
    for (const auto& [earlier, there] : seen) {
      if (fileio::same_file(there, here)) return error::Error(shared_file_message(*earlier, there, artifact, here));
    }
    seen.emplace_back(&artifact, std::move(here));
  }
  return {};
}

}  // namespace cli::report
