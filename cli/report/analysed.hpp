// The summary line of what a `report` run analysed: each language with its
// file count, and the languages whose files it left out.
#pragma once

#include <span>
#include <string>

#include "cli/config/unread_languages.hpp"
#include "graph/snapshot.hpp"

namespace cli::report {

// "analysed: go 12 files, md 1 file; left out: ts 593 files": the
// languages of the snapshot in name order, each with the file nodes of its
// "files" level, then the languages left out, each with its files.
std::string analysed_line(const graph::Snapshot& snapshot, std::span<const config::UnreadLanguage> unread);

}  // namespace cli::report
