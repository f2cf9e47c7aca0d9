// Whether a file holds an artifact of one kind that this program wrote, told
// from what it holds: a path that a tree's own configuration names may
// replace such a file, and no other (cli/config/confined_paths.hpp).
//
// Each kind is known by the first and last lines its writer always gives it:
//   json         "{", then the key "command" first; the key "workspace"
//                last; a closing "}";
//   html         "<!DOCTYPE html>" with the page title "vorlix report" in
//                its head; "</html>" last;
//   sarif        "{", then the key "$schema" naming a SARIF schema first,
//                "version": "2.1.0" last, and this program's information
//                address as its tool's;
//   codequality  "[]" alone, or "[", then an issue whose first key is
//                "check_name"; "]" last;
//   scorecard    "scorecard  (" first.
// A file that is no regular file, cannot be read or holds anything else is
// none.
#pragma once

#include <filesystem>
#include <string_view>

namespace cli::report {

bool holds_artifact(const std::filesystem::path& file, std::string_view kind);

}  // namespace cli::report
