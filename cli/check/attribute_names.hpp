// The names a node of some language may hold a value of, whatever the run:
// what tells a check rule that reads a value a file lacks (a count of 0 is
// stored as none; a Markdown document has no `sloc`, a C file no
// `headings`) from one that reads a misspelled name.
#pragma once

#include <functional>
#include <set>
#include <string>

namespace cli::check {

// The catalogue's metrics and coupling values, the attributes of the files
// level of every registered language as built in, and the cycle a node is
// in. Built once.
const std::set<std::string, std::less<>>& program_attribute_names();

}  // namespace cli::check
