// The imports of one Go syntax tree.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include <tree_sitter/api.h>

namespace plugins::go {

// One imported path as written, inside the source text it was read from.
struct GoImport {
  std::string_view path;
  // 1-based line on which the path's string literal starts.
  std::uint32_t line = 0;

  friend bool operator==(const GoImport&, const GoImport&) = default;
};

namespace structure {

// Appends the imports found below `node` (a node of a tree made with the Go
// grammar over `source`) to `out`, in source order: every double-quoted
// string literal inside every import declaration, single or grouped, with or
// without a package name (named, dot and blank imports alike), with its
// double quotes taken off. A literal that is empty once they are off gives
// nothing, a path in back quotes is not read, and escapes are not decoded.
// Declarations inside error nodes count. The walk keeps its path in a
// cursor, not on the call stack, so a tree of any depth is read.
void imports(TSNode node, std::string_view source, std::vector<GoImport>& out);

}  // namespace structure
}  // namespace plugins::go
