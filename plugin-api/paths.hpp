// Path tests for the plugins' `detect` operations.
#pragma once

#include <filesystem>

namespace api {

// Whether `root / name` exists, following symbolic links (an absolute `name`
// stands for itself). Every failure to read the metadata (missing file,
// dangling link, no permission) gives false.
bool exists_under(const std::filesystem::path& root, const std::filesystem::path& name);

}  // namespace api
