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

// Whether `relative` (as above) is its file's name as it stands in `tree`:
// it holds no U+FFFD, or the tree holds a file of that very name. Without
// the tree (a snapshot read back) a name holding U+FFFD cannot be told
// from one repaired, and names no file.
bool names_file_as_is(std::string_view relative, const std::filesystem::path& tree);

// Whether the bytes of `relative` (as above) can be had: it holds no
// U+FFFD, or there is the tree to read them back from (file_bytes).
bool file_bytes_known(std::string_view relative, const std::filesystem::path& tree);

// Whether `prefix`, the analysed folder's place in its checkout
// (checkout_prefix.hpp), is known to the byte: one holding U+FFFD is, as
// far as anything can tell, a place an older build recorded repaired.
bool prefix_known(std::string_view prefix);

}  // namespace cli::check
