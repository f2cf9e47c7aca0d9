/*
 * Runs a command through the given runner and times it on the steady clock. It logs the time under
 * the label as whole seconds plus the remaining nanoseconds, then returns the runner's result
 * unchanged, failures included.
 */
#include "plugin-api/timed_run.hpp"

#include <chrono>

#include "plugin-api/log.hpp"

namespace api {

error::Result<process::Output> run_timed(std::string_view label, const process::Command& command, Runner runner) {
  const auto start = std::chrono::steady_clock::now();
  error::Result<process::Output> result = runner(command);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  // Subtracting the whole seconds first leaves a remainder below one second, so it fits the u32:
  // 2.5 s gives 2 and 500000000.
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - secs);
  log_timing(label, static_cast<std::uint64_t>(secs.count()), static_cast<std::uint32_t>(nanos.count()));
  return result;
}

}  // namespace api
