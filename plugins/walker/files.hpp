// Small file-system helpers of the walker.
#pragma once

#include "platform/error/error.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace plugins::walker {

// The whole content of a regular file (links followed); none when it does
// not exist; an error when it exists but cannot be read, is no regular
// file (a FIFO, a device: such a file is never opened for reading, so it can
// neither block the walk nor feed it endlessly), or is larger than
// fileio::kMaxSourceBytes.
error::Result<std::optional<std::string>> read_file(const std::filesystem::path& file);

// True when the path names an entry of any type (a dangling symbolic link
// included).
bool entry_exists(const std::filesystem::path& path);

}  // namespace plugins::walker
