// A rustc that cargo could not start, told as such.
//
// cargo asks the compiler for its version (`rustc -vV`) before it describes
// a workspace. Where that compiler cannot start (the limit of processes is
// reached, the limit of virtual memory is too low for its libraries to be
// loaded), cargo's words name it and the system's reason; the compiler is
// the one vorlix gives cargo (command.hpp), a program of the toolchain, not
// a file of the tree, so those words are shown whole, with the limit that
// stands in the way where one can: its value as this process has it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plugins::rust::cargo {

// The message for what cargo said (`said`, as cargo_said gives it) when it
// tells that `rustc` (the compiler given to cargo: its path, or "rustc"
// when none was found) could not start or ended before answering: "rustc
// could not be started: `R -vV`: Resource temporarily unavailable (os error
// 11); the limit of processes, ulimit -u, is 4"; "rustc could not start:
// `R -vV` ended with exit status: 127: …: failed to map segment from shared
// object; the limit of virtual memory, ulimit -v, is 200000 KiB". Nothing
// when cargo says anything else.
std::optional<std::string> rustc_not_started(std::string_view said, std::string_view rustc);

}  // namespace plugins::rust::cargo
