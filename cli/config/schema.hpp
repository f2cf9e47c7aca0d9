// The configuration schema version this program reads, and how a declared
// version compares with it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/error/error.hpp"

namespace cli::config {

inline constexpr std::string_view kConfigVersion = "5.0";

// "major.minor" (a missing minor reads as 0; pieces after the second are
// ignored), each an unsigned 32-bit decimal with an optional "+"; nothing
// when either piece does not read.
std::optional<std::pair<std::uint32_t, std::uint32_t>> parse_schema_version(std::string_view text);

// Whether a project layer from `source` declares the supported version;
// the error explains what to do.
error::Result<void> check_schema_version(const std::optional<std::string>& declared, std::string_view source);

}  // namespace cli::config
