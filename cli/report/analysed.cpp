#include "cli/report/analysed.hpp"

#include <algorithm>

#include "platform/text/escape.hpp"

namespace cli::report {
namespace {

std::string files_of(std::string_view lang, std::size_t count) {
  return text::escape_controls(lang) + " " + std::to_string(count) + (count == 1 ? " file" : " files");
}

}  // namespace

std::string analysed_line(const graph::Snapshot& snapshot, std::span<const config::UnreadLanguage> unread) {
  std::string line = "analysed: ";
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
  for (std::size_t i = 0; i < unread.size(); ++i) {
    line += (i == 0 ? "; left out: " : ", ") + files_of(unread[i].lang, unread[i].files);
  }
  return line;
}

}  // namespace cli::report
