// An external command run as a timed step: each run, whether it started or
// not, logs "↳ <label> — <seconds>" at verbose level (log_timing).
#pragma once

#include <string_view>

#include "platform/error/error.hpp"
#include "platform/process/process.hpp"

namespace api {

// How the command runs: process::run, or process::run_to_limit where a
// child killed at its time limit is to tell what it said.
using Runner = error::Result<process::Output> (*)(const process::Command&);

error::Result<process::Output> run_timed(std::string_view label, const process::Command& command,
                                         Runner runner = process::run);

}  // namespace api
