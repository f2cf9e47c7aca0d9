// One run of the program: parse the command line, set the log's verbosity,
// run exactly one command, and turn its outcome into the exit status.
//
// Around `report` and `check` the log gets "▶ <command text>" (verbose) and,
// after success, "✓ <command text> — 1.250s" (summary); `docs` gets neither.
// A failed command logs "error: " and its context chain, whatever the
// verbosity, and the status is 1.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "cli/args.hpp"
#include "cli/commands.hpp"
#include "platform/error/error.hpp"

namespace cli {

inline constexpr int kFailureStatus = 1;

// "vorlix" and the arguments after the program path, joined by single
// blanks, each as received (no quoting) but for the user part of a URL in
// it ("https://user:token@host/…" reads "https://host/…"): the text is
// stored in the snapshot and logged.
std::string command_text(std::span<const std::string> args);

// The closing line's label and the instant the command started.
struct RunTimer {
  std::string label;
  std::chrono::steady_clock::time_point start;
};

// Logs "✓ <label> — <seconds>" at summary level; returns the elapsed whole
// milliseconds.
std::uint64_t print_finish_line(RunTimer timer);

// "error: " followed by the error's chain, outermost context first.
std::string error_line(const error::Error& error);

// Flushes standard output; an error when that or any earlier write to it
// failed, so that lost machine output never ends in status 0.
error::Result<void> flush_standard_output();

// Runs the one command: report (or the full-configuration dump when
// --export-full-config is given), check or docs.
CommandResult run_command(Command command);

// The whole run after parsing; returns the exit status (0, 1, or 2 for a
// usage error that the project's configuration revealed).
int run(Cli cli, std::span<const std::string> args);

// The process entry: `main` returns this. Usage errors, help and version
// end the process inside (status 2, 0, 0). Running out of memory ends the run
// with "error: out of memory" and status 1 (see out_of_memory.hpp).
int run_main(int argc, char** argv);

}  // namespace cli
