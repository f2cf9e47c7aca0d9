/*
 * Wraps the walker's listing so that graph builds warn of files dropped as UTF-8 twins, while
 * detection walks stay quiet. `graph_source_files` calls `graph_sources_and_folders` with no
 * folder names and keeps only the files. `graph_sources_and_folders` walks once, logs the twins,
 * and returns the listing unchanged.
 */
#include "plugins/languages/shared/listing.hpp"

#include <algorithm>

#include "platform/text/escape.hpp"
#include "platform/text/utf8.hpp"
#include "plugin-api/log.hpp"

namespace plugins::shared {

namespace {

// The path below `root` as the walker joined it, its bytes as they are.
std::string_view below_root(std::string_view path, const std::filesystem::path& root) {
  // `native()` gives the raw bytes, so the prefix matches the walker's unrepaired paths. The added
  // slash keeps a root of /a from stripping /ab.
  std::string prefix = root.native();
  if (!prefix.ends_with('/')) prefix += '/';
  return path.starts_with(prefix) ? path.substr(prefix.size()) : path;
}

void warn_of_twins(const std::vector<walker::Twin>& twins, const std::filesystem::path& root) {
  // At most `kNamedTwins` twins get their own line, so 8 twins give 5 named lines and one line for
  // the 3 more.
  const std::size_t named = std::min(twins.size(), kNamedTwins);
  for (std::size_t i = 0; i < named; ++i) {
    const std::string_view kept = below_root(twins[i].kept, root);
    // The kept name is shown both as raw bytes and as its repaired text, which shows why the two
    // names collide.
    api::log_info("⚠ " + text::shown_bytes(below_root(twins[i].left_out, root)) +
                  " is left out: its name reads as that of " + text::shown_bytes(kept) + " (" +
                  text::escape_controls(text::repair_utf8(kept)) + ") once its bytes that are no UTF-8 are repaired");
  }
  // `named` never exceeds `twins.size()`, so `more` cannot wrap around; a single left-over file
  // takes the singular wording.
  if (const std::size_t more = twins.size() - named; more > 0) {
    api::log_info("⚠ " + std::to_string(more) + (more == 1 ? " more file is" : " more files are") +
                  " left out: " + (more == 1 ? "its name reads" : "each name reads") +
                  " as that of another once its bytes that are no UTF-8 are repaired");
  }
}

}  // namespace

std::vector<std::string> graph_source_files(const std::filesystem::path& root, std::span<const std::string> skip_dirs,
                                            const walker::Switches& switches, std::span<const std::string> extensions) {
  walker::SourcesAndFolders found = graph_sources_and_folders(root, skip_dirs, switches, extensions, {});
  return std::move(found.files);
}

walker::SourcesAndFolders graph_sources_and_folders(const std::filesystem::path& root,
                                                    std::span<const std::string> skip_dirs,
                                                    const walker::Switches& switches,
                                                    std::span<const std::string> extensions,
                                                    std::span<const std::string> folder_names) {
  walker::SourcesAndFolders found = walker::sources_and_folders(root, skip_dirs, switches, extensions, folder_names);
  warn_of_twins(found.twins, root);
  return found;
}

}  // namespace plugins::shared
