// What a run says of its check rules beside their findings
// (violations.hpp: CheckNotes): a rule that reads a name no file where it
// is set can hold, a rule that judged no file, and the texts cut at their
// bound. Said once a run, by the run that judged the rules,
// never by the judging of a baseline.
#pragma once

#include <string>
#include <vector>

#include "cli/check/violations.hpp"

namespace cli::check {

// The warnings, each a line of the log: for each rule in id order, one for
// the names it reads that nothing defines, one for each name it reads that
// only other languages write, and one when it judged no file; then one for
// the rules whose findings had a text written past its bound and one for
// those whose findings had a text that renders past it.
std::vector<std::string> check_note_warnings(const CheckNotes& notes);

// Logs them at the summary level.
void warn_check_notes(const CheckNotes& notes);

}  // namespace cli::check
