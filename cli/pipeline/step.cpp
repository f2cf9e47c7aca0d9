#include "cli/pipeline/step.hpp"

#include "plugin-api/timed_run.hpp"

namespace cli::pipeline {

error::Result<process::Output> run_step(std::string_view label, const process::Command& command) {
  return api::run_timed(label, command);
}

}  // namespace cli::pipeline
