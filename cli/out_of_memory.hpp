// Running out of memory ends the run as an error, never as an abort.
//
// A failed allocation of the program's own throws std::bad_alloc, which the
// entry catches; one inside a function that may not throw would end the
// process through std::terminate, and one inside the parsing library would
// abort it: both are turned into the same ending, "error: out of memory" on
// the log and status 1.
#pragma once

namespace cli {

// Logs "error: out of memory" (without allocating when the log cannot).
void report_out_of_memory();

// Installs the terminate handler and the parsing library's allocator that
// end the process with the report above and status 1. Called once, first
// thing in the entry.
void install_out_of_memory_handlers();

}  // namespace cli
