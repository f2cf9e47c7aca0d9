// Golden files: the exact text a run is expected to print, kept beside the
// tests and rewritten on purpose only.
#pragma once

#include <filesystem>
#include <string>

namespace e2e {

// Expects `actual` to equal the golden file `dir`/`name`. With the
// environment variable VORLIX_REGENERATE_GOLDEN set, writes `actual` there
// instead, for a deliberate change whose diff is then reviewed.
void expect_golden(const std::filesystem::path& dir, const std::string& name, const std::string& actual);

}  // namespace e2e
