// Tokens the parser inserts to recover from a syntax error, for the dialect
// tests: a table of texts where the grammar inserts a token (zero width, at
// the place where the next token or comment ends) beside the same text with
// that token written. The inserted token is no text of the file, so it starts
// no row; otherwise it counts as the written one: both texts have the same
// lines, statements, branches, exits, cognitive score and number of operators
// and operands, in the file and in each function unit.
//
// Beside them, a table of empty nodes that are written, not inserted (the
// empty content a grammar gives a raw string, on the row of its closing
// quote): such a node starts its row like any other.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <string_view>

#include <tree_sitter/api.h>

#include "plugins/engine/engine.hpp"
#include "plugins/engine/parse.hpp"
#include "plugins/engine/tests/measure.hpp"

namespace plugins::engine::testing {

struct InsertedTokenCase {
  const char* inserted;  // a text where the parser inserts a token it lacks
  const char* written;   // the same text with that token written
  double sloc, cloc, blank;
};

// Whether the parse of `text` holds a token the parser inserted (one it
// marks missing, or a node of no text around such a token that the grammar
// hides), whether it holds a syntax error at all, and whether it holds a
// node of no text below the root.
struct ParseFaults {
  bool inserted = false;
  bool error = false;
  bool empty_node = false;
};

inline ParseFaults parse_faults(const TSLanguage* grammar, std::string_view text) {
  ParseFaults faults;
  auto tree = ParsedTree::parse(grammar, text);
  if (!tree) return faults;
  const TSNode root = tree->root();
  faults.error = ts_node_has_error(root);
  TSTreeCursor cursor = ts_tree_cursor_new(root);
  for (bool more = true; more;) {
    const TSNode node = ts_tree_cursor_current_node(&cursor);
    const bool empty = ts_node_start_byte(node) == ts_node_end_byte(node);
    faults.inserted = faults.inserted || ts_node_is_missing(node) || (empty && ts_node_has_error(node));
    faults.empty_node = faults.empty_node || (empty && !ts_node_eq(node, root));
    if (ts_tree_cursor_goto_first_child(&cursor)) continue;
    while (!ts_tree_cursor_goto_next_sibling(&cursor)) {
      if (!ts_tree_cursor_goto_parent(&cursor)) {
        more = false;
        break;
      }
    }
  }
  ts_tree_cursor_delete(&cursor);
  return faults;
}

// The counts an inserted token must leave as they are.
inline void expect_same_counts(const api::AstMetrics& inserted, const api::AstMetrics& written) {
  EXPECT_EQ(inserted.sloc, written.sloc);
  EXPECT_EQ(inserted.cloc, written.cloc);
  EXPECT_EQ(inserted.blank, written.blank);
  EXPECT_EQ(inserted.lloc, written.lloc);
  EXPECT_EQ(inserted.branches, written.branches);
  EXPECT_EQ(inserted.exits, written.exits);
  EXPECT_EQ(inserted.cognitive, written.cognitive);
  EXPECT_EQ(inserted.n1, written.n1);
  EXPECT_EQ(inserted.n2, written.n2);
}

template <class D>
void expect_inserted_tokens_start_no_row(std::initializer_list<InsertedTokenCase> cases, const D& dialect) {
  for (const InsertedTokenCase& c : cases) {
    SCOPED_TRACE(c.inserted);
    // The premise: the grammar inserts a token here, and the written text
    // parses cleanly.
    EXPECT_TRUE(parse_faults(dialect.language, c.inserted).inserted);
    EXPECT_FALSE(parse_faults(dialect.language, c.written).error);

    const api::AstMetrics inserted = measure(c.inserted, dialect);
    const api::AstMetrics written = measure(c.written, dialect);
    EXPECT_EQ(inserted.sloc, c.sloc);
    EXPECT_EQ(inserted.cloc, c.cloc);
    EXPECT_EQ(inserted.blank, c.blank);
    expect_same_counts(inserted, written);

    const auto inserted_units = function_units(c.inserted, dialect);
    const auto written_units = function_units(c.written, dialect);
    ASSERT_EQ(inserted_units.size(), written_units.size());
    for (std::size_t i = 0; i < inserted_units.size(); ++i) {
      SCOPED_TRACE(inserted_units[i].name);
      expect_same_counts(inserted_units[i].metrics, written_units[i].metrics);
    }
  }
}

struct EmptyNodeCase {
  const char* text;  // a text that parses cleanly and holds an empty node of its own
  double sloc, cloc, blank, lloc;
  double unit_sloc;  // of its one function unit, or -1 when it has none
};

template <class D>
void expect_empty_nodes_start_their_row(std::initializer_list<EmptyNodeCase> cases, const D& dialect) {
  for (const EmptyNodeCase& c : cases) {
    SCOPED_TRACE(c.text);
    // The premise: an empty node that the parser did not insert.
    const ParseFaults faults = parse_faults(dialect.language, c.text);
    EXPECT_TRUE(faults.empty_node);
    EXPECT_FALSE(faults.error);

    const api::AstMetrics m = measure(c.text, dialect);
    EXPECT_EQ(m.sloc, c.sloc);
    EXPECT_EQ(m.cloc, c.cloc);
    EXPECT_EQ(m.blank, c.blank);
    EXPECT_EQ(m.lloc, c.lloc);
    const auto units = function_units(c.text, dialect);
    if (c.unit_sloc < 0) {
      EXPECT_TRUE(units.empty());
    } else {
      EXPECT_EQ(units.size(), 1U);
      if (units.size() == 1) {
        EXPECT_EQ(units.front().metrics.sloc, c.unit_sloc);
      }
    }
  }
}

}  // namespace plugins::engine::testing
