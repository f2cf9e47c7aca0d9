// Reading a source file whole, as raw bytes: no text encoding is required.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/error/error.hpp"

namespace plugins::shared {

// The bytes of the regular file at `file`, or "cannot read '<path>': <reason>"
// (the path shown with invalid UTF-8 replaced and control characters escaped,
// the reason the operating system's text, or "not a regular file" for a FIFO
// or a device, which is never read). A missing file and a directory are
// failures like any other.
error::Result<std::string> read_source(const std::filesystem::path& file);

// The number of line-feed bytes in `bytes`, plus one: the `loc` of a file.
std::int64_t line_count(std::string_view bytes);

}  // namespace plugins::shared
