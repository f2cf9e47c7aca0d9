/*
 * Tests existence through an error code, so every failure yields false instead of throwing.
 */
#include "plugin-api/paths.hpp"

#include <system_error>

namespace api {

bool exists_under(const std::filesystem::path& root, const std::filesystem::path& name) {
  std::error_code ec;
  return std::filesystem::exists(root / name, ec) && !ec;
}

}  // namespace api
