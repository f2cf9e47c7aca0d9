/*
 * Tests Value on its own, with no parsing or evaluation. Copies share heap text and moves leave
 * null. compare orders numbers across int, uint and double, and equals matches them. Maps refuse
 * some keys, and lookups agree on the scanned and the hashed path. list_without shares its block.
 * debug_string and format_double render values. The one-letter builders below keep the case tables
 * short.
 */
#include "platform/cel/value.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace cel {
namespace {

Value i(int64_t v) { return Value::from_int(v); }
Value u(uint64_t v) { return Value::from_uint(v); }
Value d(double v) { return Value::from_double(v); }
Value s(std::string v) { return Value::from_string(std::move(v)); }
Value list(std::vector<Value> v) { return Value::from_list(std::move(v)); }

TEST(ValueTest, CopiesShareHeapDataAndMovesLeaveNull) {
  // The text is long enough to live in a heap block; equal data() pointers then show that the copy
  // shares it, and unique() turns false.
  Value a = s("a fairly long string that does not fit a small buffer");
  Value b = a;
  EXPECT_EQ(a.text().data(), b.text().data());
  EXPECT_FALSE(a.unique());
  Value c = std::move(a);
  EXPECT_TRUE(a.is_null());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(c.text(), b.text());
}

struct OrderCase {
  Value a, b;
  Order expected;
};

TEST(ValueTest, CompareOrdersNumbersAcrossKindsAndRejectsOthers) {
  double nan = std::nan("");
  // -1 against 0u is kLess because a negative int sits below every uint. NaN gives kUnordered,
  // while kinds with no ordering, such as null or lists, give kIncomparable even when equal.
  const OrderCase cases[] = {
      {i(1), d(1.5), Order::kLess},
      {d(2.0), i(2), Order::kEqual},
      {i(-1), u(0), Order::kLess},
      {u(18446744073709551615u), i(-1), Order::kGreater},
      {u(3), d(2.5), Order::kGreater},
      {d(nan), i(1), Order::kUnordered},
      {d(nan), d(nan), Order::kUnordered},
      {s("a"), s("b"), Order::kLess},
      {s("é"), s("z"), Order::kGreater},  // by code point, not locale
      {Value::from_bool(false), Value::from_bool(true), Order::kLess},
      {s("1"), i(1), Order::kIncomparable},
      {Value::null(), Value::null(), Order::kIncomparable},
      {list({i(1)}), list({i(1)}), Order::kIncomparable},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compare(c.a, c.b), c.expected) << debug_string(c.a) << " vs " << debug_string(c.b);
  }
}

TEST(ValueTest, EqualityIsHeterogeneous) {
  EXPECT_TRUE(equals(i(1), d(1.0)));
  EXPECT_TRUE(equals(u(7), i(7)));
  EXPECT_FALSE(equals(d(std::nan("")), d(std::nan(""))));
  EXPECT_FALSE(equals(s("1"), i(1)));  // different kinds: unequal, not an error
  EXPECT_TRUE(equals(list({i(1), d(2.0)}), list({d(1.0), u(2)})));
  EXPECT_FALSE(equals(list({i(1)}), list({i(1), i(2)})));
  // Maps are equal whatever their entry order, and values match across numeric kinds, as 1 and 1.0
  // do.
  EXPECT_TRUE(equals(Value::from_map({{s("k"), i(1)}, {i(2), s("v")}}),
                     Value::from_map({{i(2), s("v")}, {s("k"), d(1.0)}})));
  EXPECT_TRUE(equals(Value::from_type(TypeId::kInt), Value::from_type(TypeId::kInt)));
}

TEST(ValueTest, MapRejectsBadAndRepeatedKeys) {
  EXPECT_TRUE(Value::from_map({{d(1.0), i(1)}}).is_error());
  EXPECT_TRUE(Value::from_map({{Value::null(), i(1)}}).is_error());
  // 0 and 0u compare equal as numbers, so the second entry repeats the first key.
  EXPECT_TRUE(Value::from_map({{i(0), i(1)}, {u(0), i(2)}}).is_error());
  EXPECT_TRUE(Value::from_map({{s("a"), i(1)}, {s("a"), i(2)}}).is_error());
}

// Lookups agree whether the map scans its entries or uses its hash index.
TEST(ValueTest, MapFindsNumericKeysAcrossKindsSmallAndLarge) {
  // 3 entries stay under the index threshold of 8 and are scanned; 40 entries build the hash
  // index.
  for (int size : {3, 40}) {
    std::vector<std::pair<Value, Value>> entries;
    for (int k = 0; k < size; ++k) {
      // Odd k are stored as int and even k as uint, so the int, uint and double lookups below
      // cross kinds.
      entries.emplace_back(k % 2 ? i(k) : u(k), s(std::to_string(k)));
    }
    entries.emplace_back(s("name"), i(-1));
    entries.emplace_back(Value::from_bool(true), i(-2));
    Value m = Value::from_map(std::move(entries));
    ASSERT_TRUE(m.is_map()) << m.text();
    for (int k = 0; k < size; ++k) {
      for (const Value& key : {i(k), u(k), d(k)}) {
        const Value* found = m.find(key);
        ASSERT_NE(found, nullptr) << size << " " << debug_string(key);
        EXPECT_EQ(found->text(), std::to_string(k));
      }
    }
    // 1.5 is fractional and matches no key; -1 appears only as a value; "nam" is a prefix of a
    // key, not a key; true is a key and false is not.
    EXPECT_EQ(m.find(d(1.5)), nullptr);
    EXPECT_EQ(m.find(i(-1)), nullptr);
    EXPECT_EQ(m.find(s("nam")), nullptr);
    ASSERT_NE(m.find(s("name")), nullptr);
    ASSERT_NE(m.find(Value::from_bool(true)), nullptr);
    EXPECT_EQ(m.find(Value::from_bool(false)), nullptr);
  }
}

// A list less one item reads like a list of its own, shares the block of
// the whole list, and is never grown in place.
TEST(ValueTest, ListWithoutOneItemSharesTheBlock) {
  const Value whole = list({s("a"), s("b"), s("c")});
  // Index 3 is past the end, so the whole list comes back unchanged.
  const struct {
    size_t index;
    const char* want;
  } cases[] = {{0, "[\"b\", \"c\"]"}, {1, "[\"a\", \"c\"]"}, {2, "[\"a\", \"b\"]"}, {3, "[\"a\", \"b\", \"c\"]"}};
  for (const auto& c : cases) {
    const Value less = Value::list_without(whole, c.index);
    EXPECT_EQ(debug_string(less), c.want) << c.index;
    const ListItems items = less.items();
    std::vector<std::string> by_index, by_iterator;
    for (size_t k = 0; k < items.size(); ++k) by_index.emplace_back(items[k].text());
    for (const Value& v : items) by_iterator.emplace_back(v.text());
    EXPECT_EQ(by_index, by_iterator) << c.index;
    EXPECT_EQ(std::vector<Value>(items.begin(), items.end()).size(), items.size()) << c.index;
    // The first kept item's text has the same address as in the whole list: the shorter list
    // shares the items rather than copying them.
    EXPECT_EQ(items[0].text().data(), whole.items()[c.index == 0 ? 1 : 0].text().data()) << c.index;
    EXPECT_FALSE(less.unique()) << c.index;
  }

  // Leaving out the only item gives an empty view that equals [] yet still shares the one-item
  // block.
  Value alone = Value::list_without(list({s("x")}), 0);
  EXPECT_TRUE(alone.items().empty());
  EXPECT_EQ(alone.items().begin(), alone.items().end());
  EXPECT_TRUE(equals(alone, list({})));
  EXPECT_FALSE(alone.unique());  // its block still holds "x"

  // Leaving out a second item makes a block of its own.
  const Value twice = Value::list_without(Value::list_without(whole, 0), 1);
  // The second removal copies: leaving out index 1 of ["b", "c"] gives ["b"].
  EXPECT_EQ(debug_string(twice), "[\"b\"]");
  EXPECT_TRUE(equals(Value::list_without(whole, 1), list({s("a"), s("c")})));
  EXPECT_FALSE(equals(Value::list_without(whole, 1), whole));
  EXPECT_EQ(debug_string(Value::list_without(i(4), 0)), "4");
  EXPECT_TRUE(Value::list_without(list({}), 0).items().empty());
}

TEST(ValueTest, DebugStringShowsKinds) {
  // The double 3 renders as 3.0 and the uint 2 as 2u, so their kinds show; bytes escape 0xff while
  // the string escapes its newline.
  EXPECT_EQ(debug_string(list({i(1), u(2), d(3), s("a\n"), Value::from_bytes("\xff"),
                               Value::null(), Value::from_type(TypeId::kList)})),
            "[1, 2u, 3.0, \"a\\n\", b\"\\xff\", null, list]");
  // format_double gives the shortest text that reads back as the same double; "-0.0045" wins here
  // because it is shorter than the exponent form.
  EXPECT_EQ(format_double(0.1), "0.1");
  EXPECT_EQ(format_double(-4.5e-3), "-0.0045");
}

}  // namespace
}  // namespace cel
