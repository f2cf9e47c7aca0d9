/*
 * Finds what a baseline snapshot judged that the current one does not: `unjudged` compares the two
 * snapshots' "files" levels by path, and `judge_left_out` keeps what the tree still holds and asks
 * it why each was left out. The result is rendered as warning lines, a failure text, and
 * `baseline.left_out` findings that reuse the lines' text.
 */
#include "cli/check/left_out.hpp"

#include <algorithm>
#include <unordered_set>

#include "cli/check/focus.hpp"
#include "platform/text/escape.hpp"
#include "platform/text/lists.hpp"

namespace cli::check {
namespace {

// The nodes of a language's "files" level that are files of the analysed
// folder, by their paths below it.
template <typename Visit>
void each_folder_file(const graph::LanguageSnapshot& language, Visit&& visit) {
  // A language with no "files" level visits nothing, and a node whose id is not "{target}/"
  // followed by a path is skipped.
  const auto level = language.graphs.find("files");
  if (level == language.graphs.end()) return;
  for (const api::Node& node : level->second.nodes) {
    if (const std::optional<std::string_view> relative = relative_location(node.id)) visit(*relative);
  }
}

}  // namespace

Unjudged unjudged(const graph::Snapshot& baseline, const graph::Snapshot& current) {
  std::unordered_set<std::string_view> today;
  std::unordered_set<std::string_view> languages_today;
  for (const auto& entry : current.languages) {
    bool judges = false;
    each_folder_file(entry.second, [&](std::string_view path) {
      judges = true;
      today.insert(path);
    });
    // A language present today with no folder file counts as judging nothing.
    if (judges) languages_today.insert(entry.first);
  }
  Unjudged out;
  for (const auto& entry : baseline.languages) {
    const std::string& id = entry.first;
    bool judged = false;
    const std::size_t first = out.files.size();
    each_folder_file(entry.second, [&](std::string_view path) {
      judged = true;
      // A path judged today by any language counts as judged, even if the baseline judged it under
      // another.
      if (!today.contains(path)) out.files.push_back({id, std::string(path)});
    });
    // Each baseline language's block is sorted on its own, so the files stay grouped by language.
    std::sort(out.files.begin() + static_cast<std::ptrdiff_t>(first), out.files.end(),
              [](const UnjudgedFile& a, const UnjudgedFile& b) { return a.path < b.path; });
    // A language judging nothing today is listed here, and its files stay in `files` as well.
    if (judged && !languages_today.contains(id)) out.languages.push_back(id);
  }
  return out;
}

LeftOut judge_left_out(const Unjudged& unjudged, TreeLook& tree) {
  LeftOut out;
  for (const UnjudgedFile& file : unjudged.files) {
    if (!tree.holds(file.path)) continue;  // deleted, or no longer a file
    out.files.push_back({file.language, file.path, tree.why(file.language, file.path)});
  }
  for (const std::string& language : unjudged.languages) {
    LeftOutLanguage gone{language, tree.files_of(language), {}};
    if (gone.held.count == 0) continue;  // the change took the language away
    // The reason for a whole language is asked of the one example file the tree found.
    gone.why = tree.why(language, gone.held.example);
    out.languages.push_back(std::move(gone));
  }
  return out;
}

std::vector<std::string> left_out_lines(const LeftOut& left_out) {
  std::vector<std::string> lines;
  for (const LeftOutLanguage& language : left_out.languages) {
    lines.push_back("⚠ " + text::escape_controls(language.language) +
                    ": the baseline judged its files, today none, though the tree holds " +
                    text::counted(language.held.count, "of them", "of them") + " (" +
                    (language.held.count == 1 ? "" : "e.g. ") + text::escape_controls(language.held.example) +
                    "): " + text::escape_controls(language.why));
  }
  // At most kNamedLeftOut files are named; the rest are counted in one closing line.
  const std::size_t named = std::min(left_out.files.size(), kNamedLeftOut);
  for (std::size_t i = 0; i < named; ++i) {
    const LeftOutFile& file = left_out.files[i];
    lines.push_back("⚠ " + text::escape_controls(file.path) + " (" + text::escape_controls(file.language) +
                    "): judged by the baseline, left out today: " + text::escape_controls(file.why));
  }
  if (left_out.files.size() > named) {
    lines.push_back("⚠ and " + text::counted(left_out.files.size() - named, "more file", "more files") +
                    " the baseline judged, left out today");
  }
  return lines;
}

std::string left_out_failure(const LeftOut& left_out) {
  std::string out;
  if (!left_out.languages.empty()) {
    std::vector<std::string> names;
    for (const LeftOutLanguage& language : left_out.languages) names.push_back(language.language);
    out = text::listed_escaped(names, names.size(), " and ") +
          " judged no file today, though the tree holds files of " + (names.size() == 1 ? "it" : "them");
  }
  if (!left_out.files.empty()) {
    if (!out.empty()) out += "; ";
    out += text::counted(left_out.files.size(), "file", "files") + " the baseline judged left out of the gate";
  }
  return out;
}

std::vector<graph::Violation> left_out_findings(const LeftOut& left_out) {
  std::vector<graph::Violation> findings;
  auto add = [&](std::string_view language, std::string location, std::string message) {
    graph::Violation& v = findings.emplace_back();
    v.language = std::string(language);
    v.rule = "baseline.left_out";
    v.graph = "files";
    v.location = std::move(location);
    v.message = std::move(message);
  };
  const std::vector<std::string> lines = left_out_lines(left_out);
  for (std::size_t i = 0; i < left_out.languages.size(); ++i) {
    // Line i of left_out_lines belongs to language i, since language lines come first in the same
    // order; the leading "⚠ " is cut off and the finding has no location.
    add(left_out.languages[i].language, {}, lines[i].substr(std::string_view("⚠ ").size()));
  }
  const std::size_t named = std::min(left_out.files.size(), kNamedLeftOut);
  for (std::size_t i = 0; i < named; ++i) {
    const LeftOutFile& file = left_out.files[i];
    add(file.language, std::string(kTargetPrefix) + file.path,
        "judged by the baseline (" + file.language + "), left out today: " + file.why);
  }
  // With files left unnamed, the closing count line is the last one, and it becomes a finding with
  // no language or location.
  if (left_out.files.size() > named) add({}, {}, lines.back().substr(std::string_view("⚠ ").size()));
  return findings;
}

}  // namespace cli::check
