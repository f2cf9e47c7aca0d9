#include "cli/args.hpp"

namespace cli {

std::string_view to_string(OutputMode mode) {
  switch (mode) {
    case OutputMode::quiet: return "quiet";
    case OutputMode::summary: return "summary";
    case OutputMode::verbose: return "verbose";
  }
  return "summary";
}

std::string_view to_string(OutputFormat format) {
  switch (format) {
    case OutputFormat::human: return "human";
    case OutputFormat::json: return "json";
    case OutputFormat::github: return "github";
    case OutputFormat::sarif: return "sarif";
    case OutputFormat::codequality: return "codequality";
    case OutputFormat::prompt: return "prompt";
  }
  return "human";
}

}  // namespace cli
