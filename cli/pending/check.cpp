// Stands in for the check command until it is built; delete this file when
// run_check is defined elsewhere.
#include "cli/commands.hpp"

namespace cli {

error::Result<void> run_check(Check) {
  return error::Error("the check command is not yet available");
}

}  // namespace cli
