#include "cli/version.hpp"

namespace cli {

std::string_view program_name() { return "vorlix"; }
std::string_view program_version() { return VORLIX_VERSION; }

}  // namespace cli
