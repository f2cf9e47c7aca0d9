// The module specifiers one JavaScript, TypeScript or TSX file names: import
// statements, export statements with a source (re-exports) and CommonJS
// require calls. A dynamic import, a template string, a computed argument
// and any other string of the file name nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tree_sitter/api.h>

namespace plugins::ecmascript::imports {

struct Import {
  // The string literal's text with its quotes trimmed.
  std::string specifier;
  // 1-based line on which the statement or call holding it starts.
  std::uint32_t line = 0;

  friend bool operator==(const Import&, const Import&) = default;
};

// The imports below `root` (never `root` itself) in document order:
//  - an import statement gives its `source` string and is not entered;
//  - an export statement gives its `source` string when it has one
//    (`export { a } from './a'`; `export default 'text'` names no module),
//    and is entered either way;
//  - a call whose callee's text is exactly `require` gives the first string
//    among the direct children of its argument list, and is then not
//    entered; any other call is entered.
// Strings that are not UTF-8 count as absent. The walk keeps its place in a
// cursor, not on the call stack, so a tree of any depth is read. The kinds
// are resolved against the grammar of `root`'s tree.
std::vector<Import> extract(TSNode root, std::string_view text);

// A literal's text without every leading and trailing double quote, single
// quote and backtick: "'./a'" -> "./a".
std::string_view trim_quotes(std::string_view literal);

}  // namespace plugins::ecmascript::imports
