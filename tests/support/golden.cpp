/*
 * Compares output with a stored golden file, or rewrites that file instead when
 * VORLIX_REGENERATE_GOLDEN is set.
 */
#include "tests/support/golden.hpp"

#include <cstdlib>

#include <gtest/gtest.h>

#include "tests/support/files.hpp"

namespace e2e {

void expect_golden(const std::filesystem::path& dir, const std::string& name, const std::string& actual) {
  const std::filesystem::path path = dir / name;
  if (std::getenv("VORLIX_REGENERATE_GOLDEN") != nullptr) {
    write(path, actual);
    return;
  }
  // Stops here so a missing file is not reported as a mismatch against empty text.
  ASSERT_TRUE(std::filesystem::exists(path)) << path << " is missing; regenerate it (see CMakeLists.txt)";
  EXPECT_EQ(actual, read(path)) << "golden " << name;
}

}  // namespace e2e
