/*
 * Builds the opening of a left-out warning from counts per extension.
 */
#include "plugins/languages/shared/left_out_count.hpp"

#include "platform/text/escape.hpp"
#include "platform/text/lists.hpp"

namespace plugins::shared {

std::string files_left_out(std::span<const ExtensionCount> counts) {
  std::size_t total = 0;
  std::string per_extension;
  for (const ExtensionCount& one : counts) {
    // Zero counts are skipped in both the total and the list; if all are zero, the parentheses
    // hold nothing.
    if (one.count == 0) continue;
    total += one.count;
    if (!per_extension.empty()) per_extension += ", ";
    per_extension += std::to_string(one.count) + " ." + text::escape_controls(one.extension);
  }
  return text::counted(total, "file", "files") + " left out (" + per_extension + ")";
}

}  // namespace plugins::shared
