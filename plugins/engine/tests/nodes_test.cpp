// The node operations the dialects share.
#include <gtest/gtest.h>

#include <string>

#include "plugins/engine/nodes.hpp"
#include "plugins/engine/parse.hpp"
#include "plugins/grammars/grammars.hpp"

namespace plugins::engine {
namespace {

// Every test parses with the JavaScript grammar that `grammars::by_name` returns, so the byte
// offsets and child positions below follow that grammar's tree shapes.
const TSLanguage* js() { return grammars::by_name("javascript"); }

// Resolves one kind name against that grammar, so a test can name kinds such as `call_expression`
// instead of using raw symbol numbers.
KindId kind(std::string_view name) { return config::resolve_one(js(), config::OneEntry{std::string(name), true}); }

// In "f(g(x)); h(y);" the search keeps the first match in preorder: the outer call spanning bytes
// 0 to 7, not the inner g(x) or the later h(y). Started on a node that matches, it returns that
// node.
TEST(FindDescendantOfKind, FindsTheNodeItselfThenTheLeftmostOutermost) {
  const std::string text = "f(g(x)); h(y);";
  auto tree = ParsedTree::parse(js(), text);
  ASSERT_TRUE(tree);
  const KindId call = kind("call_expression");

  const auto first = find_descendant_of_kind(tree->root(), call);
  ASSERT_TRUE(first);
  EXPECT_EQ(ts_node_start_byte(*first), 0U);
  EXPECT_EQ(ts_node_end_byte(*first), 7U);  // f(g(x)), not g(x)

  const auto itself = find_descendant_of_kind(*first, call);
  ASSERT_TRUE(itself);
  EXPECT_TRUE(ts_node_eq(*itself, *first));

  EXPECT_FALSE(find_descendant_of_kind(tree->root(), kind("class_declaration")));
  // A default KindId matches nothing, so the search finds no node.
  EXPECT_FALSE(find_descendant_of_kind(tree->root(), KindId()));
}

TEST(HasChildOfKind, NeverMatchesErrorNodesThroughAnUnresolvedKind) {
  const std::string text = "x; ) ) )";
  auto tree = ParsedTree::parse(js(), text);
  ASSERT_TRUE(tree);
  // The path needs the text and the root pushed before has_child_of_kind can look at the root's
  // children.
  Path path(text);
  path.push(tree->root());
  // The root's second child is an ERROR node, whose kind id is 0xFFFF.
  ASSERT_EQ(ts_node_symbol(ts_node_child(tree->root(), 1)), KindId::kNone);
  // Neither a default KindId nor one holding kNone may match the ERROR child, even though its
  // symbol equals kNone; the `x;` statement still matches.
  EXPECT_FALSE(has_child_of_kind(path, tree->root(), KindId()));
  EXPECT_FALSE(has_child_of_kind(path, tree->root(), KindId(KindId::kNone)));
  EXPECT_TRUE(has_child_of_kind(path, tree->root(), kind("expression_statement")));
}

TEST(HasAncestorOfKind, LooksAtProperAncestorsOnly) {
  const std::string text = "f(g(x));";
  auto tree = ParsedTree::parse(js(), text);
  ASSERT_TRUE(tree);
  const KindId call = kind("call_expression");
  Path path(text);
  path.push(tree->root());
  const auto outer = find_descendant_of_kind(tree->root(), call);
  ASSERT_TRUE(outer);
  path.push(*outer);
  // The outer call is the path's own node, and it has no call above it, so the check must fail.
  EXPECT_FALSE(has_ancestor_of_kind(path, call));
  path.push(ts_node_named_child(*outer, 1));  // the arguments
  // Named child 1 of the outer call is its argument list, and that list's first named child is the
  // inner call g(x), whose ancestors now include f(...).
  path.push(ts_node_named_child(path.node(), 0));  // g(x)
  EXPECT_TRUE(has_ancestor_of_kind(path, call));
  // A default KindId matches no ancestor here.
  EXPECT_FALSE(has_ancestor_of_kind(path, KindId()));
}

}  // namespace
}  // namespace plugins::engine
