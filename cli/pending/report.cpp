// Stands in for the report command until it is built; delete this file when
// run_report is defined elsewhere.
#include "cli/commands.hpp"

namespace cli {

error::Result<void> run_report(Report) {
  return error::Error("the report command is not yet available");
}

}  // namespace cli
