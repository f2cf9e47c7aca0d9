// The fact visitors over small Rust sources: the test-attribute rule, test
// spans, unsafe counts, names and qualified paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugins/languages/rust/syntax.hpp"
#include "plugins/languages/rust/tests/parse.hpp"
#include "plugins/languages/rust/visitors.hpp"

namespace plugins::rust {
namespace {

using testing::parse;

// Joins the names with commas in the set's iteration order. The expected strings below are
// alphabetical.
std::string joined_path(const NameSet& set) {
  std::string out;
  for (const std::string_view s : set) out += (out.empty() ? "" : ",") + std::string(s);
  return out;
}

// The same join for the `std::set<std::string>` that `imports_of` returns.
std::string joined_path(const std::set<std::string>& set) {
  std::string out;
  for (const std::string& s : set) out += (out.empty() ? "" : ",") + s;
  return out;
}

// Parses the text, walks it with a fresh collector and returns the spans in the collector's order.
std::vector<LineSpan> spans_of(std::string_view text) {
  const SourceFile file = parse(text);
  TestSpanCollector collector;
  collector.walk(file);
  return collector.spans();
}

// `test` and `bench` count in any form. Inside `cfg`, a bare `test` predicate counts at any depth,
// even under `not`. `test_utils`, `feature = "test"`, `cfg_attr`, `cfg = "test"`, multi-segment
// paths ending in `test` and doc comments do not count.
TEST(RustVisitors, TestAttributeRule) {
  struct Case {
    const char* attribute;
    bool test;
  };
  const Case cases[] = {
      {"#[test]", true},
      {"#[bench]", true},
      {"#[test = \"x\"]", true},
      {"#[test(x)]", true},
      {"#[cfg(test)]", true},
      {"#[cfg(not(test))]", true},
      {"#[cfg(any(unix, all(test, feature = \"x\")))]", true},
      {"#[cfg(test_utils)]", false},
      {"#[cfg(feature = \"test\")]", false},
      {"#[cfg_attr(test, allow(dead_code))]", false},
      {"#[cfg = \"test\"]", false},
      {"#[runtime::test]", false},
      {"#[tokio::test]", false},
      {"/// test", false},
      {"#[inline]", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attribute);
    // The attribute goes on its own line above a function, so exactly one item with one attribute
    // is read.
    const std::string text = std::string(c.attribute) + "\nfn f() {}\n";
    const SourceFile file = parse(text);
    const ItemList list = items(file, file.root());
    ASSERT_EQ(list.items.size(), 1U);
    const auto attrs = list.attrs_of(list.items[0]);
    ASSERT_EQ(attrs.size(), 1U);
    EXPECT_EQ(is_test_attribute(file, attrs[0]), c.test);
  }
}

// Spans are 1-based and inclusive, and they start at the first doc comment even across a plain
// comment. A test function inside a test module adds no span of its own. Method bodies, const
// initialisers and trait default methods are searched, but a free function's body is not.
TEST(RustVisitors, TestSpans) {
  struct Case {
    const char* text;
    std::vector<LineSpan> spans;
  };
  const Case cases[] = {
      // A test function with three doc lines and a plain comment.
      {"fn a() {}\n/// one\n/// two\n// plain\n/// three\n#[test]\nfn t() {\n}\n", {{2, 8}}},
      // A test function inside a test module: the module's span alone.
      {"#[cfg(test)]\nmod tests {\n    #[test]\n    fn t() {}\n}\n", {{1, 5}}},
      // A test function inside a plain module; one in a method body.
      {"mod m {\n    #[test]\n    fn t() {}\n}\nimpl S {\n    fn m() {\n        #[test] fn u() {}\n    }\n}\n",
       {{2, 3}, {7, 7}}},
      // A test module inside a free function's body is never reached.
      {"fn f() {\n    #[cfg(test)]\n    mod t {}\n}\n", {}},
      // impl blocks, methods, uses, structs and consts are not recorded.
      {"#[cfg(test)]\nimpl S {\n    #[test]\n    fn m() {}\n}\n#[cfg(test)]\nuse x::y;\n#[cfg(test)]\nstruct S;\n"
       "#[cfg(test)]\nconst C: u8 = 1;\n",
       {}},
      // A module declaration; an inner attribute makes a test module too.
      {"#[cfg(test)]\nmod tests;\nmod inner {\n    #![cfg(test)]\n}\n", {{1, 2}, {3, 5}}},
      // Nested in a const initialiser and in a trait's default method.
      {"const C: () = {\n    #[test]\n    fn t() {}\n};\ntrait T {\n    fn d() {\n        #[test] fn u() {}\n    }\n}\n",
       {{2, 3}, {7, 7}}},
      {"#[runtime::test]\nasync fn t() {}\n#[cfg(test_utils)]\nfn u() {}\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(spans_of(c.text), c.spans);
  }
}

// Counted: unsafe functions, impls, traits, trait methods and blocks, including a block inside a
// closure. Not counted: extern blocks and their functions, function pointer types and tokens
// inside macro arguments.
TEST(RustVisitors, UnsafeCounts) {
  struct Case {
    const char* text;
    std::int32_t count;
  };
  const Case cases[] = {
      {"unsafe fn f() { unsafe { g() } }", 2},
      {"unsafe impl Send for S {}", 1},
      {"unsafe trait T { unsafe fn m(); }", 2},
      {"trait T { unsafe fn m() {} fn n(); }", 1},
      {"impl S { unsafe fn m() {} }", 1},
      {"unsafe extern \"C\" { fn f(); }", 0},
      {"extern \"C\" { unsafe fn f(); }", 0},
      {"pub unsafe extern \"C\" fn f() {}", 1},
      {"fn f() { let p: unsafe fn() = g; }", 0},
      {"fn f() { m!(unsafe { x }); }", 0},
      {"mod m { fn f() { let c = || unsafe { 1 }; } }", 1},
      {"const unsafe fn f() {}", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const SourceFile file = parse(c.text);
    // Passing false keeps test items in the facts; the last-but-one test passes true to drop them.
    EXPECT_EQ(file_facts(file, false).unsafe.count(), c.count);
  }
}

// Derives, macros and attributes are recorded by their last segment. `allow`, `cfg`, `cfg_attr`
// and doc comments are not recorded as attributes, but field attributes are. Unions, associated
// types and extern types are not types. An `r#` prefix is kept, and a raw function name is
// recorded nowhere.
TEST(RustVisitors, Names) {
  struct Case {
    const char* text;
    const char *derives, *macros, *attrs, *types, *traits;
  };
  const Case cases[] = {
      {"#[derive(Debug, Clone, codec::Encode)]\nstruct S;", "Clone,Debug,Encode", "", "", "S", ""},
      {"#[derive]\nstruct S;\n#[derive()]\nenum E {}", "", "", "", "E,S", ""},
      {"#[allow(dead_code)]\n#[cfg(unix)]\n#[cfg_attr(unix, inline)]\n/// doc\n#[forbid(unsafe_code)]\nfn f() {}",
       "", "", "forbid", "", ""},
      {"struct S {\n    #[codec(rename = \"x\")]\n    a: u8,\n}", "", "", "codec", "S", ""},
      {"#[rustfmt::skip]\n#[runtime::main]\n#[test]\nfn f() {}", "", "", "main,skip,test", "", ""},
      {"macro_rules! m { () => {} }\nfn f() { std::println!(\"{}\", a::b); trace::info!(); }", "",
       "info,macro_rules,println", "", "", ""},
      {"union U { a: u8 }\ntrait T { type A; }\nimpl T for S { type A = u8; }\nfn f() { struct Inner; }\n"
       "type Alias = u8;",
       "", "", "", "Alias,Inner", "T"},
      {"#[doc = include_str!(\"x.md\")]\nstruct S { f: [u8; m!()] }\nextern \"C\" { type Opaque; }", "",
       "include_str,m", "", "S", ""},
      {"fn r#type() {} struct r#Struct; trait r#Trait {}", "", "", "", "r#Struct", "r#Trait"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const SourceFile file = parse(c.text);
    const FileFacts facts = file_facts(file, false);
    EXPECT_EQ(joined_path(facts.names.derives), c.derives);
    EXPECT_EQ(joined_path(facts.names.macros), c.macros);
    EXPECT_EQ(joined_path(facts.names.attrs), c.attrs);
    EXPECT_EQ(joined_path(facts.names.types), c.types);
    EXPECT_EQ(joined_path(facts.names.traits), c.traits);
  }
}

// Generic arguments and a leading "::" are stripped. A qualified self gives the trait path plus
// the method name, while a bare `<X>` prefix is dropped. `use`, `extern crate`, `cfg` predicates
// and method calls add no paths, but derive, pattern, bound, visibility and macro paths do.
TEST(RustVisitors, QualifiedPaths) {
  struct Case {
    const char* text;
    const char* imports;
  };
  const Case cases[] = {
      {"fn f() { std::mem::swap(a, b); Self::new(); Option::Some(1); x.y(); }",
       "Option::Some,Self::new,std::mem::swap"},
      {"fn f() { Vec::<String>::new(); ::std::fmt::Debug::fmt(x); }", "Vec::new,std::fmt::Debug::fmt"},
      {"fn f() -> std::collections::HashMap<String, io::Result<()>> {}", "io::Result,std::collections::HashMap"},
      {"impl fmt::Display for X {}", "fmt::Display"},
      {"fn f() { <T as fmt::Display>::fmt(x); }", "fmt::Display::fmt"},
      {"fn f() { <T as a::B<c::D>>::e(); }", "a::B::e,c::D"},
      {"fn f() { <X>::c(); <x::Y>::c(); <X>::c::d(); }", "c::d,x::Y"},
      {"fn f() { trace::info!(a::b); }", "trace::info"},
      {"#[runtime::main]\nfn f() {}", "runtime::main"},
      {"pub(in crate::a) fn f() {}", "crate::a"},
      {"use std::collections::HashMap;\nextern crate a;", ""},
      {"#[derive(codec::Encode, Debug)]\n#[cfg(a::b)]\nstruct S;", "codec::Encode"},
      {"fn f() { match x { E::A(a::b::C) => {}, S { .. } => {} } let y = a::Z { f: 1 }; }",
       "E::A,a::Z,a::b::C"},
      {"fn f<T: a::B + c::D>() where T: e::F {}", "a::B,c::D,e::F"},
      {"fn f() { let g = crate::util::parse::<u8>; super::x(); }", "crate::util::parse,super::x"},
      {"fn f() { a::B::<c::D>::e::<f::G>(); }", "a::B::e,c::D,f::G"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const SourceFile file = parse(c.text);
    EXPECT_EQ(joined_path(imports_of(file_facts(file, false).paths.paths())), c.imports);
  }
}

// A prefix path sorts before its extensions, and `imports_of` keeps both.
TEST(RustVisitors, ImportsOfPrefixPaths) {
  PathSet paths{{"a", "b", "c"}, {"a", "b"}};
  EXPECT_EQ(joined_path(imports_of(paths)), "a::b,a::b::c");
  // A prefix orders first.
  EXPECT_EQ(paths.begin()->size(), 2U);
}

// With true, the top-level test items are dropped: the `cfg(test)` extern crate, the test module
// and the `#[test]` unsafe function. Their unsafe counts and paths go with them.
TEST(RustVisitors, FileFactsLeaveTestItemsOutOnRequest) {
  const SourceFile file = parse(
      "#[cfg(test)]\nextern crate quickcheck;\n"
      "#[cfg(test)]\nmod tests { fn t() { unsafe { a::b(); } } }\n"
      "#[test]\nunsafe fn u() {}\n"
      "fn keep() { c::d(); }\n"
      "mod m {\n    #[test]\n    fn nested() { e::f(); }\n}\n");
  const FileFacts all = file_facts(file, false);
  EXPECT_EQ(all.unsafe.count(), 2);
  EXPECT_EQ(joined_path(imports_of(all.paths.paths())), "a::b,c::d,e::f");
  EXPECT_EQ(joined_path(all.names.attrs), "test");
  const FileFacts kept = file_facts(file, true);
  EXPECT_EQ(kept.unsafe.count(), 0);
  // A test item nested in a kept item is visited with it.
  EXPECT_EQ(joined_path(imports_of(kept.paths.paths())), "c::d,e::f");
  // "test" stays because the nested `#[test]` function is visited with `mod m`.
  EXPECT_EQ(joined_path(kept.names.attrs), "test");
  // The weights and test checks of the item kinds.
  const ItemList list = items(file, file.root());
  int count = 0;
  // The weights of the five top-level items sum to 4.
  for (const Item& item : list.items) count += item_weight(item.kind);
  EXPECT_EQ(count, 4);
  EXPECT_FALSE(test_checked(ItemKind::ExternCrate));
  EXPECT_TRUE(test_checked(ItemKind::Use));
}

TEST(RustVisitors, DeepNestingIsWalkedWithoutRecursion) {
  // A test function and an unsafe block 200,000 parentheses deep in a
  // constant's initialiser, which every walk enters.
  constexpr int kDepth = 200000;
  std::string text = "const C: () = ";
  text.append(kDepth, '(');
  text += "|| { #[test] fn t() {} unsafe { a::b() } }";
  text.append(kDepth, ')');
  text += ";\n";
  const SourceFile file = parse(text);
  // The text must parse cleanly, so the counts below come from a full tree and not a recovered
  // one.
  ASSERT_FALSE(file.first_error_line().has_value());
  TestSpanCollector spans;
  spans.walk(file);
  EXPECT_EQ(spans.spans(), (std::vector<LineSpan>{{1, 1}}));
  const FileFacts facts = file_facts(file, false);
  EXPECT_EQ(facts.unsafe.count(), 1);
  EXPECT_EQ(joined_path(imports_of(facts.paths.paths())), "a::b");
}

}  // namespace
}  // namespace plugins::rust
