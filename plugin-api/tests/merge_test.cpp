/*
 * Checks deep_merge, which lays an overlay TOML table over a base table and returns the result.
 * The cases show the rules: the overlay's scalars and tables replace what the base holds of
 * another type, tables merge key by key, an op-table edits an array of names, and a "principles"
 * array of tables merges its entries by string id at any depth. The second test folds three layers
 * in order, each one merged onto the result so far.
 */
#include "plugin-api/merge.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// Formats a table back to TOML text, so a failing case prints readable "got" and "want" sections.
std::string show(const toml::table& table) {
  std::ostringstream out;
  out << toml::toml_formatter(table);
  return out.str();
}

TEST(DeepMergeTest, Layers) {
  struct Case {
    const char* name;
    const char* base;
    const char* overlay;
    const char* want;
  };
  // For principles, an entry whose id is a string replaces the base entry with that id in place;
  // any other entry is appended. A new id given twice is appended once and then replaced by its
  // second entry.
  const Case cases[] = {
      {"keys of both layers", "a = 1", "b = 2", "a = 1\nb = 2"},
      {"upper scalar wins over another type", "a = 1", "a = 'x'", "a = 'x'"},
      {"scalar replaces table", "t = { x = 1 }", "t = 's'", "t = 's'"},
      {"table replaces scalar", "t = 's'", "t = { x = 1 }", "t = { x = 1 }"},
      {"tables merge recursively", "[t]\nx = 1\ny = 2\n[t.u]\np = 1\nq = 2",
       "[t]\ny = 3\nz = 4\n[t.u]\nq = 'b'", "[t]\nx = 1\ny = 3\nz = 4\n[t.u]\np = 1\nq = 'b'"},
      {"plain array replaces array", "l = ['a', 'b']", "l = ['c']", "l = ['c']"},
      {"op-table edits array of names", "l = ['a', 'b']", "l = { add = ['x', 'a'] }",
       "l = ['a', 'b', 'x']"},
      {"op-table over empty array", "l = []", "l = { add = ['x'] }", "l = ['x']"},
      {"table without op keys replaces array", "l = ['a']", "l = { foo = 1 }",
       "l = { foo = 1 }"},
      {"op-table where base lacks the key stays a table", "", "l = { add = ['x'] }",
       "l = { add = ['x'] }"},
      {"op-table over mixed array has no effect", "l = ['a', 1]", "l = { add = ['x'] }",
       "l = ['a', 1]"},
      {"op-table over array of tables has no effect", "l = [{ id = 'a' }]",
       "l = { clear = true }", "l = [{ id = 'a' }]"},
      {"arrays of tables elsewhere do not merge by id", "l = [{ id = 'a', x = 1 }]",
       "l = [{ id = 'a' }]", "l = [{ id = 'a' }]"},
      {"principles merge by id, replacing whole entries",
       "[[principles]]\nid = 'SRP'\nlabel = 's'\n[[principles]]\nid = 'DIP'\nlabel = 'd'\nextra = 1",
       "[[principles]]\nid = 'DIP'\nlabel = 'D'\n[[principles]]\nid = 'X'",
       "[[principles]]\nid = 'SRP'\nlabel = 's'\n[[principles]]\nid = 'DIP'\nlabel = 'D'\n"
       "[[principles]]\nid = 'X'"},
      {"principle without a string id is appended", "principles = [{ id = 'A', n = 1 }]",
       "principles = [{ n = 1 }, { id = 1 }, 'A']",
       "principles = [{ id = 'A', n = 1 }, { n = 1 }, { id = 1 }, 'A']"},
      {"same new id twice: appended, then replaced", "principles = [{ id = 'A' }]",
       "principles = [{ id = 'N', n = 1 }, { id = 'N', n = 2 }]",
       "principles = [{ id = 'A' }, { id = 'N', n = 2 }]"},
      {"op-table under principles replaces the array", "principles = [{ id = 'A' }]",
       "principles = { add = ['x'] }", "principles = { add = ['x'] }"},
      {"principles at any depth", "[plugins.py]\nprinciples = [{ id = 'A', n = 1 }, { id = 'B' }]",
       "[plugins.py]\nprinciples = [{ id = 'A', n = 2 }]",
       "[plugins.py]\nprinciples = [{ id = 'A', n = 2 }, { id = 'B' }]"},
      {"principles of names are not list-patched", "principles = ['a']",
       "principles = ['b']", "principles = ['a', 'b']"},
  };
  for (const Case& c : cases) {
    const toml::table merged = api::deep_merge(toml::parse(c.base), toml::parse(c.overlay));
    // The expected text is parsed as well, so the tables are compared by content and not by
    // layout.
    const toml::table want = toml::parse(c.want);
    EXPECT_EQ(merged, want) << c.name << "\ngot:\n" << show(merged) << "\nwant:\n" << show(want);
  }
}

TEST(DeepMergeTest, FoldingLayersLowestFirst) {
  toml::table merged;
  for (const char* layer : {"a = 1\n[t]\nl = ['x', 'y']", "[t]\nl = { remove = ['x'], add = ['z'] }",
                            "a = 3\n[t]\nl = { prepend = ['w'] }"}) {
    // merged is moved in and reassigned, so each layer edits the result of the layers below it:
    // ['x', 'y'] loses x and gains z, then w is prepended, giving ['w', 'y', 'z'], while a ends as
    // 3.
    merged = api::deep_merge(std::move(merged), toml::parse(layer));
  }
  EXPECT_EQ(merged, toml::parse("a = 3\n[t]\nl = ['w', 'y', 'z']"));
}

}  // namespace
