// The summary line of what a `report` run analysed: each language with its
// file count, and what it left out: the test files of each language, and
// the languages whose files it left out.
#pragma once

#include <cstddef>
#include <map>
#include <span>
#include <string>

#include "cli/config/unread_languages.hpp"
#include "graph/snapshot.hpp"

namespace cli::report {

// "analysed: go 12 files, md 1 file; left out: go 5 test files, ts 593
// files": the languages of the snapshot in name order, each with the file
// nodes of its "files" level, then the test files each of them left out
// (`test_files`, by language; none said of a language with none), then
// the languages left out, each with its files.
std::string analysed_line(const graph::Snapshot& snapshot, std::span<const config::UnreadLanguage> unread,
                          const std::map<std::string, std::size_t>& test_files = {});

}  // namespace cli::report
