/*
 * Resolves only the exact name "hk", to "HK"; other names give nothing.
 */
#include "cli/docs/names.hpp"
namespace cli::docs {
std::optional<std::string> canonical_base_doc_id(std::string_view name) {
  if (name == "hk") return "HK";
  return std::nullopt;
}
}  // namespace cli::docs
