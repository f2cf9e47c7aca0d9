// The syntax layer over small Rust sources: items with their attributes and
// lines, visibilities, `use` trees, attribute values and path lists, and a
// recovered parse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugins/languages/rust/syntax.hpp"
#include "plugins/languages/rust/tests/parse.hpp"

namespace plugins::rust {
namespace {

using testing::parse;

// Joins segments with "::" and puts no separator before the first one, so {"a", "b"} gives "a::b"
// and an empty vector gives "". The `use *;` case relies on this empty result.
std::string joined(const std::vector<std::string_view>& segments) {
  std::string out;
  for (std::size_t i = 0; i < segments.size(); ++i) out += (i ? "::" : "") + std::string(segments[i]);
  return out;
}

TEST(RustSyntax, ItemsKindsNamesAndLines) {
  const std::string text =
      "//! crate docs\n"                  // 1
      "#![allow(dead_code)]\n"            // 2
      "use a::b;\n"                       // 3
      "/// doc of S\n"                    // 4
      "// a plain comment between\n"      // 5
      "#[derive(Debug)]\n"                // 6
      "pub struct S;\n"                   // 7
      "extern crate core;\n"              // 8
      "macro_rules! m { () => {} }\n"     // 9
      "m!();\n"                           // 10
      "mod inline {\n"                    // 11
      "    #![cfg(test)]\n"               // 12
      "    fn f() {}\n"                   // 13
      "}\n"                               // 14
      "extern \"C\" { fn g(); }\n"        // 15
      "impl S {}\n"                       // 16
      "const C: u8 = 1;\n"                // 17
      "static X: u8 = 1;\n"               // 18
      "type T = u8;\n"                    // 19
      "union U { a: u8 }\n"               // 20
      "enum E { A }\n"                    // 21
      "trait Tr {}\n"                     // 22
      "/// dangling doc\n";               // 23
  const SourceFile file = parse(text);
  const ItemList list = items(file, file.root());
  // `first` and `last` form a 1-based inclusive line span. `outer` counts the attributes written
  // before the item. `all` also counts inner attributes inside it, so `mod inline` has 0 outer but
  // 1 in all.
  struct Expected {
    ItemKind kind;
    const char* name;
    std::uint64_t first, last;
    std::size_t outer, all;
  };
  const Expected expected[] = {
      {ItemKind::Use, "", 3, 3, 0, 0},          {ItemKind::Struct, "S", 4, 7, 2, 2},
      {ItemKind::ExternCrate, "core", 8, 8, 0, 0}, {ItemKind::Macro, "m", 9, 9, 0, 0},
      {ItemKind::Macro, "", 10, 10, 0, 0},      {ItemKind::Mod, "inline", 11, 14, 0, 1},
      {ItemKind::ForeignMod, "", 15, 15, 0, 0}, {ItemKind::Impl, "", 16, 16, 0, 0},
      {ItemKind::Const, "C", 17, 17, 0, 0},     {ItemKind::Static, "X", 18, 18, 0, 0},
      {ItemKind::Type, "T", 19, 19, 0, 0},      {ItemKind::Union, "U", 20, 20, 0, 0},
      {ItemKind::Enum, "E", 21, 21, 0, 0},      {ItemKind::Trait, "Tr", 22, 22, 0, 0},
  };
  // Asserting the size first keeps `expected[i]` in bounds for the loop below.
  ASSERT_EQ(list.items.size(), std::size(expected));
  for (std::size_t i = 0; i < list.items.size(); ++i) {
    SCOPED_TRACE(i);
    const Item& item = list.items[i];
    EXPECT_EQ(item.kind, expected[i].kind);
    EXPECT_EQ(item_name(file, item), expected[i].name);
    EXPECT_EQ(item_lines(list, item), (LineSpan{expected[i].first, expected[i].last}));
    EXPECT_EQ(list.outer_attrs_of(item).size(), expected[i].outer);
    EXPECT_EQ(list.attrs_of(item).size(), expected[i].all);
  }
  // The struct's doc comment and attribute, the plain comment passed over.
  const auto s_attrs = list.attrs_of(list.items[1]);
  EXPECT_EQ(s_attrs[0].style, AttrStyle::OuterDoc);
  EXPECT_EQ(s_attrs[1].style, AttrStyle::Outer);
  // A `///` doc comment reads as an attribute named "doc", the same as `#[doc = ...]`.
  EXPECT_EQ(single_ident(file, s_attrs[0]), "doc");
  EXPECT_EQ(single_ident(file, s_attrs[1]), "derive");
  // The file's inner attributes.
  ASSERT_EQ(list.inner.size(), 2U);
  EXPECT_EQ(list.inner[0].style, AttrStyle::InnerDoc);
  EXPECT_EQ(list.inner[1].style, AttrStyle::Inner);
  // An inline module's items.
  const auto body = mod_body(list.items[5]);
  ASSERT_TRUE(body.has_value());
  const ItemList inner = items(file, *body);
  ASSERT_EQ(inner.items.size(), 1U);
  EXPECT_EQ(item_name(file, inner.items[0]), "f");
  // The `#![cfg(test)]` inside `mod inline` shows up twice: in the module's `attrs_of` and as the
  // body list's `inner`.
  EXPECT_EQ(inner.inner.size(), 1U);
  EXPECT_FALSE(mod_body(list.items[0]).has_value());
}

// `items()` also reads a function body. The `let` statement becomes an Unparsed entry, so later
// items keep their positions. The body's `#![allow(x)]` counts both among the function's
// attributes and as the body list's inner attribute.
TEST(RustSyntax, ItemsOfABlock) {
  const SourceFile file = parse("fn f() {\n    #![allow(x)]\n    #[cfg(test)]\n    mod m {}\n    let x = 1;\n    struct S;\n}\n");
  const ItemList top = items(file, file.root());
  ASSERT_EQ(top.items.size(), 1U);
  EXPECT_EQ(top.attrs_of(top.items[0]).size(), 1U);  // the body's inner attribute
  const TSNode body = ts_node_child_by_field_id(top.items[0].node, kinds().f_body);
  const ItemList list = items(file, body);
  ASSERT_EQ(list.items.size(), 3U);
  EXPECT_EQ(list.items[0].kind, ItemKind::Mod);
  EXPECT_EQ(list.outer_attrs_of(list.items[0]).size(), 1U);
  EXPECT_EQ(item_lines(list, list.items[0]), (LineSpan{3, 4}));
  EXPECT_EQ(list.items[1].kind, ItemKind::Unparsed);  // a statement
  EXPECT_EQ(list.items[2].kind, ItemKind::Struct);
  EXPECT_EQ(list.inner.size(), 1U);
}

// The path of `pub(in ...)` is returned without the `in`. None and plain `pub` carry an empty
// path.
TEST(RustSyntax, Visibility) {
  struct Case {
    const char* text;
    Visibility::Form form;
    const char* path;
  };
  const Case cases[] = {
      {"mod m;", Visibility::Form::None, ""},
      {"pub mod m;", Visibility::Form::Pub, ""},
      {"pub(crate) fn f() {}", Visibility::Form::Restricted, "crate"},
      {"pub(self) struct S;", Visibility::Form::Restricted, "self"},
      {"pub(super) use x::y;", Visibility::Form::Restricted, "super"},
      {"pub(in crate::a::b) mod m;", Visibility::Form::Restricted, "crate::a::b"},
      {"pub(in super::super) const C: u8 = 1;", Visibility::Form::Restricted, "super::super"},
      {"/// doc\n#[cfg(x)]\npub unsafe fn f() {}", Visibility::Form::Pub, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const SourceFile file = parse(c.text);
    const ItemList list = items(file, file.root());
    ASSERT_EQ(list.items.size(), 1U);
    // `visibility` is read from the item node, so a doc comment and an attribute before `pub` do
    // not hide it.
    const Visibility v = visibility(file, list.items[0].node);
    EXPECT_EQ(v.form, c.form);
    EXPECT_EQ(joined(v.path), c.path);
  }
}

// Each leaf of a use tree is flattened with the prefix of its enclosing groups. An alias keeps the
// source path. A leading "::" is dropped, `self` in a group stays a segment, and a comment or a
// trailing comma adds nothing.
TEST(RustSyntax, UseTrees) {
  struct Case {
    const char* text;
    std::vector<std::string> expected;  // a trailing "*" marks a glob
  };
  const Case cases[] = {
      {"use a::b::C;", {"a::b::C"}},
      {"use ::std::fmt;", {"std::fmt"}},
      {"use a::{self, b as c, d::*};", {"a::self", "a::b", "a::d::*"}},
      {"use a::{b::{c, d}, e};", {"a::b::c", "a::b::d", "a::e"}},
      {"use super::*;", {"super::*"}},
      {"use crate::x as y;", {"crate::x"}},
      {"use *;", {}},
      {"use {a, b::c};", {"a", "b::c"}},
      {"pub(crate) use self::m::{/* c */ X,};", {"self::m::X"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const SourceFile file = parse(c.text);
    const ItemList list = items(file, file.root());
    ASSERT_EQ(list.items.size(), 1U);
    std::vector<UsePath> paths;
    use_paths(file, list.items[0], paths);
    std::vector<std::string> got;
    // A glob gets "::*" appended. For `use *;` no UsePath is produced at all, so `got` stays
    // empty.
    for (const UsePath& p : paths) got.push_back(joined(p.segments) + (p.glob ? "::*" : ""));
    EXPECT_EQ(got, c.expected);
  }
}

// All eleven attributes sit on `mod x`, in source order.
TEST(RustSyntax, AttributeStringsAndPathLists) {
  const SourceFile file = parse(
      "#[path = \"gen/x.rs\"]\n#[path = \"a\\\\b\\u{e9}\\x41\\n\"]\n#[path = r\"raw\\n\"]\n#[path = b\"x\"]\n"
      "#[path = concat!(\"a\")]\n#[path]\n#[derive(Debug, ::a::B, c::D,)]\n#[derive()]\n#[derive(a b)]\n"
      "#[derive(\"x\")]\n#[derive(a,,b)]\nmod x;\n");
  const ItemList list = items(file, file.root());
  ASSERT_EQ(list.items.size(), 1U);
  const auto attrs = list.attrs_of(list.items[0]);
  ASSERT_EQ(attrs.size(), 11U);
  EXPECT_EQ(attribute_string(file, attrs[0]), "gen/x.rs");
  EXPECT_EQ(attribute_string(file, attrs[1]), "a\\b\xC3\xA9" "A\n");
  // A raw string keeps its backslash sequences unchanged.
  EXPECT_EQ(attribute_string(file, attrs[2]), "raw\\n");
  // A byte string, a macro call and a bare `#[path]` all yield nullopt.
  EXPECT_EQ(attribute_string(file, attrs[3]), std::nullopt);
  EXPECT_EQ(attribute_string(file, attrs[4]), std::nullopt);
  EXPECT_EQ(attribute_string(file, attrs[5]), std::nullopt);

  // This returns nullopt both when the attribute has no argument list, such as the bare `#[path]`,
  // and when `parse_path_list` rejects the arguments.
  const auto list_of = [&](const Attribute& a) -> std::optional<std::vector<std::string>> {
    const auto args = attribute_arguments(a);
    if (!args) return std::nullopt;
    std::vector<std::vector<std::string_view>> paths;
    if (!parse_path_list(file, *args, paths)) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& p : paths) out.push_back(joined(p));
    return out;
  };
  // A leading "::" is dropped and a trailing comma is accepted.
  EXPECT_EQ(list_of(attrs[6]), (std::vector<std::string>{"Debug", "a::B", "c::D"}));
  EXPECT_EQ(list_of(attrs[7]), std::vector<std::string>{});
  // Space-separated paths, a string literal and an empty slot between commas are each rejected as
  // a whole.
  EXPECT_EQ(list_of(attrs[8]), std::nullopt);
  EXPECT_EQ(list_of(attrs[9]), std::nullopt);
  EXPECT_EQ(list_of(attrs[10]), std::nullopt);
  EXPECT_EQ(list_of(attrs[5]), std::nullopt);
}

TEST(RustSyntax, RecoveredFileNamesItsFirstErrorLine) {
  const std::string text =
      "fn ok() {}\n"
      "\n"
      "fn broken() { let x = try!(f()); ~ }\n"
      "struct S where T: Copy;\n"
      "fn after() {}\n";
  const SourceFile file = parse(text);
  ASSERT_TRUE(file.first_error_line().has_value());
  EXPECT_EQ(*file.first_error_line(), 3U);
  EXPECT_EQ(recovery_warning("src/lib.rs", *file.first_error_line()),
            "⚠ src/lib.rs: syntax errors from line 3; the file is read as recovered");
  // The items around the error are still read.
  const ItemList list = items(file, file.root());
  // Recovery keeps the items on both sides of the error, as shown by "ok" first and "after" last.
  ASSERT_FALSE(list.items.empty());
  EXPECT_EQ(item_name(file, list.items.front()), "ok");
  EXPECT_EQ(item_name(file, list.items.back()), "after");

  // A clean parse has no error line.
  EXPECT_FALSE(parse("fn clean() {}\n").first_error_line().has_value());
  // A missing token is an error too.
  EXPECT_EQ(parse("fn a() {}\nfn b() { let x = 1 }\n").first_error_line(), 2U);
}

TEST(RustSyntax, CrlfLines) {
  const SourceFile file = parse("/// doc\r\n#[test]\r\nfn t() {\r\n}\r\nfn f() {}\r\n");
  const ItemList list = items(file, file.root());
  ASSERT_EQ(list.items.size(), 2U);
  EXPECT_EQ(item_lines(list, list.items[0]), (LineSpan{1, 4}));
  EXPECT_EQ(item_lines(list, list.items[1]), (LineSpan{5, 5}));
  EXPECT_FALSE(file.first_error_line().has_value());
}

}  // namespace
}  // namespace plugins::rust
