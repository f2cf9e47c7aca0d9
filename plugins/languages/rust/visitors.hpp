// The facts of one Rust file, gathered by visitors over its syntax tree:
//  - TestSpanCollector: the line spans of test functions and test modules;
//  - UnsafeCounter: `unsafe` blocks and `unsafe` fn/impl/trait declarations;
//  - NameCollector: derive, macro, attribute, type and trait names;
//  - PathCollector: every qualified path of two or more segments.
// The visitors never skip test code themselves; which items they see is
// the caller's choice (file_facts leaves test items out on request).
//
// The attribute words (`test`, `bench`, `cfg`, `derive`) are those of the
// Rust layer's `attribute_idents` table.
#pragma once

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tree_sitter/api.h>

#include "plugins/languages/rust/syntax.hpp"

namespace plugins::rust {

class Walker;

// Whether the attribute marks test code: a single-identifier path `test` or
// `bench` (any form), or `cfg(…)` whose tokens mention `test` anywhere (the
// condition is not evaluated: `cfg(not(test))` counts; `cfg(test_utils)`
// and `feature = "test"` do not).
bool is_test_attribute(const SourceFile& file, const Attribute& attr);
// Whether an identifier `test` occurs in a token list, at any depth.
bool tokens_mention_test(const SourceFile& file, TSNode token_list);
bool has_test_attribute(const SourceFile& file, std::span<const Attribute> attrs);

// Whether an item of this kind is left out as test code when it carries a
// test attribute, and its weight in a file's item count.
bool test_checked(ItemKind kind);
int item_weight(ItemKind kind);

class TestSpanCollector {
 public:
  // Appends the spans of the file's test items: free functions and modules
  // that carry a test attribute, wherever the walk reaches them (it never
  // enters a free function or a test module). A span runs from the item's
  // first attribute or doc comment to its last token.
  void walk(const SourceFile& file);
  const std::vector<LineSpan>& spans() const { return spans_; }

  bool enter(const Walker& w);

 private:
  std::vector<LineSpan> spans_;
  std::vector<Attribute> inner_;
};

// Byte-wise ordered sets of names; the views point into the file's text.
using NameSet = std::set<std::string_view>;
using PathSegments = std::vector<std::string_view>;
using PathSet = std::set<PathSegments>;

class UnsafeCounter {
 public:
  void visit(const SourceFile& file, const ItemList& list, const Item& item);
  std::int32_t count() const { return count_; }

  bool enter(const Walker& w);

 private:
  std::int32_t count_ = 0;
};

class NameCollector {
 public:
  void visit(const SourceFile& file, const ItemList& list, const Item& item);
  NameSet derives, macros, attrs, types, traits;

  bool enter(const Walker& w);

 private:
  std::vector<PathSegments> listed_;
};

class PathCollector {
 public:
  void visit(const SourceFile& file, const ItemList& list, const Item& item);
  const PathSet& paths() const { return paths_; }

  bool enter(const Walker& w);

 private:
  void add(const PathSegments& segments);

  PathSet paths_;
  PathSegments probe_;
  std::vector<PathSegments> listed_;
};

// Each path's segments joined with "::", sorted and unique.
std::set<std::string> imports_of(const PathSet& paths);

// The three fact visitors over one item in a single walk; equal to visiting
// it with PathCollector, UnsafeCounter and NameCollector in turn.
void visit_item(const SourceFile& file, const ItemList& list, const Item& item, PathCollector& paths,
                UnsafeCounter& unsafe, NameCollector& names);

// A file's facts: every top-level item visited in order, except, when
// `skip_tests` is set, the items of a test-checked kind that carry a test
// attribute. The file's own inner attributes are not visited.
struct FileFacts {
  PathCollector paths;
  UnsafeCounter unsafe;
  NameCollector names;
};
FileFacts file_facts(const SourceFile& file, bool skip_tests);

}  // namespace plugins::rust
