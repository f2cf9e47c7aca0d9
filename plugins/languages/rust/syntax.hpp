// The Rust syntax layer: a Rust source file parsed with the tree-sitter Rust
// grammar, read as items, attributes, visibilities, paths and `use` trees.
//
//   auto file = rust::SourceFile::parse(text);          // fails only without a tree
//   if (file->first_error_line()) api::log_info(rust::recovery_warning(path, *file));
//   const rust::ItemList items = rust::items(*file, file->root());
//   for (const rust::Item& item : items.items) { … items.attrs_of(item) … }
//
// The grammar gives attributes and doc comments as siblings before the item
// they belong to (possibly with plain comments between); this layer attaches
// them to the next item. An item's attributes are, in source order, those
// outer ones and the inner attributes (`#![…]`, `//!`) that open its body.
//
// Every node and text handed out lives as long as the SourceFile (and, when
// nothing was blanked, the text it was parsed from). No walk here recurses.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tree_sitter/api.h>

#include "platform/error/error.hpp"
#include "plugins/languages/shared/syntax.hpp"

namespace plugins::rust {

// The grammar's kind and field ids this layer keys on, resolved once.
struct Kinds {
  TSSymbol source_file, declaration_list, block;
  TSSymbol attribute_item, inner_attribute_item, attribute, token_tree;
  TSSymbol line_comment, block_comment, outer_doc_comment_marker, inner_doc_comment_marker;
  TSSymbol function_item, function_signature_item, function_modifiers, mod_item, foreign_mod_item;
  TSSymbol impl_item, trait_item, struct_item, enum_item, union_item, type_item;
  TSSymbol const_item, static_item, use_declaration, extern_crate_declaration;
  TSSymbol macro_invocation, macro_definition, macro_rule, expression_statement, unsafe_block;
  TSSymbol visibility_modifier;
  TSSymbol identifier, type_identifier, self, super, crate, metavariable, primitive_type;
  TSSymbol scoped_identifier, scoped_type_identifier, generic_type, generic_function, generic_pattern;
  TSSymbol bracketed_type, qualified_type;
  TSSymbol use_list, scoped_use_list, use_as_clause, use_wildcard;
  TSSymbol string_literal, raw_string_literal, string_content, escape_sequence;
  TSSymbol kw_unsafe;  // the `unsafe` keyword token
  TSFieldId f_name, f_path, f_type, f_function, f_alias, f_body, f_arguments, f_value, f_macro, f_argument, f_list;
};
const Kinds& kinds();

// A parse of one file. Before parsing, the item qualifiers the grammar does
// not read are blanked (qualifiers.hpp); lines and columns stay those of the text.
class SourceFile {
 public:
  // Fails only when tree-sitter gives no tree: a text over 4 GiB, or one
  // whose parse runs out of its budget of work (engine/parse.hpp), which
  // `*over_budget`, when given, then tells. A tree with ERROR or MISSING
  // nodes is read as recovered: see first_error_line.
  static error::Result<SourceFile> parse(std::string_view text, bool* over_budget = nullptr);

  // The text the tree was made from: the given text, or its blanked copy.
  std::string_view text() const { return blanked_ ? std::string_view(*blanked_) : text_; }
  TSNode root() const { return ts_tree_root_node(tree_.get()); }
  std::string_view text_of(TSNode node) const { return shared::node_text(node, text()); }
  // 1-based line of the first ERROR or MISSING node, in document order;
  // nothing for a clean tree.
  std::optional<std::uint32_t> first_error_line() const { return first_error_line_; }

 private:
  SourceFile() = default;

  std::string_view text_;
  std::optional<std::string> blanked_;
  shared::Tree tree_;
  std::optional<std::uint32_t> first_error_line_;
};

// "⚠ <path>: syntax errors from line <n>; the file is read as recovered",
// the one warning for a recovered file.
std::string recovery_warning(std::string_view path, std::uint32_t line);

// 1-based line of a node's first and last byte.
inline std::uint32_t first_line(TSNode node) { return ts_node_start_point(node).row + 1; }
inline std::uint32_t last_line(TSNode node) { return ts_node_end_point(node).row + 1; }

// ---- attributes ----

enum class AttrStyle : std::uint8_t { Outer, Inner, OuterDoc, InnerDoc };

struct Attribute {
  TSNode node;  // attribute_item / inner_attribute_item, or the doc comment
  AttrStyle style;
  bool doc() const { return style == AttrStyle::OuterDoc || style == AttrStyle::InnerDoc; }
};

// The attribute style of a child of an item container, or nothing when the
// node is no attribute (a plain comment is none).
std::optional<AttrStyle> attribute_style(TSNode node);

// The `attribute` node inside an attribute_item; nothing for a doc comment.
std::optional<TSNode> attribute_body(const Attribute& attr);
// The attribute's path node (identifier or scoped_identifier).
std::optional<TSNode> attribute_path(const Attribute& attr);
// The identifier of a path made of one identifier alone (no `::`, no
// generics); nothing otherwise. A doc comment's path is `doc`.
std::optional<std::string_view> single_ident(const SourceFile& file, const Attribute& attr);
// The delimited token list of the list form `#[name(…)]`.
std::optional<TSNode> attribute_arguments(const Attribute& attr);
// The value of the name-value form `#[name = "…"]` when it is a plain
// string literal, escapes resolved; nothing for any other shape or value.
std::optional<std::string> attribute_string(const SourceFile& file, const Attribute& attr);

// Parses a delimited token list as a comma-separated list of paths with an
// optional trailing comma (`(Debug, ::a::B,)`); each path's segments go to
// `out`. False when the list holds anything else.
bool parse_path_list(const SourceFile& file, TSNode token_list, std::vector<std::vector<std::string_view>>& out);

// ---- items ----

// The item kinds of a container; `Unparsed` is anything else the grammar
// made there (ERROR nodes, stray statements).
enum class ItemKind : std::uint8_t {
  Const, Enum, ExternCrate, Fn, ForeignMod, Impl, Macro, Mod, Static, Struct, Trait, Type, Union, Use, Unparsed
};

struct Item {
  TSNode node;
  ItemKind kind;
  std::uint32_t attr_begin = 0;  // its attributes: ItemList::attrs[attr_begin, attr_end)
  std::uint32_t attr_end = 0;
  std::uint32_t outer_end = 0;  // [attr_begin, outer_end) are the outer ones
};

struct ItemList {
  std::vector<Item> items;
  std::vector<Attribute> attrs;
  std::vector<Attribute> inner;  // the container's own inner attributes

  std::span<const Attribute> attrs_of(const Item& item) const {
    return std::span(attrs).subspan(item.attr_begin, item.attr_end - item.attr_begin);
  }
  std::span<const Attribute> outer_attrs_of(const Item& item) const {
    return std::span(attrs).subspan(item.attr_begin, item.outer_end - item.attr_begin);
  }
};

// The items of a container (the root, a declaration_list such as an inline
// module's body, or a block), in source order, with their attributes. A
// block's statements are listed too, as `Unparsed`.
ItemList items(const SourceFile& file, TSNode container);

// The inner attributes that open a body (`#![…]` and `//!` before its first
// other child; plain comments are passed over), appended to `out`.
void inner_attributes(TSNode body, std::vector<Attribute>& out);

// The item's identifier as written (`r#` kept); empty when it has none.
std::string_view item_name(const SourceFile& file, const Item& item);

// First line: that of its first outer attribute or doc comment, else its
// own; last line: that of its last token.
struct LineSpan {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  friend bool operator==(const LineSpan&, const LineSpan&) = default;
};
LineSpan item_lines(const ItemList& list, const Item& item);

// An inline module's body; nothing for `mod name;`.
std::optional<TSNode> mod_body(const Item& item);

// ---- visibility ----

struct Visibility {
  enum class Form : std::uint8_t { None, Pub, Restricted };
  Form form = Form::None;
  // Restricted: `pub(crate)` [crate], `pub(self)` [self], `pub(super)`
  // [super], `pub(in a::b)` [a, b].
  std::vector<std::string_view> path;
};
Visibility visibility(const SourceFile& file, TSNode item);

// ---- paths ----

// Whether a node of this kind can head a path of two or more segments.
bool path_kind(TSSymbol kind);

// The segments of the path a node heads, left to right, appended to `out`:
// `a::b::<T>::c` gives [a, b, c], `::std::fmt` [std, fmt], the trait part
// of a qualified self type leads (`<T as a::B>::c` gives [a, B, c]) and a
// plain one adds nothing (`<X>::c` gives [c]). False when the node is no
// path (a method call `x.f::<T>`).
bool path_segments(const SourceFile& file, TSNode node, std::vector<std::string_view>& out);

// ---- use trees ----

struct UsePath {
  std::vector<std::string_view> segments;
  bool glob = false;
  friend bool operator==(const UsePath&, const UsePath&) = default;
};

// The paths a `use` item imports, in source order: a list's members each
// from the list's prefix, `self` an ordinary segment, an alias dropped
// (`a as b` gives [a]), a glob its prefix with `glob` set (nothing for a
// bare `*`).
void use_paths(const SourceFile& file, const Item& use_item, std::vector<UsePath>& out);

}  // namespace plugins::rust
