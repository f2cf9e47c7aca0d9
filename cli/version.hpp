// The program's name and version, as printed by --version and recorded in
// every snapshot's `versions` map.
#pragma once

#include <string_view>

namespace cli {

std::string_view program_name();     // "vorlix"
std::string_view program_version();  // "5.0.4"

}  // namespace cli
