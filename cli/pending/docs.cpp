// Stands in for the docs command until it is built; delete this file when
// run_docs is defined elsewhere.
#include "cli/commands.hpp"

namespace cli {

error::Result<void> run_docs(Docs) {
  return error::Error("the docs command is not yet available");
}

}  // namespace cli
