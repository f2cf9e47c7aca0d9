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
  return "⚠ check `" + text::escape_controls(rule.id) + "` judged no file: its `when` failed on " +
         text::counted(rule.files, "file", "files") + " and gave true or false on none (the first " +
         text::escape_controls(rule.first_file) + ": " +
         text::escape_controls(text::cut(rule.first_failure, kShownFailure)) +
         "); the gate checks nothing by this rule until its predicate is mended";
}

std::string unwritten_warning(const UnwrittenName& unwritten) {
  const std::string id = "⚠ check `" + text::escape_controls(unwritten.id) + "` ";
  std::vector<std::string> quoted;
  for (const std::string& name : unwritten.names) quoted.push_back("`" + text::escape_controls(name) + "`");
  const std::string names = text::listed(quoted, quoted.size(), " and ");
  const std::string fails = ": it fails on every file where its `when` comes to read " +
                            std::string(unwritten.names.size() == 1 ? "it" : "them") +
                            ", and the gate checks nothing by this rule there until ";
  if (!unwritten.own_language.empty()) {
    const std::string lang = text::escape_controls(unwritten.own_language);
    return id + "is set for " + lang + " alone, and its `when` reads " + names + ", which " + lang +
           " never writes (only " + text::listed_escaped(unwritten.writers, unwritten.writers.size(), " and ") +
           (unwritten.writers.size() == 1 ? " writes" : " write") + " it)" + fails +
           "it is set where that name is written or its predicate is mended";
  }
  return id + "reads " + names + ", which no language writes and the project does not define" + fails +
         "its predicate is mended";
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
  // Both lists are in order of rule ids: merged, a rule's lines come
  // together, those of the names it reads first.
  std::vector<std::string> lines;
  auto unwritten = notes.unwritten.begin();
  for (const FailingRule& rule : notes.failing) {
    for (; unwritten != notes.unwritten.end() && unwritten->id <= rule.id; ++unwritten) {
      lines.push_back(unwritten_warning(*unwritten));
    }
    lines.push_back(failing_warning(rule));
  }
  for (; unwritten != notes.unwritten.end(); ++unwritten) lines.push_back(unwritten_warning(*unwritten));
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
