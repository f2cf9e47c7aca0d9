/*
 * Tests import extraction for ECMAScript sources. Each case parses text with a named grammar, runs
 * `extract` over the tree's root, and renders each `Import` as "specifier@line" so whole result
 * lists compare in one check. Cases cover static imports, re-exports, `require` calls, TypeScript
 * and TSX forms, quote trimming and deeply nested calls.
 */
#include "plugins/languages/ecmascript/imports.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugins/grammars/grammars.hpp"
#include "plugins/languages/shared/syntax.hpp"

namespace plugins::ecmascript::imports {
namespace {

using Found = std::vector<std::string>;

// "specifier@line" of each import of `text` read with `grammar`.
Found extracted(std::string_view text, std::string_view grammar = "javascript") {
  // EXPECT_TRUE rather than ASSERT_TRUE, since gtest's ASSERT macros need a function returning
  // void.
  auto parser = shared::Parser::for_grammar(grammars::by_name(grammar));
  EXPECT_TRUE(parser);
  // The tree lives in a local so the root node handed to `extract` stays valid through the loop.
  const shared::Tree tree = parser->parse(text).tree;
  EXPECT_TRUE(tree);
  Found out;
  for (const Import& i : extract(ts_tree_root_node(tree.get()), text))
    out.push_back(i.specifier + "@" + std::to_string(i.line));
  return out;
}

// Lines are 1-based and mark where the statement starts: "\nimport" gives @2, while a `require`
// whose string sits on the next line still reports @1.
TEST(EcmaScriptImports, Forms) {
  const struct {
    const char* text;
    Found want;
  } cases[] = {
      {"import x from './a';", {"./a@1"}},
      {"\nimport './side-effect';", {"./side-effect@2"}},
      {"import { a } from './a' with { type: 'json' };", {"./a@1"}},
      {"export { b } from './b';\nexport * from \"./c\";\nexport const x = 1;", {"./b@1", "./c@2"}},
      {"export const lib = require('./lib');", {"./lib@1"}},
      // The value of a default export is no module.
      {"export default 'text';", {}},
      {"export default require('./d');", {"./d@1"}},
      {"const a = require('./a');", {"./a@1"}},
      {"require(`./t${x}`); require('./' + n); require.resolve('./r'); module.require('./m');", {}},
      {"require(options, './b');", {"./b@1"}},
      {"const lazy = import('./lazy');", {}},
      {"const a = require(\n  './multi'\n);", {"./multi@1"}},
      {"import a from './a';\nimport b from './a';", {"./a@1", "./a@2"}},
      {"import x from '';", {"@1"}},
      {"import x from \"'`q`'\";", {"q@1"}},
      {"function f() { if (x) { return require('deep/inner'); } }", {"deep/inner@1"}},
  };
  // Streaming the source text names the failing case.
  for (const auto& c : cases) EXPECT_EQ(extracted(c.text), c.want) << c.text;
}

TEST(EcmaScriptImports, TypeScriptForms) {
  EXPECT_EQ(extracted("import type { T } from './types';", "typescript"), Found{"./types@1"});
  // The `import = require` form is expected to yield nothing.
  EXPECT_EQ(extracted("import fs = require('fs');", "typescript"), Found{});
  EXPECT_EQ(extracted("export type { T } from './t';\nexport default 'x';", "typescript"), Found{"./t@1"});
  EXPECT_EQ(extracted("import { C } from './c';\nconst e = <C a={require('./d')} />;", "tsx"),
            (Found{"./c@1", "./d@2"}));
}

TEST(EcmaScriptImports, TrimQuotes) {
  EXPECT_EQ(trim_quotes("'./a'"), "./a");
  // Quotes of any mix are stripped from both ends, so a string made only of quotes becomes empty.
  EXPECT_EQ(trim_quotes("\"'`"), "");
  EXPECT_EQ(trim_quotes("'a\"b'"), "a\"b");
}

// A require nested a hundred thousand calls deep is found without the walk
// using the call stack.
TEST(EcmaScriptImports, DeepNesting) {
  constexpr int kDepth = 100000;
  std::string text = "x = ";
  for (int i = 0; i < kDepth; ++i) text += "f(";
  text += "require('./deep')";
  for (int i = 0; i < kDepth; ++i) text += ")";
  text += ";\n";
  // All the calls sit on one line, so the result is @1.
  EXPECT_EQ(extracted(text), Found{"./deep@1"});
}

}  // namespace
}  // namespace plugins::ecmascript::imports
