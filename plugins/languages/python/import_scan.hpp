// The imports of one Python syntax tree.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <tree_sitter/api.h>

namespace plugins::python {

// One import statement as written.
struct PythonImport {
  // "a.b.c", or a relative name with its leading dots (".", "..pkg", ".sub.mod").
  std::string module;
  // The imported names of a from-import in source order; empty for a plain
  // import and a wildcard import.
  std::vector<std::string> names;
  // 1-based line of the statement's first character.
  std::uint32_t line = 0;

  friend bool operator==(const PythonImport&, const PythonImport&) = default;
};

namespace structure {

// Appends the imports found below `node` (a node of a tree made with the
// Python grammar) to `out`, in source order:
//  - `import a, b.c as d` gives one record per imported module ("a", "b.c");
//  - `from m import x, y as z` gives one record with the module "m" (or its
//    relative form) and the names "x", "y"; `from m import *` has no names;
//  - a future import (`from __future__ import ...`) gives nothing;
//  - an import whose text is not valid UTF-8 gives nothing (a name that is
//    not is left out of its record).
// Imports inside functions, classes, conditionals and error nodes count. The
// walk keeps its path in a cursor, not on the call stack, so a tree of any
// depth is read.
//
// An import is a statement, so by default the walk enters only the nodes
// that can hold statements (the module, blocks, compound statements and
// their clauses, class and function definitions) and every subtree with a
// syntax error, where a statement may have landed anywhere; it never reads
// an expression. `Reach::every_node` enters every node instead: the plain
// walk the narrow one must agree with.
enum class Reach { statements, every_node };
void imports(TSNode node, std::string_view source, std::vector<PythonImport>& out,
             Reach reach = Reach::statements);

}  // namespace structure

}  // namespace plugins::python
