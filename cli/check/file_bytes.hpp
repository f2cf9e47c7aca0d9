// The bytes of a file's name as they stand in the analysed tree. A node id
// holds a name repaired as UTF-8 ("bad\u{fffd}x.py" for the file
// "bad\xffx.py"), which names no file; where an output can carry any bytes
// (a SARIF uri, percent-encoded) it names the file itself.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace cli::check {

// The path below `tree` that `relative` (a location's path below the
// target, as repaired) stands for: each component holding U+FFFD is read
// back from the folder's entries, the first in byte order whose name
// repairs to it (the one file the walker kept of such names); a component
// no entry repairs to stays as it is. `relative` itself when it holds no
// U+FFFD or when there is no tree (a snapshot read back).
std::string file_bytes(const std::filesystem::path& tree, std::string_view relative);

}  // namespace cli::check
