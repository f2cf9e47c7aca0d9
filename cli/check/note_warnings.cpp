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

// One line for the rules whose findings had a text cut for one cause:
// `count` gives how many of a rule's findings had, `how` says what ran
// past the bound and `then` what was done there.
std::string cut_line(const std::vector<CutRule>& rules, std::size_t CutRule::*count, std::string_view how,
                     std::string_view then) {
  std::size_t findings = 0;
  std::size_t total = 0;
  std::string only;
  std::vector<std::string> named;
  for (const CutRule& rule : rules) {
    if (rule.*count == 0) continue;
    findings += rule.*count;
    ++total;
    only = rule.id;
    if (named.size() < kNamedRules) {
      named.push_back("`" + text::escape_controls(rule.id) + "` (" + std::to_string(rule.*count) + ")");
    }
  }
  if (total == 0) return {};
  const std::string bound = std::to_string(graph::checks::kRenderedTextLimit);
  const std::string what = total == 1 ? "check `" + text::escape_controls(only) + "`"
                                      : std::to_string(total) + " check rules";
  std::string line = "⚠ " + text::counted(findings, "finding", "findings") + " of " + what +
                     " had a message, why or fix " + std::string(how) + " " + bound + " bytes, " +
                     std::string(then) + " (each ends in \"…\")";
  if (total > 1) line += ": " + text::listed(named, total, " and ");
  return line;
}

}  // namespace

std::vector<std::string> check_note_warnings(const CheckNotes& notes) {
  std::vector<std::string> lines;
  for (const FailingRule& rule : notes.failing) lines.push_back(failing_warning(rule));
  for (std::string line : {cut_line(notes.cut, &CutRule::written, "written past", "read up to there"),
                           cut_line(notes.cut, &CutRule::rendered, "that renders past", "cut there")}) {
    if (!line.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

void warn_check_notes(const CheckNotes& notes) {
  for (const std::string& line : check_note_warnings(notes)) api::log_info(line);
}

}  // namespace cli::check
