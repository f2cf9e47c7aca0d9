// The %XX escapes of a link target, decoded as a browser decodes them before
// it asks for a local file: "My%20Doc.md" names "My Doc.md".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plugins::md::structure {

// `target` with every escape decoded: a "%" followed by two hexadecimal
// digits, of either case, becomes the byte they spell. Nothing when it holds
// no such escape. A "%" without two digits after it stays as written, and so
// does "%00": no path holds a NUL byte.
std::optional<std::string> percent_decoded(std::string_view target);

}  // namespace plugins::md::structure
