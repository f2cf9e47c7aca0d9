/*
 * Collects the module specifiers a parsed ECMAScript tree names. `extract` gets the grammar's node
 * kinds and field ids from `kinds_for`, which resolves the three built-in grammars once and any
 * other grammar on each call. It then walks the tree with one cursor and a depth count. Import and
 * export statements go to `source_string`, and calls go to `required_module`. Both accept a node
 * only through `string_text`, which takes grammar string nodes with valid UTF-8 and trims their
 * quotes.
 */
#include "plugins/languages/ecmascript/imports.hpp"

#include <array>

#include "platform/text/utf8.hpp"
#include "plugins/config/roles.hpp"
#include "plugins/engine/nodes.hpp"
#include "plugins/grammars/grammars.hpp"
#include "plugins/languages/ecmascript/settings.hpp"
#include "plugins/languages/shared/syntax.hpp"

namespace plugins::ecmascript::imports {
namespace {

// The extractor's kinds and fields resolved against one grammar.
struct Kinds {
  const TSLanguage* grammar = nullptr;
  config::KindSet import_statement;
  config::KindSet export_statement;
  config::KindSet call_expression;
  config::KindSet string;
  // A field id of zero stands for a field the grammar lacks; `source_string` checks for it before
  // looking up a child.
  TSFieldId function_field = 0;
  TSFieldId arguments_field = 0;
  TSFieldId source_field = 0;
};

Kinds resolve(const TSLanguage* grammar) {
  const SyntaxSettings& s = syntax();
  Kinds k;
  k.grammar = grammar;
  k.import_statement = shared::named_kind(grammar, s.import_statement);
  k.export_statement = shared::named_kind(grammar, s.export_statement);
  k.call_expression = shared::named_kind(grammar, s.call_expression);
  k.string = shared::named_kind(grammar, s.string);
  k.function_field = engine::field_id(grammar, s.function_field);
  k.arguments_field = engine::field_id(grammar, s.arguments_field);
  // Import and export statements name their module in this field in every
  // ECMAScript grammar; `export default` keeps its value elsewhere.
  k.source_field = engine::field_id(grammar, "source");
  return k;
}

// The kinds of the three built-in grammars, resolved once; any other
// grammar is resolved for the call.
const Kinds& kinds_for(const TSLanguage* grammar, Kinds& scratch) {
  // This function-local static is built on the first call, once, as C++ guarantees. Later calls
  // only compare grammar pointers.
  static const std::array<Kinds, 3> builtin = {resolve(grammars::by_name("javascript")),
                                               resolve(grammars::by_name("typescript")),
                                               resolve(grammars::by_name("tsx"))};
  for (const Kinds& k : builtin) {
    if (k.grammar == grammar) return k;
  }
  // The caller's `scratch` holds the result for an unknown grammar, so the returned reference
  // outlives this call.
  scratch = resolve(grammar);
  return scratch;
}

std::optional<std::string_view> string_text(TSNode node, std::string_view text, const Kinds& k) {
  // A missing field gives a null node, and so does nothing here.
  if (ts_node_is_null(node) || !k.string.contains(ts_node_symbol(node))) return std::nullopt;
  const std::string_view literal = shared::node_text(node, text);
  if (!text::is_valid_utf8(literal)) return std::nullopt;
  return trim_quotes(literal);
}

// The module of an import or export statement: its `source` string.
std::optional<std::string_view> source_string(TSNode statement, std::string_view text, const Kinds& k) {
  if (k.source_field == 0) return std::nullopt;
  return string_text(ts_node_child_by_field_id(statement, k.source_field), text, k);
}

// The module of a require call, or nothing when the call is no require
// call with a direct string argument.
std::optional<std::string_view> required_module(TSNode call, std::string_view text, const Kinds& k,
                                                TSTreeCursor* children) {
  const TSNode callee = ts_node_child_by_field_id(call, k.function_field);
  // The callee text must equal the configured require name exactly, so a member callee such as
  // `a.require` gives nothing.
  if (ts_node_is_null(callee) || shared::node_text(callee, text) != syntax().require) return std::nullopt;
  const TSNode arguments = ts_node_child_by_field_id(call, k.arguments_field);
  if (ts_node_is_null(arguments)) return std::nullopt;
  // The shared `children` cursor is reset here so the walk cursor keeps its place. The first
  // string child wins: in `require(x, './a')` the identifier is skipped and './a' is taken.
  ts_tree_cursor_reset(children, arguments);
  if (!ts_tree_cursor_goto_first_child(children)) return std::nullopt;
  do {
    if (auto found = string_text(ts_tree_cursor_current_node(children), text, k)) return found;
  } while (ts_tree_cursor_goto_next_sibling(children));
  return std::nullopt;
}

}  // namespace

std::string_view trim_quotes(std::string_view literal) {
  constexpr std::string_view quotes = "\"'`";
  // For "'./a'", first is 1 and the last non-quote is at 3, giving substr(1, 3) = "./a". A literal
  // made only of quotes gives the empty view.
  const size_t first = literal.find_first_not_of(quotes);
  if (first == std::string_view::npos) return {};
  return literal.substr(first, literal.find_last_not_of(quotes) - first + 1);
}

std::vector<Import> extract(TSNode root, std::string_view text) {
  std::vector<Import> out;
  if (ts_node_is_null(root)) return out;
  Kinds scratch;
  const Kinds& k = kinds_for(ts_node_language(root), scratch);
  shared::Cursor walk(root);
  shared::Cursor children(root);
  // The walk starts at root's first child, so root itself is never tested, and a childless root
  // gives an empty list.
  if (!ts_tree_cursor_goto_first_child(walk.get())) return out;
  // The depth counts levels below root, so the climb stops before the cursor returns to root.
  size_t depth = 1;
  while (true) {
    const TSNode node = ts_tree_cursor_current_node(walk.get());
    const TSSymbol symbol = ts_node_symbol(node);
    // The row is 0-based, so one is added. It is computed only when an import is pushed.
    const auto line = [&] { return ts_node_start_point(node).row + 1; };
    bool descend = true;
    if (k.import_statement.contains(symbol)) {
      if (auto found = source_string(node, text, k)) out.push_back(Import{std::string(*found), line()});
      descend = false;
    } else if (k.export_statement.contains(symbol)) {
      // `descend` stays true here, so in `export const a = require('./a')` the inner require is
      // still found.
      if (auto found = source_string(node, text, k)) out.push_back(Import{std::string(*found), line()});
    } else if (k.call_expression.contains(symbol)) {
      if (auto found = required_module(node, text, k, children.get())) {
        out.push_back(Import{std::string(*found), line()});
        descend = false;
      }
    }
    if (descend && ts_tree_cursor_goto_first_child(walk.get())) {
      ++depth;
      continue;
    }
    // The cursor climbs until some ancestor has a next sibling. At depth 1 with no sibling, root's
    // children are exhausted.
    while (!ts_tree_cursor_goto_next_sibling(walk.get())) {
      if (depth == 1) return out;
      ts_tree_cursor_goto_parent(walk.get());
      --depth;
    }
  }
}

}  // namespace plugins::ecmascript::imports
