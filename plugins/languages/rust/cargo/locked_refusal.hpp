// Why cargo refused to run under `--locked` where the run may only read the
// workspace's lock file (lock_owner.hpp), told from what the run sees
// itself rather than from cargo's words, which may be withheld
// (message.hpp): the lock file is missing, or is there and would have to be
// rewritten (it does not match the workspace's manifests); why this run may
// not write it; and the ways out: create or update it there, or analyse the
// workspace from its root (for a root outside the analysed tree), or give
// the file a name of its own (for one with other hard links).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "plugins/languages/rust/cargo/lock_owner.hpp"

namespace plugins::rust::cargo {

// The explanation, when `err` (what cargo said) is its refusal to create or
// update a lock file under `--locked` and `read_only` holds a place: the one
// cargo's words name, else the first whose lock file is missing, else the
// first. Nothing otherwise.
std::optional<std::string> locked_refusal(std::string_view err, std::span<const ReadOnlyLock> read_only);

}  // namespace plugins::rust::cargo
