// An external command run as a timed step: each run, whether it started or
// not, logs "↳ <label> — <seconds>" at verbose level (log_timing).
#pragma once

#include <string_view>

#include "platform/error/error.hpp"
#include "platform/process/process.hpp"

namespace api {

error::Result<process::Output> run_timed(std::string_view label, const process::Command& command);

}  // namespace api
