// Whether a file holds an artifact of one kind that this program wrote, told
// from what it holds: a path that a tree's own configuration names may
// replace such a file, and no other (cli/config/confined_paths.hpp).
//
// Each kind is known by the lines its writer always gives it, one of which
// carries a mark of this program that another tool's file of the same
// format does not hold:
//   json         "{", then the key "command" first; the key "workspace"
//                last, after "versions" naming this program's version
//                under "vorlix"; a closing "}";
//   html         "<!DOCTYPE html>" with the page title "vorlix report" in
//                its head; "</html>" last;
//   sarif        "{", then the key "$schema" naming a SARIF schema first,
//                "version": "2.1.0" last, and this program's information
//                address as its tool's;
//   codequality  "[", then an issue whose first key is "check_name" and
//                whose "fingerprint" begins with the language of a
//                language this program serves, ":", that check name and
//                ":", as this program fingerprints its findings; "]" last.
//                An empty array tells no writer: it is none (a report
//                takes its place all the same: it holds nothing to lose);
//   scorecard    "scorecard  (", a language this program serves and its
//                count of files first; the line that shows the fix-prompt
//                command of this program for that language last, or the
//                line that says no threshold is breached.
// A file that is no regular file, cannot be read or holds anything else is
// none.
#pragma once

#include <string_view>

namespace cli::report {

// Whether the regular file open for reading as `fd` holds an artifact of
// the kind `kind` ("json", "html", "sarif", "codequality", "scorecard").
bool holds_artifact(int fd, std::string_view kind);

// Whether that file holds an empty JSON array alone ("[]", blanks around
// it): a Code Quality report of no issue, whoever wrote it.
bool holds_empty_array(int fd);

}  // namespace cli::report
