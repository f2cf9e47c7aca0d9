// Guards the pinned grammar packages: each parses a snippet without errors,
// speaks an ABI this runtime accepts, and knows the kind names we rely on.
#include "plugins/grammars/grammars.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Case {
  const char* grammar;
  const char* source;
  std::vector<const char*> kinds;  // named node kinds the grammar must have
};

// Walks every symbol id of the grammar and accepts only a regular symbol, a named one, with
// exactly that name; an anonymous token or other non-regular symbol with the same text does not
// count.
bool has_named_kind(const TSLanguage* lang, const char* kind) {
  const uint32_t count = ts_language_symbol_count(lang);
  for (uint32_t id = 0; id < count; ++id) {
    if (ts_language_symbol_type(lang, static_cast<TSSymbol>(id)) == TSSymbolTypeRegular &&
        std::strcmp(ts_language_symbol_name(lang, static_cast<TSSymbol>(id)), kind) == 0) {
      return true;
    }
  }
  return false;
}

// One case per compiled-in grammar. Each snippet must parse with no error node, while its kinds
// are only looked up in the grammar's symbol table and need not occur in the snippet.
const std::vector<Case> kCases = {
    {"rust", "fn main() { let x = 1; if x > 0 { println!(\"hi\"); } }",
     {"function_item", "if_expression", "use_declaration", "closure_expression"}},
    {"python", "import os\ndef f(a):\n    return [x for x in a if x]\n",
     {"function_definition", "import_from_statement", "if_statement", "lambda"}},
    {"javascript", "import x from './x.js';\nfunction f(a) { return a ? 1 : 2; }\n",
     {"function_declaration", "import_statement", "arrow_function", "ternary_expression"}},
    {"typescript", "interface A { x: number }\nconst f = (a: A): number => a.x;\n",
     {"interface_declaration", "arrow_function", "type_annotation"}},
    {"tsx", "const App = () => <div className=\"a\">{1}</div>;\n",
     {"jsx_element", "arrow_function"}},
    {"go", "package main\nimport \"fmt\"\nfunc main() { for i := 0; i < 3; i++ { fmt.Println(i) } }\n",
     {"function_declaration", "import_spec", "for_statement"}},
    {"c", "#include <stdio.h>\nint main(void) { return 0; }\n",
     {"function_definition", "preproc_include", "binary_expression"}},
    {"cpp", "#include \"a.h\"\nnamespace n { class A { public: int f() const { return 1; } }; }\n",
     {"function_definition", "class_specifier", "namespace_definition", "lambda_expression"}},
    {"c_sharp", "using System;\nnamespace N { class A { int F(int x) => x + 1; } }\n",
     {"method_declaration", "using_directive", "class_declaration"}},
};

TEST(Grammars, EveryPinnedGrammarParsesAndResolvesKinds) {
  // A grammar added to the program without a case here fails this count before any parsing.
  ASSERT_EQ(plugins::grammars::names().size(), kCases.size());
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.grammar);
    const TSLanguage* lang = plugins::grammars::by_name(c.grammar);
    ASSERT_NE(lang, nullptr);
    // Only ABI versions 13 to 15 pass; a grammar built for another ABI fails here, with the
    // grammar name from SCOPED_TRACE in the message.
    const uint32_t abi = ts_language_abi_version(lang);
    EXPECT_GE(abi, 13u);
    EXPECT_LE(abi, 15u);

    // The deleters free the parser and the tree even when an ASSERT returns early from the loop.
    std::unique_ptr<TSParser, decltype(&ts_parser_delete)> parser(ts_parser_new(), ts_parser_delete);
    ASSERT_TRUE(ts_parser_set_language(parser.get(), lang));
    std::unique_ptr<TSTree, decltype(&ts_tree_delete)> tree(
        ts_parser_parse_string(parser.get(), nullptr, c.source, static_cast<uint32_t>(std::strlen(c.source))),
        ts_tree_delete);
    ASSERT_NE(tree, nullptr);
    // ts_node_has_error covers the whole tree, so an error or missing node anywhere in the snippet
    // fails the case.
    EXPECT_FALSE(ts_node_has_error(ts_tree_root_node(tree.get())));

    for (const char* kind : c.kinds) EXPECT_TRUE(has_named_kind(lang, kind)) << kind;
    // A made-up name must be missing, so a has_named_kind that accepted any name would fail here.
    EXPECT_FALSE(has_named_kind(lang, "no_such_kind_anywhere"));
  }
}

TEST(Grammars, UnknownNameGivesNothing) {
  EXPECT_EQ(plugins::grammars::by_name("cobol"), nullptr);
  EXPECT_EQ(plugins::grammars::by_name(""), nullptr);
}

}  // namespace
