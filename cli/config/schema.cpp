/*
 * Reads a declared schema version and checks it against kConfigVersion. parse_schema_version
 * splits "major.minor" into two numbers. check_schema_version uses those numbers only to pick the
 * advice in its error when the declared text is not exactly the supported one.
 */
#include "cli/config/schema.hpp"

#include "cli/config/numbers.hpp"
#include "platform/text/escape.hpp"
#include "platform/toml/decode.hpp"

namespace cli::config {

std::optional<std::pair<std::uint32_t, std::uint32_t>> parse_schema_version(std::string_view text) {
  // With no dot, the whole text is the major and the minor is 0. With a dot, the minor stops at
  // any second dot, so "5.1.9" reads as (5, 1).
  const std::size_t dot = text.find('.');
  const std::string_view major_text = text.substr(0, dot);
  std::string_view minor_text = "0";
  if (dot != std::string_view::npos) {
    minor_text = text.substr(dot + 1);
    minor_text = minor_text.substr(0, minor_text.find('.'));
  }
  auto major = parse_u32(major_text);
  auto minor = parse_u32(minor_text);
  if (!major.ok() || !minor.ok()) return std::nullopt;
  return std::pair{*major, *minor};
}

error::Result<void> check_schema_version(const std::optional<std::string>& declared, std::string_view source) {
  if (!declared) {
    return error::Error("config " + text::escape_controls(source) +
                        " is missing the required `version`. Add `version = \"" + std::string(kConfigVersion) +
                        "\"` (the config-schema version this vorlix supports).");
  }
  // Only an exact text match passes; "5" or "5.0.0" fail even though they read as the same pair.
  if (*declared == kConfigVersion) return {};
  std::string advice = "migrate the config, or upgrade vorlix";
  const auto have = parse_schema_version(*declared);
  const auto want = parse_schema_version(kConfigVersion);
  // Pairs compare major first, then minor. When either text does not read, the generic advice
  // stays.
  if (have && want) {
    if (*have > *want) advice = "upgrade vorlix to a version that supports it";
    if (*have < *want) advice = "migrate the config to the new schema";
  }
  return error::Error("config " + text::escape_controls(source) +
                      " declares schema `version = " + tomlio::quoted(*declared) +
                      "`, but this vorlix expects " + tomlio::quoted(kConfigVersion) + " — " + advice + ".");
}

}  // namespace cli::config
