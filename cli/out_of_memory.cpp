/*
 * Turns allocation failures that would otherwise abort into the logged out-of-memory report and a
 * failure exit. A terminate handler picks out a std::bad_alloc that reached std::terminate, and
 * allocator wrappers handed to tree-sitter exit when malloc, calloc or realloc return null for a
 * non-zero request.
 */
#include "cli/out_of_memory.hpp"

#include <tree_sitter/api.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <new>
#include <string_view>

#include "cli/app.hpp"
#include "plugin-api/log.hpp"

namespace cli {
namespace {

[[noreturn]] void exit_out_of_memory() {
  report_out_of_memory();
  // std::_Exit skips destructors and atexit handlers, so nothing that could allocate runs after
  // the report.
  std::_Exit(kFailureStatus);
}

// A bad_alloc that reached std::terminate (thrown where no exception may
// pass) ends the run as one caught at the top would; anything else aborts,
// as it would have.
[[noreturn]] void on_terminate() {
  if (const std::exception_ptr thrown = std::current_exception()) {
    try {
      std::rethrow_exception(thrown);
    } catch (const std::bad_alloc&) {
      exit_out_of_memory();
    } catch (...) {
    }
  }
  std::abort();
}

void* parser_malloc(std::size_t size) {
  void* block = std::malloc(size);
  // malloc may return null for a zero-byte request, so null counts as a failure only when bytes
  // were asked for.
  if (block == nullptr && size > 0) exit_out_of_memory();
  return block;
}

void* parser_calloc(std::size_t count, std::size_t size) {
  void* block = std::calloc(count, size);
  if (block == nullptr && count > 0 && size > 0) exit_out_of_memory();
  return block;
}

void* parser_realloc(void* old, std::size_t size) {
  void* block = std::realloc(old, size);
  if (block == nullptr && size > 0) exit_out_of_memory();
  return block;
}

}  // namespace

void report_out_of_memory() {
  constexpr std::string_view kMessage = "error: out of memory";
  try {
    api::log_error(kMessage);
  } catch (...) {
    const std::string_view line = "error: out of memory\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
  }
}

void install_out_of_memory_handlers() {
  std::set_terminate(on_terminate);
  ts_set_allocator(parser_malloc, parser_calloc, parser_realloc, std::free);
}

}  // namespace cli
