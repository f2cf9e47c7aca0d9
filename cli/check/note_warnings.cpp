#include "cli/check/note_warnings.hpp"

#include <cstddef>
#include <string_view>

#include "graph/checks/text.hpp"
#include "platform/text/escape.hpp"
#include "platform/text/lists.hpp"
#include "platform/text/utf8.hpp"
#include "plugin-api/log.hpp"

namespace cli::check {
namespace {

// How much of an evaluation error a warning shows: its words, not a
// pattern or a value of a megabyte it may quote.
constexpr std::size_t kShownFailure = 200;
// How many rules whose texts were cut the warning names before it counts
// the rest.
constexpr std::size_t kNamedRules = 5;

std::string failing_warning(const FailingRule& rule) {
  const std::string id = "⚠ check `" + text::escape_controls(rule.id) + "` judged no file: ";
  const std::string files = text::counted(rule.files, "file", "files");
  const std::string first = " (the first " + text::escape_controls(rule.first_file);
  if (!rule.own_language.empty()) {
    return id + "it is set for " + text::escape_controls(rule.own_language) + " alone, and its `when` reads `" +
           text::escape_controls(rule.foreign_name) + "`, which only " +
           text::listed_escaped(rule.writers, rule.writers.size(), " and ") +
           (rule.writers.size() == 1 ? " writes" : " write") + ": it failed on " + files + first +
           "); the gate checks nothing by this rule until it is set where that name is written or its predicate "
           "is mended";
  }
  return id + "its `when` failed on " + files + " and gave true or false on none" + first + ": " +
         text::escape_controls(text::cut(rule.first_failure, kShownFailure)) +
         "); the gate checks nothing by this rule until its predicate is mended";
}

std::string cut_warning(const std::vector<CutRule>& rules) {
  std::size_t findings = 0;
  std::vector<std::string> named;
  for (const CutRule& rule : rules) {
    findings += rule.findings;
    if (named.size() < kNamedRules) {
      named.push_back("`" + text::escape_controls(rule.id) + "` (" + std::to_string(rule.findings) + ")");
    }
  }
  const std::string bound = std::to_string(graph::checks::kRenderedTextLimit);
  const std::string what = rules.size() == 1 ? "check `" + text::escape_controls(rules.front().id) + "`"
                                             : std::to_string(rules.size()) + " check rules";
  std::string line = "⚠ " + text::counted(findings, "finding", "findings") + " of " + what +
                     " had a message, why or fix that renders past " + bound +
                     " bytes, cut there (each ends in \"…\")";
  if (rules.size() > 1) line += ": " + text::listed(named, rules.size(), " and ");
  return line;
}

}  // namespace

std::vector<std::string> check_note_warnings(const CheckNotes& notes) {
  std::vector<std::string> lines;
  for (const FailingRule& rule : notes.failing) lines.push_back(failing_warning(rule));
  if (!notes.cut.empty()) lines.push_back(cut_warning(notes.cut));
  return lines;
}

void warn_check_notes(const CheckNotes& notes) {
  for (const std::string& line : check_note_warnings(notes)) api::log_info(line);
}

}  // namespace cli::check
