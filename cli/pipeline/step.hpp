// External commands run as timed steps of an analysis: each run, whether it
// started or not, logs "↳ <label> — <seconds>" at verbose level.
#pragma once

#include <string_view>

#include "platform/error/error.hpp"
#include "platform/process/process.hpp"

namespace cli::pipeline {

error::Result<process::Output> run_step(std::string_view label, const process::Command& command);

}  // namespace cli::pipeline
