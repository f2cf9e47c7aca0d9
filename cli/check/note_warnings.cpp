#include "cli/check/note_warnings.hpp"

#include <cstddef>
#include <string_view>

#include "platform/text/escape.hpp"
#include "platform/text/utf8.hpp"
#include "plugin-api/log.hpp"

namespace cli::check {
namespace {

// How much of an evaluation error a warning shows: its words, not a
// pattern or a value of a megabyte it may quote.
constexpr std::size_t kShownFailure = 200;

std::string count_of(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

std::string failing_warning(const FailingRule& rule) {
  return "⚠ check `" + text::escape_controls(rule.id) + "` judged no file: its `when` failed on " +
         count_of(rule.files, "file", "files") + " and gave true or false on none (the first " +
         text::escape_controls(rule.first_file) + ": " +
         text::escape_controls(text::cut(rule.first_failure, kShownFailure)) +
         "); the gate checks nothing by this rule until its predicate is mended";
}

}  // namespace

std::vector<std::string> check_note_warnings(const CheckNotes& notes) {
  std::vector<std::string> lines;
  for (const FailingRule& rule : notes.failing) lines.push_back(failing_warning(rule));
  return lines;
}

void warn_check_notes(const CheckNotes& notes) {
  for (const std::string& line : check_note_warnings(notes)) api::log_info(line);
}

}  // namespace cli::check
