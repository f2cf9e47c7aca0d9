// The compact map of named values against the ordered map it stands for.
#include <cmath>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin-api/attr_map.hpp"

namespace {

using api::AttrKey;
using api::AttrMap;
using api::AttrValue;
using I = std::int64_t;
using Model = std::map<std::string, AttrValue>;

// Names the map keeps as numbers and names it keeps as text, including an
// empty name, one with a zero byte, one that is a prefix of a known name and
// upper case that sorts before every lower-case letter.
const std::vector<std::string>& sample_names() {
  // A static local built once on first call, so every caller indexes the same seventeen names; the
  // random test picks among them by rng() % size(), so a name is often already present when it is
  // inserted or erased.
  static const std::vector<std::string> all = {"sloc", "fan_out", "fan_out_external", "fan_in", "cycle", "mi",
                                               "path", "loc", "zzz", "Kind", "", std::string("a\0b", 3),
                                               "fan_", "sloc2", "é", "n", "n1"};
  return all;
}

// Copies each entry out in iteration order, so comparing with the model's list checks contents and
// order in one step.
std::vector<std::pair<std::string, AttrValue>> listed(const AttrMap& m) {
  std::vector<std::pair<std::string, AttrValue>> out;
  for (const auto& [name, value] : m) out.emplace_back(name, value);
  return out;
}

// A std::map iterates in key order, so this is the exact sequence the AttrMap has to reproduce.
std::vector<std::pair<std::string, AttrValue>> listed(const Model& m) { return {m.begin(), m.end()}; }

// Remainder 4 has no case and falls to default with 0, so short "t" texts come up twice as often
// as the others. Case 5 gives ±2147483647, ±2147483648 or ±2147483649, the signed 32-bit limit and
// the two values just past it.
AttrValue some_value(std::mt19937& rng) {
  switch (rng() % 6) {
    case 0: return rng() % 2 == 0;
    case 1: return static_cast<I>(rng() % 2000) - 1000;
    case 5: return (rng() % 2 == 0 ? I{1} : I{-1}) * ((I{1} << 31) - 1 + static_cast<I>(rng() % 3));  // 32 bits and beyond
    case 2: return static_cast<double>(rng() % 1000) / 7.0;
    case 3: return std::string(rng() % 40, 'x');  // short and heap-held texts
    default: return std::string("t") + std::to_string(rng() % 10);
  }
}

// The fixed seed makes every run replay the same 20000 steps, so a failure reported "after step N"
// can be reproduced; each step goes to both maps, and size and full contents are compared after
// it.
TEST(AttrMap, FollowsAnOrderedMapThroughEveryChange) {
  std::mt19937 rng(35);
  AttrMap map;
  Model model;
  for (int step = 0; step < 20000; ++step) {
    const std::string& name = sample_names()[rng() % sample_names().size()];
    // Remainders 0 to 2 assign (three eighths of the steps), 3 emplaces, 4 erases by name, 5
    // erases through an iterator, 6 copies back and forth, and 7 clears once in about 50 tries or
    // else shrinks.
    switch (rng() % 8) {
      case 0:
      case 1:
      case 2: {
        const AttrValue v = some_value(rng);
        const bool fresh = map.insert_or_assign(name, v).second;
        EXPECT_EQ(fresh, model.insert_or_assign(name, v).second);
        break;
      }
      case 3: {
        const AttrValue v = some_value(rng);
        // emplace must not overwrite: when the name is already there both maps hand back the old
        // entry, so the value read through the iterator is the earlier one.
        const auto [it, stored] = map.emplace(name, v);
        const auto [mit, mstored] = model.emplace(name, v);
        ASSERT_EQ(stored, mstored);
        EXPECT_EQ(it->first, mit->first);
        EXPECT_EQ(it->second, mit->second);
        break;
      }
      case 4: EXPECT_EQ(map.erase(name), model.erase(name)); break;
      case 5: {
        const auto it = map.find(name);
        ASSERT_EQ(it == map.end(), !model.contains(name));
        if (it != map.end()) {
          // The iterator that erase returns must land on the next name in byte order; the model
          // finds that name with upper_bound on the erased name, which is already gone by then.
          const auto next = map.erase(it);
          model.erase(name);
          const auto mnext = model.upper_bound(name);
          ASSERT_EQ(next == map.end(), mnext == model.end());
          if (mnext != model.end()) {
            EXPECT_EQ(next->first, mnext->first);
          }
        }
        break;
      }
      case 6: {
        const AttrMap copy = map;
        map = copy;  // deep copies: the copy lives on alone below
        EXPECT_EQ(copy, map);
        break;
      }
      default:
        if (rng() % 50 == 0) {
          map.clear();
          model.clear();
        } else {
          map.shrink_to_fit();
        }
        break;
    }
    ASSERT_EQ(map.size(), model.size());
    ASSERT_EQ(listed(map), listed(model)) << "after step " << step;
  }
}

// Inserting in reverse list order shows that the order comes from the names and not from
// insertion; std::sort on std::string compares bytes as unsigned char, so "" comes first, "Kind"
// comes before every lower-case name and the multi-byte "é" comes last.
TEST(AttrMap, IteratesInByteOrderWhateverTheInsertionOrder) {
  AttrMap map;
  for (auto it = sample_names().rbegin(); it != sample_names().rend(); ++it) map.insert_or_assign(*it, I{1});
  std::vector<std::string> seen;
  for (const auto& [name, value] : map) seen.push_back(name);
  std::vector<std::string> sorted = sample_names();
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(seen, sorted);
}

// Equality needs the same names, each with a value of the same alternative that compares equal; so
// -0.0 matches 0.0, a NaN never matches itself, and I{3} differs from 3.0.
TEST(AttrMap, ComparesAsTheOrderedMapDoes) {
  const struct {
    AttrMap a, b;
    bool equal;
  } cases[] = {
      {{{"sloc", I{3}}, {"zzz", 1.5}}, {{"zzz", 1.5}, {"sloc", I{3}}}, true},
      {{{"sloc", I{3}}}, {{"sloc", 3.0}}, false},  // an integer is no double
      {{{"mi", -0.0}}, {{"mi", 0.0}}, true},
      {{{"mi", std::nan("")}}, {{"mi", std::nan("")}}, false},
      {{{"Kind", std::string("a")}}, {{"Kind", std::string("a")}}, true},
      {{{"Kind", std::string("a")}}, {{"Kind", std::string("b")}}, false},
      {{{"Kind", true}}, {{"kind", true}}, false},
      {{{"a", false}}, {{"a", false}, {"b", false}}, false},
      {{}, {}, true},
  };
  // PrintToString puts the left-hand map into the failure message, so the failing case can be told
  // apart from the others.
  for (const auto& c : cases) EXPECT_EQ(c.a == c.b, c.equal) << ::testing::PrintToString(c.a);
}

TEST(AttrMap, ReadsLikeTheOrderedMap) {
  AttrMap map{{"sloc", I{7}}, {"sloc", I{8}}, {"path", std::string("src/a.py")}};
  EXPECT_EQ(map.at("sloc"), AttrValue(I{7}));  // of a repeated name in a list the first stays
  EXPECT_THROW((void)map.at("cloc"), std::out_of_range);
  EXPECT_TRUE(map.contains("path"));
  EXPECT_EQ(map.count("zzz"), 0u);

  map["flag"];  // created as false
  EXPECT_EQ(map.at("flag"), AttrValue(false));
  map["flag"] = std::string("on");
  // The cast turns what operator[] returns into an AttrValue, so it can be compared with the text
  // just assigned.
  EXPECT_EQ(static_cast<AttrValue>(map["flag"]), AttrValue(std::string("on")));
  // try_emplace leaves the existing entry as it is, so second is false and "flag" still holds
  // "on".
  EXPECT_FALSE(map.try_emplace("flag", I{1}).second);

  // A text read through an iterator stays where it is while the map is
  // left alone; a number belongs to the iterator that read it.
  const auto path = map.find("path");
  // The text pointer is taken before the second find and is checked only after it, so the test
  // shows that a find leaves a text read earlier where it was.
  const auto* text = std::get_if<std::string>(&path->second);
  const auto sloc = map.find(AttrKey("sloc"));
  EXPECT_EQ(std::get<I>(sloc->second), 7);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(*text, "src/a.py");
}

// A changed copy leaves its source alone. A move leaves the source empty and gives the destination
// both entries, and move assignment replaces c's contents with b's.
TEST(AttrMap, CopiesAndMovesOwnTheirValues) {
  AttrMap a{{"Kind", std::string(100, 'k')}, {"sloc", I{1}}};
  AttrMap b = a;
  b.insert_or_assign("Kind", std::string("other"));
  EXPECT_EQ(a.at("Kind"), AttrValue(std::string(100, 'k')));
  AttrMap c = std::move(a);
  EXPECT_TRUE(a.empty());  // NOLINT(bugprone-use-after-move): a moved-from map is empty
  EXPECT_EQ(c.size(), 2u);
  c = std::move(b);
  EXPECT_EQ(c.at("Kind"), AttrValue(std::string("other")));
}

// A thousand ad hoc names are inserted from k999 down, plus "sloc". Every 37th one is read back,
// and "sloc" comes last because 's' sorts after 'k'. After reserve and shrink_to_fit the byte
// order must still hold, with "k0" first.
TEST(AttrMap, ManyNamesOfItsOwn) {
  AttrMap map;
  for (int i = 999; i >= 0; --i) map.insert_or_assign("k" + std::to_string(i), I{i});
  map.insert_or_assign("sloc", I{-1});
  ASSERT_EQ(map.size(), 1001u);
  for (int i = 0; i < 1000; i += 37) EXPECT_EQ(map.at("k" + std::to_string(i)), AttrValue(I{i}));
  EXPECT_EQ(std::prev(map.end())->first, "sloc");
  map.reserve(5000);
  map.shrink_to_fit();
  EXPECT_EQ(map.begin()->first, "k0");
}

}  // namespace
