/*
 * Builds the one-line summary of a report run. It lists each snapshot language in map order with
 * the number of "file" nodes in its "files" graph, then the test files left out, then the unread
 * languages. The text "; left out: " appears once, before the first left-out entry.
 */
#include "cli/report/analysed.hpp"

#include <algorithm>

#include "platform/text/escape.hpp"

namespace cli::report {
namespace {

std::string files_of(std::string_view lang, std::size_t count, std::string_view kind = "") {
  // The language is escaped and kind goes before "file". Only a count of 1 is singular, so 0 gives
  // "0 files".
  return text::escape_controls(lang) + " " + std::to_string(count) + std::string(kind) +
         (count == 1 ? " file" : " files");
}

}  // namespace

std::string analysed_line(const graph::Snapshot& snapshot, std::span<const config::UnreadLanguage> unread,
                          const std::map<std::string, std::size_t>& test_files) {
  std::string line = "analysed: ";
  // A snapshot with no languages still gets its left-out entries after "no language".
  if (snapshot.languages.empty()) line += "no language";
  bool first = true;
  for (const auto& [lang, language] : snapshot.languages) {
    const auto files = language.graphs.find("files");
    const std::size_t count =
        files == language.graphs.end()
            ? 0
            : static_cast<std::size_t>(std::count_if(files->second.nodes.begin(), files->second.nodes.end(),
                                                     [](const api::Node& node) { return node.kind == "file"; }));
    line += (first ? "" : ", ") + files_of(lang, count);
    first = false;
  }
  // After the first left-out entry the separator becomes ", ", so test files and unread languages
  // share one "left out" list.
  const char* separator = "; left out: ";
  for (const auto& [lang, count] : test_files) {
    // Zero counts, and test counts for languages the snapshot lacks, are skipped.
    if (count == 0 || !snapshot.languages.contains(lang)) continue;
    line += separator + files_of(lang, count, " test");
    separator = ", ";
  }
  for (const config::UnreadLanguage& one : unread) {
    line += separator + files_of(one.lang, one.files);
    separator = ", ";
  }
  return line;
}

}  // namespace cli::report
