/*
 * Builds the warnings in the order entries() yields them. Each of the first kNamedManifests gets a
 * line of its own with its fault appended. The next kNamedManifests are kept only as names for the
 * summary line.
 */
#include "cli/pipeline/unread_manifests.hpp"

#include "cli/pipeline/unreached.hpp"
#include "platform/text/lists.hpp"

namespace cli::pipeline {

std::vector<std::string> unread_manifest_warnings(const api::UnreadManifests& manifests,
                                                  const std::filesystem::path& dir) {
  std::vector<std::string> lines;
  std::vector<std::string> others;
  for (const auto& [path, fault] : manifests.entries()) {
    if (lines.size() < kNamedManifests) {
      lines.push_back("⚠ " + shown_entry(path, dir.native()) + fault);
    } else if (others.size() < kNamedManifests) {
      others.push_back(shown_entry(path, dir.native()));
    }
  }
  // For example, with 12 entries: 5 own lines, rest is 7, and the summary names 5 of those 7.
  const std::size_t rest = manifests.entries().size() - lines.size();
  if (rest != 0) {
    lines.push_back("⚠ " + std::to_string(rest) + " more manifest(s) cannot be read, and what they say does not apply: " +
                    text::listed(others, rest));
  }
  return lines;
}

}  // namespace cli::pipeline
