// Stands in for the full-configuration dump until it is built; delete this
// file when run_export_full_config is defined elsewhere.
#include "cli/commands.hpp"

namespace cli {

error::Result<void> run_export_full_config(AnalyzeArgs, std::filesystem::path) {
  return error::Error("report --export-full-config is not yet available");
}

}  // namespace cli
