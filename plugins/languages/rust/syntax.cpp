/*
 * Parses Rust text with the tree-sitter Rust grammar, after `blank_qualifiers` has blanked the
 * item qualifiers the grammar cannot read, and reads the tree into the pieces the Rust plugin
 * needs: items with their attributes, attribute shapes and string values, visibilities, path
 * segments and `use` trees. The grammar's symbol and field ids are looked up once into `Kinds`
 * (`kinds()`), and every test compares node symbols against those ids. Tree walks use tree-sitter
 * cursors, sibling loops or an explicit stack. Text comes back as views into `SourceFile::text()`,
 * which is the blanked copy whenever one was made.
 */
#include "plugins/languages/rust/syntax.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/text/utf8.hpp"
#include "plugins/engine/parse.hpp"
#include "plugins/grammars/grammars.hpp"
#include "plugins/languages/rust/qualifiers.hpp"

namespace plugins::rust {
namespace {

// Looks the grammar up by name on each call; `kinds()` stores the ids derived from it.
const TSLanguage* grammar() { return grammars::by_name("rust"); }

// The last argument selects named node kinds (true) or anonymous tokens (false). Both `named` and
// `anon` give 0 for a name the grammar lacks.
TSSymbol named(const char* name) {
  return ts_language_symbol_for_name(grammar(), name, static_cast<std::uint32_t>(std::strlen(name)), true);
}
TSSymbol anon(const char* name) {
  return ts_language_symbol_for_name(grammar(), name, static_cast<std::uint32_t>(std::strlen(name)), false);
}
// Gives 0 when the grammar has no field of that name; `child` treats 0 as "no such child".
TSFieldId field(const char* name) {
  return ts_language_field_id_for_name(grammar(), name, static_cast<std::uint32_t>(std::strlen(name)));
}

// Resolves each kind and field once, at the first `kinds()` call.
Kinds make_kinds() {
  Kinds k{};
  k.source_file = named("source_file");
  k.declaration_list = named("declaration_list");
  k.block = named("block");
  k.attribute_item = named("attribute_item");
  k.inner_attribute_item = named("inner_attribute_item");
  k.attribute = named("attribute");
  k.token_tree = named("token_tree");
  k.line_comment = named("line_comment");
  k.block_comment = named("block_comment");
  k.outer_doc_comment_marker = named("outer_doc_comment_marker");
  k.inner_doc_comment_marker = named("inner_doc_comment_marker");
  k.function_item = named("function_item");
  k.function_signature_item = named("function_signature_item");
  k.function_modifiers = named("function_modifiers");
  k.mod_item = named("mod_item");
  k.foreign_mod_item = named("foreign_mod_item");
  k.impl_item = named("impl_item");
  k.trait_item = named("trait_item");
  k.struct_item = named("struct_item");
  k.enum_item = named("enum_item");
  k.union_item = named("union_item");
  k.type_item = named("type_item");
  k.const_item = named("const_item");
  k.static_item = named("static_item");
  k.use_declaration = named("use_declaration");
  k.extern_crate_declaration = named("extern_crate_declaration");
  k.macro_invocation = named("macro_invocation");
  k.macro_definition = named("macro_definition");
  k.macro_rule = named("macro_rule");
  k.expression_statement = named("expression_statement");
  k.unsafe_block = named("unsafe_block");
  k.visibility_modifier = named("visibility_modifier");
  k.identifier = named("identifier");
  k.type_identifier = named("type_identifier");
  k.self = named("self");
  k.super = named("super");
  k.crate = named("crate");
  k.metavariable = named("metavariable");
  k.primitive_type = named("primitive_type");
  k.scoped_identifier = named("scoped_identifier");
  k.scoped_type_identifier = named("scoped_type_identifier");
  k.generic_type = named("generic_type");
  k.generic_function = named("generic_function");
  k.generic_pattern = named("generic_pattern");
  k.bracketed_type = named("bracketed_type");
  k.qualified_type = named("qualified_type");
  k.use_list = named("use_list");
  k.scoped_use_list = named("scoped_use_list");
  k.use_as_clause = named("use_as_clause");
  k.use_wildcard = named("use_wildcard");
  k.string_literal = named("string_literal");
  k.raw_string_literal = named("raw_string_literal");
  k.string_content = named("string_content");
  k.escape_sequence = named("escape_sequence");
  k.kw_unsafe = anon("unsafe");
  k.f_name = field("name");
  k.f_path = field("path");
  k.f_type = field("type");
  k.f_function = field("function");
  k.f_alias = field("alias");
  k.f_body = field("body");
  k.f_arguments = field("arguments");
  k.f_value = field("value");
  k.f_macro = field("macro");
  k.f_argument = field("argument");
  k.f_list = field("list");
  return k;
}

// Field id 0 means the grammar lacks the field, so no query is made.
std::optional<TSNode> child(TSNode node, TSFieldId id) {
  if (id == 0) return std::nullopt;
  const TSNode c = ts_node_child_by_field_id(node, id);
  if (ts_node_is_null(c)) return std::nullopt;
  return c;
}

bool comment(TSSymbol s) {
  const Kinds& k = kinds();
  return s == k.line_comment || s == k.block_comment;
}

// The first named child that is no comment.
std::optional<TSNode> first_named(TSNode node) {
  // Comments can be named children anywhere among a node's children, so they are passed over to
  // reach the first syntactic child.
  const std::uint32_t n = ts_node_named_child_count(node);
  for (std::uint32_t i = 0; i < n; ++i) {
    const TSNode c = ts_node_named_child(node, i);
    if (!comment(ts_node_symbol(c))) return c;
  }
  return std::nullopt;
}

// The first ERROR or MISSING node below `root`, in document order.
std::uint32_t first_error_row(TSNode root) {
  // Follows the error path downward. Along each level it moves to the first sibling that contains
  // an error and descends into it, and it stops at the first ERROR or MISSING node. An erroneous
  // node without children gives its own row. If the siblings run out, the root's start row is
  // kept.
  TSTreeCursor cursor = ts_tree_cursor_new(root);
  std::uint32_t row = ts_node_start_point(root).row;
  bool descend = ts_tree_cursor_goto_first_child(&cursor);
  while (descend) {
    const TSNode node = ts_tree_cursor_current_node(&cursor);
    if (ts_node_is_error(node) || ts_node_is_missing(node)) {
      row = ts_node_start_point(node).row;
      break;
    }
    // This subtree holds the error, so its later siblings are not visited.
    if (ts_node_has_error(node)) {
      descend = ts_tree_cursor_goto_first_child(&cursor);
      if (!descend) row = ts_node_start_point(node).row;
      continue;
    }
    descend = ts_tree_cursor_goto_next_sibling(&cursor);
  }
  ts_tree_cursor_delete(&cursor);
  return row;
}

// Only these kinds have a `body` whose opening inner attributes are read as the item's own.
std::optional<TSNode> item_body(TSNode node, ItemKind kind) {
  switch (kind) {
    case ItemKind::Mod:
    case ItemKind::Fn:
    case ItemKind::Impl:
    case ItemKind::Trait:
    case ItemKind::ForeignMod:
      return child(node, kinds().f_body);
    default:
      return std::nullopt;
  }
}

// Maps a container child to its item kind by grammar symbol. Anything not listed, including ERROR
// nodes and statements of a block, becomes `Unparsed`.
ItemKind kind_of(TSNode node) {
  const Kinds& k = kinds();
  const TSSymbol s = ts_node_symbol(node);
  if (s == k.const_item) return ItemKind::Const;
  if (s == k.enum_item) return ItemKind::Enum;
  if (s == k.extern_crate_declaration) return ItemKind::ExternCrate;
  if (s == k.function_item) return ItemKind::Fn;
  if (s == k.foreign_mod_item) return ItemKind::ForeignMod;
  if (s == k.impl_item) return ItemKind::Impl;
  if (s == k.macro_invocation || s == k.macro_definition) return ItemKind::Macro;
  if (s == k.mod_item) return ItemKind::Mod;
  if (s == k.static_item) return ItemKind::Static;
  if (s == k.struct_item) return ItemKind::Struct;
  if (s == k.trait_item) return ItemKind::Trait;
  if (s == k.type_item) return ItemKind::Type;
  if (s == k.union_item) return ItemKind::Union;
  if (s == k.use_declaration) return ItemKind::Use;
  // `name!(…);` is a macro item with its semicolon.
  if (s == k.expression_statement) {
    const auto inner = first_named(node);
    if (inner && ts_node_symbol(*inner) == k.macro_invocation) return ItemKind::Macro;
  }
  return ItemKind::Unparsed;
}

// Reads hex digits, skipping `_` separators. For example, "e_9" gives 0xe9 = 233. Unsigned
// arithmetic wraps after eight digits.
std::uint32_t hex_value(std::string_view digits) {
  std::uint32_t v = 0;
  for (const char c : digits) {
    if (c == '_') continue;
    const auto u = static_cast<unsigned char>(c);
    // Digits map to 0–9. Letters are lower-cased by setting bit 0x20, so 'F' (0x46) becomes 'f'
    // (0x66), and 'f' - 'a' + 10 gives 15.
    const std::uint32_t d = static_cast<unsigned>(u - '0') < 10U ? u - '0' : (u | 0x20) - 'a' + 10U;
    v = v * 16 + d;
  }
  return v;
}

// One escape sequence's value (`\n`, `\x41`, `\u{e9}`, a line continuation).
void unescape(std::string_view esc, std::string& out) {
  // Anything shorter than a backslash and one character adds nothing.
  if (esc.size() < 2) return;
  switch (esc[1]) {
    case 'n': out += '\n'; return;
    case 'r': out += '\r'; return;
    case 't': out += '\t'; return;
    case '0': out += '\0'; return;
    // `\x41` gives 65, appended as the single char 'A'.
    case 'x': out += static_cast<char>(hex_value(esc.substr(2))); return;
    case 'u': {
      const std::size_t open = esc.find('{');
      const std::size_t close = esc.find('}');
      if (open != std::string_view::npos && close != std::string_view::npos && close > open) {
        text::append_utf8(out, hex_value(esc.substr(open + 1, close - open - 1)));
      }
      return;
    }
    case '\n':
    case '\r':
      return;  // a line continuation: the break and the next line's indent go
    default:
      out += esc[1];  // \\ \' \"
  }
}

}  // namespace

// Function-local static: `make_kinds` runs once, and every later call returns the same table.
const Kinds& kinds() {
  static const Kinds k = make_kinds();
  return k;
}

// Blanks first, then parses `file.text()`, which is the blanked copy when one exists. The tree's
// byte offsets therefore index that copy, and `text_of` reads from it. Blanking keeps every byte
// count, so rows and columns match the caller's text.
error::Result<SourceFile> SourceFile::parse(std::string_view text, bool* over_budget) {
  // Cleared up front, so a caller sees true only when the parse itself ran over its budget.
  if (over_budget != nullptr) *over_budget = false;
  auto parser = shared::Parser::for_grammar(grammar());
  if (!parser) return std::move(parser).error().context("the Rust grammar");
  SourceFile file;
  file.text_ = text;
  file.blanked_ = blank_qualifiers(text);
  shared::Parser::Parse parsed = parser->parse(file.text());
  if (parsed.over_budget) {
    if (over_budget != nullptr) *over_budget = true;
    return error::Error(engine::over_budget_reason(file.text().size()));
  }
  file.tree_ = std::move(parsed.tree);
  if (!file.tree_) return error::Error("the Rust grammar gives no syntax tree for this text");
  const TSNode root = file.root();
  // `first_error_row` gives a 0-based row, so 1 is added. A clean tree leaves `first_error_line_`
  // empty.
  if (ts_node_has_error(root)) file.first_error_line_ = first_error_row(root) + 1;
  return file;
}

std::string recovery_warning(std::string_view path, std::uint32_t line) {
  return "⚠ " + std::string(path) + ": syntax errors from line " + std::to_string(line) +
         "; the file is read as recovered";
}

// Attribute items are told apart by symbol. A comment counts as a doc comment only when its first
// named child is a doc marker; plain comments have no such child, so they give nothing.
std::optional<AttrStyle> attribute_style(TSNode node) {
  const Kinds& k = kinds();
  const TSSymbol s = ts_node_symbol(node);
  if (s == k.attribute_item) return AttrStyle::Outer;
  if (s == k.inner_attribute_item) return AttrStyle::Inner;
  if (s != k.line_comment && s != k.block_comment) return std::nullopt;
  if (ts_node_named_child_count(node) == 0) return std::nullopt;
  const TSSymbol marker = ts_node_symbol(ts_node_named_child(node, 0));
  if (marker == k.outer_doc_comment_marker) return AttrStyle::OuterDoc;
  if (marker == k.inner_doc_comment_marker) return AttrStyle::InnerDoc;
  return std::nullopt;
}

// Scans the named children for the `attribute` node, skipping any comment inside `#[ ]`.
std::optional<TSNode> attribute_body(const Attribute& attr) {
  if (attr.doc()) return std::nullopt;
  const std::uint32_t n = ts_node_named_child_count(attr.node);
  for (std::uint32_t i = 0; i < n; ++i) {
    const TSNode c = ts_node_named_child(attr.node, i);
    if (ts_node_symbol(c) == kinds().attribute) return c;
  }
  return std::nullopt;
}

std::optional<TSNode> attribute_path(const Attribute& attr) {
  const auto body = attribute_body(attr);
  if (!body) return std::nullopt;
  return first_named(*body);
}

// A doc comment answers "doc" without looking at the tree. For other attributes, only a bare
// identifier path qualifies, so `#[a::b]` gives nothing.
std::optional<std::string_view> single_ident(const SourceFile& file, const Attribute& attr) {
  if (attr.doc()) return std::string_view("doc");
  const auto path = attribute_path(attr);
  if (!path || ts_node_symbol(*path) != kinds().identifier) return std::nullopt;
  return file.text_of(*path);
}

std::optional<TSNode> attribute_arguments(const Attribute& attr) {
  const auto body = attribute_body(attr);
  if (!body) return std::nullopt;
  return child(*body, kinds().f_arguments);
}

// Reads the `value` field of the attribute body and rebuilds the literal. Its `string_content`
// pieces are concatenated with decoded escape sequences; a raw string has no escape nodes, so its
// content is taken as written.
std::optional<std::string> attribute_string(const SourceFile& file, const Attribute& attr) {
  const Kinds& k = kinds();
  const auto body = attribute_body(attr);
  if (!body) return std::nullopt;
  const auto value = child(*body, k.f_value);
  if (!value) return std::nullopt;
  const TSSymbol s = ts_node_symbol(*value);
  if (s != k.string_literal && s != k.raw_string_literal) return std::nullopt;
  // A byte or C string (b"…", c"…", br"…") is no plain string.
  const std::string_view whole = file.text_of(*value);
  // A plain string starts with `"` and a raw one with `r`. Prefixes such as b or c fail this test.
  if (whole.empty() || (whole[0] != '"' && whole[0] != 'r')) return std::nullopt;
  std::string out;
  const std::uint32_t n = ts_node_named_child_count(*value);
  for (std::uint32_t i = 0; i < n; ++i) {
    const TSNode c = ts_node_named_child(*value, i);
    const TSSymbol cs = ts_node_symbol(c);
    if (cs == k.string_content) {
      out += file.text_of(c);
    } else if (cs == k.escape_sequence) {
      unescape(file.text_of(c), out);
    }
  }
  return out;
}

// Keeps the non-comment tokens between the two delimiters. It then reads, repeatedly, an optional
// leading `::` (dropped), segments joined by `::`, and then a comma or the end. For example,
// `(Debug, ::a::B,)` adds [Debug] and [a, B], while `()` adds nothing and returns true.
bool parse_path_list(const SourceFile& file, TSNode token_list,
                     std::vector<std::vector<std::string_view>>& out) {
  const Kinds& k = kinds();
  std::vector<TSNode> tokens;
  const std::uint32_t n = ts_node_child_count(token_list);
  for (std::uint32_t i = 0; i < n; ++i) {
    const TSNode c = ts_node_child(token_list, i);
    if (!comment(ts_node_symbol(c))) tokens.push_back(c);
  }
  // The first and last tokens are the delimiters.
  if (tokens.size() < 2) return false;
  const auto text = [&](std::size_t i) { return file.text_of(tokens[i]); };
  const auto segment = [&](std::size_t i) {
    const TSSymbol s = ts_node_symbol(tokens[i]);
    return s == k.identifier || s == k.self || s == k.super || s == k.crate || s == k.primitive_type;
  };
  const std::size_t end = tokens.size() - 1;
  // On any failure, `out` is cut back to this size, so a rejected list leaves no partial paths
  // behind.
  const std::size_t first = out.size();
  std::size_t i = 1;
  while (i < end) {
    std::vector<std::string_view> path;
    if (text(i) == "::") ++i;
    for (;;) {
      // A non-segment token fails the whole list, including a nested token tree such as the `(b)`
      // of `(a(b))`, and so does a list that ends right after `::`.
      if (i >= end || !segment(i)) {
        out.resize(first);
        return false;
      }
      path.push_back(text(i++));
      if (i < end && text(i) == "::") {
        ++i;
        continue;
      }
      break;
    }
    out.push_back(std::move(path));
    if (i < end) {
      // Two paths without a comma between them, as in `(a b)`, fail.
      if (text(i) != ",") {
        out.resize(first);
        return false;
      }
      ++i;
    }
  }
  return true;
}

// Scans the body's children from its start. Anonymous tokens such as `{` are passed over and plain
// comments are skipped. The scan stops at the first other child, including an outer attribute or
// an outer doc comment.
void inner_attributes(TSNode body, std::vector<Attribute>& out) {
  TSTreeCursor cursor = ts_tree_cursor_new(body);
  if (ts_tree_cursor_goto_first_child(&cursor)) {
    do {
      const TSNode c = ts_tree_cursor_current_node(&cursor);
      if (!ts_node_is_named(c)) continue;
      const auto style = attribute_style(c);
      if (style == AttrStyle::Inner || style == AttrStyle::InnerDoc) {
        out.push_back(Attribute{c, *style});
        continue;
      }
      if (!style && comment(ts_node_symbol(c))) continue;
      break;
    } while (ts_tree_cursor_goto_next_sibling(&cursor));
  }
  ts_tree_cursor_delete(&cursor);
}

// Outer attributes build up in `attrs` until the next item takes them as `[run, outer_end)`; the
// inner attributes of its body are then appended to close its range. For example, `#[a] /// d fn
// f() { #![b] }` gives attrs [a, d, b] with begin 0, outer_end 2, end 3. Attributes after the last
// item stay in `attrs` with no item. Inner attributes of the container go to `inner`, wherever
// they appear.
ItemList items(const SourceFile& /*file*/, TSNode container) {
  ItemList list;
  auto run = static_cast<std::uint32_t>(list.attrs.size());
  TSTreeCursor cursor = ts_tree_cursor_new(container);
  if (ts_tree_cursor_goto_first_child(&cursor)) {
    do {
      const TSNode node = ts_tree_cursor_current_node(&cursor);
      if (!ts_node_is_named(node)) continue;  // braces
      if (const auto style = attribute_style(node)) {
        if (*style == AttrStyle::Inner || *style == AttrStyle::InnerDoc) {
          list.inner.push_back(Attribute{node, *style});
        } else {
          list.attrs.push_back(Attribute{node, *style});
        }
        continue;
      }
      // Plain comments neither become items nor end the run of outer attributes.
      if (comment(ts_node_symbol(node))) continue;
      Item item{node, kind_of(node)};
      item.attr_begin = run;
      item.outer_end = static_cast<std::uint32_t>(list.attrs.size());
      if (const auto body = item_body(node, item.kind)) inner_attributes(*body, list.attrs);
      item.attr_end = static_cast<std::uint32_t>(list.attrs.size());
      list.items.push_back(item);
      // The next item's outer attributes start after this item's inner ones.
      run = item.attr_end;
    } while (ts_tree_cursor_goto_next_sibling(&cursor));
  }
  ts_tree_cursor_delete(&cursor);
  return list;
}

std::string_view item_name(const SourceFile& file, const Item& item) {
  const auto name = child(item.node, kinds().f_name);
  return name ? file.text_of(*name) : std::string_view();
}

// The first line is the smallest row among the item and its outer attributes. Rows are 0-based,
// hence the +1.
LineSpan item_lines(const ItemList& list, const Item& item) {
  std::uint32_t first = ts_node_start_point(item.node).row;
  for (const Attribute& a : list.outer_attrs_of(item)) first = std::min(first, ts_node_start_point(a.node).row);
  return LineSpan{std::uint64_t{first} + 1, last_line(item.node)};
}

std::optional<TSNode> mod_body(const Item& item) {
  if (item.kind != ItemKind::Mod) return std::nullopt;
  return child(item.node, kinds().f_body);
}

// The first non-comment named child must be a `visibility_modifier`; otherwise the result is the
// default `None`. A modifier with no named child is plain `pub`. Any named child inside makes it
// Restricted, and its path is read from that child, left empty when the child is no path.
Visibility visibility(const SourceFile& file, TSNode item) {
  const Kinds& k = kinds();
  Visibility v;
  const auto first = first_named(item);
  if (!first || ts_node_symbol(*first) != k.visibility_modifier) return v;
  v.form = Visibility::Form::Pub;
  if (const auto inner = first_named(*first)) {
    v.form = Visibility::Form::Restricted;
    if (!path_segments(file, *inner, v.path)) v.path.clear();
  }
  return v;
}

bool path_kind(TSSymbol s) {
  const Kinds& k = kinds();
  return s == k.scoped_identifier || s == k.scoped_type_identifier || s == k.generic_type ||
         s == k.generic_function || s == k.generic_pattern;
}

// Walks from the rightmost segment leftward, pushing each name and moving to the `path`, `type`,
// `function` or first child. The pushed part is reversed at the end. For example, `a::b::c` pushes
// c, b, a and ends as [a, b, c]. On an unknown node, `out` is cut back to its size on entry.
bool path_segments(const SourceFile& file, TSNode node, std::vector<std::string_view>& out) {
  const Kinds& k = kinds();
  const std::size_t base = out.size();
  std::optional<TSNode> at = node;
  while (at) {
    const TSNode n = *at;
    const TSSymbol s = ts_node_symbol(n);
    if (s == k.scoped_identifier || s == k.scoped_type_identifier) {
      if (const auto name = child(n, k.f_name)) out.push_back(file.text_of(*name));
      at = child(n, k.f_path);  // none after a leading `::`
    } else if (s == k.generic_type) {
      at = child(n, k.f_type);
    } else if (s == k.generic_function) {
      at = child(n, k.f_function);
    } else if (s == k.generic_pattern) {
      at = first_named(n);
    } else if (s == k.bracketed_type) {
      // `<T as a::B>::…` continues with the trait's path; `<X>::…` has no
      // more segments of its own.
      const auto inner = first_named(n);
      at = inner && ts_node_symbol(*inner) == k.qualified_type ? child(*inner, k.f_alias) : std::nullopt;
    } else if (s == k.identifier || s == k.type_identifier || s == k.self || s == k.super || s == k.crate ||
               s == k.metavariable || s == k.primitive_type) {
      out.push_back(file.text_of(n));
      at.reset();
    } else {
      out.resize(base);
      return false;
    }
  }
  std::reverse(out.begin() + static_cast<std::ptrdiff_t>(base), out.end());
  return true;
}

// Walks the use tree with an explicit stack. Each entry carries its own copy of the prefix
// gathered so far, so sibling branches of a list do not share segments. A `scoped_use_list`
// extends the prefix with its path, a wildcard adds its own path and marks the result as a glob,
// and any other node (a path or an `as` clause) adds its path as a finished import.
void use_paths(const SourceFile& file, const Item& use_item, std::vector<UsePath>& out) {
  const Kinds& k = kinds();
  const auto argument = child(use_item.node, k.f_argument);
  if (use_item.kind != ItemKind::Use || !argument) return;
  struct Work {
    TSNode node;
    std::vector<std::string_view> prefix;
  };
  std::vector<Work> stack{{*argument, {}}};
  while (!stack.empty()) {
    Work w = std::move(stack.back());
    stack.pop_back();
    const TSSymbol s = ts_node_symbol(w.node);
    if (s == k.use_list) {
      const std::uint32_t n = ts_node_named_child_count(w.node);
      // Children are pushed last to first, so they are popped, and their paths emitted, in source
      // order.
      for (std::uint32_t i = n; i-- > 0;) {
        const TSNode c = ts_node_named_child(w.node, i);
        if (!comment(ts_node_symbol(c))) stack.push_back(Work{c, w.prefix});
      }
    } else if (s == k.scoped_use_list) {
      if (const auto path = child(w.node, k.f_path)) {
        // A prefix that is no readable path drops this whole branch.
        if (!path_segments(file, *path, w.prefix)) continue;
      }
      if (const auto list = child(w.node, k.f_list)) stack.push_back(Work{*list, std::move(w.prefix)});
    } else if (s == k.use_wildcard) {
      if (const auto path = first_named(w.node)) {
        if (!path_segments(file, *path, w.prefix)) continue;
      }
      if (!w.prefix.empty()) out.push_back(UsePath{std::move(w.prefix), true});
    } else {
      const auto path = s == k.use_as_clause ? child(w.node, k.f_path) : std::optional<TSNode>(w.node);
      if (path && path_segments(file, *path, w.prefix)) out.push_back(UsePath{std::move(w.prefix), false});
    }
  }
}

}  // namespace plugins::rust
