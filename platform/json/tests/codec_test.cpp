/*
 * Checks that records decode the same on two routes and fail with the same messages. The value
 * route parses the text into a generic value and then calls from_value; the text route calls
 * from_text and reads straight from the text. On failure the text route adds " at line L column C"
 * to the value route's message. The sample records Facts and Bag, and the enumeration Mood, get
 * their field tables and names from overloads in namespace sample that take std::type_identity.
 * Further tests cover the writer's key order, maps, enumerations, the nesting limit, and the
 * TextInput callback that reports passed offsets.
 */
#include "platform/json/codec.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/json/input.hpp"
#include "platform/json/reader.hpp"

namespace sample {

// A record of the common shape: three required fields, one optional.
struct Facts {
  std::string branch;
  std::string commit;
  // A u32, so the tests below refuse both -1 and 4294967296 for it.
  std::uint32_t dirty_files = 0;
  // Present-but-empty ("") is a different value from nullopt, and only a set value is written.
  std::optional<std::string> origin;
  // The defaulted equality lets a test compare a whole record from each route against one expected
  // value.
  friend bool operator==(const Facts&, const Facts&) = default;
};

// The enumerator order matches the name order in enum_names, and the cast of i % 3 in the
// passed-text test relies on it.
enum class Mood { Calm, Busy, Idle };

// Every kind of field: defaulted, optional, defaulted-and-optional, lists,
// maps, an enumeration, a nested record and a u64.
struct Bag {
  std::string name;
  std::vector<std::string> tags;
  Mood mood = Mood::Calm;
  std::optional<Facts> facts;
  std::map<std::string, double> weights;
  std::uint64_t total = 0;
  std::string note;
  friend bool operator==(const Bag&, const Bag&) = default;
};

using jsonio::field;
using jsonio::Presence;
using jsonio::When;

// The table is built once, as a function-local static. Its field order is also the element order
// of the array form, so ["main","abc",0] fills branch, commit and dirty_files. Per the tests,
// origin may be left out of either form or given as null, and it reads as nullopt in both cases.
const jsonio::RecordTable<Facts>& record_table(std::type_identity<Facts>) {
  static const jsonio::RecordTable<Facts> table("Facts", {
      field<&Facts::branch>("branch"),
      field<&Facts::commit>("commit"),
      field<&Facts::dirty_files>("dirty_files"),
      field<&Facts::origin, When::Present>("origin", Presence::OptionalDefaulted),
  });
  return table;
}

// The span's order is the enumerators' order, and unknown_variant lists the names in that order.
std::span<const std::string_view> enum_names(std::type_identity<Mood>) {
  static constexpr std::string_view kNames[] = {"calm", "busy", "idle"};
  return kNames;
}

// Per the tests below, name, total and weights are always written. Empty tags, an empty note, the
// default mood and an unset facts are left out. In the array form the first four elements (name,
// tags, mood, facts) must be given, even when facts is null.
const jsonio::RecordTable<Bag>& record_table(std::type_identity<Bag>) {
  static const jsonio::RecordTable<Bag> table("Bag", {
      field<&Bag::name>("name"),
      field<&Bag::tags, When::NotEmpty>("tags", Presence::Defaulted),
      field<&Bag::mood, When::NotDefault>("mood", Presence::Defaulted),
      field<&Bag::facts, When::Present>("facts", Presence::Optional),
      field<&Bag::weights>("weights", Presence::Defaulted),
      field<&Bag::total>("total", Presence::Defaulted),
      field<&Bag::note, When::NotEmpty>("note", Presence::Defaulted),
  });
  return table;
}

}  // namespace sample

namespace {

using sample::Bag;
using sample::Facts;

// Decodes `text` on both routes: the value route through a parsed value,
// the text route straight from the text.
template <class T>
struct BothRoutes {
  // Holds from_value of the parsed value, or the parse error itself when parsing failed.
  error::Result<T> value;
  // Holds from_text of the same text, which is decoded whether or not the parse succeeded.
  error::Result<T> text;
};

// When parsing fails, the value route gets the parse error instead of a decoded record, so both
// fields always hold a result for the caller to check.
template <class T>
BothRoutes<T> decode(const std::string& text) {
  auto parsed = jsonio::parse(text);
  EXPECT_TRUE(parsed.ok()) << text;
  return {parsed.ok() ? jsonio::from_value<T>(*parsed) : error::Result<T>(parsed.error()),
          jsonio::from_text<T>(text)};
}

// origin is nullopt here, so a case that expects kMain must either omit origin or give it as null.
const Facts kMain{"main", "abc", 0, std::nullopt};

// The same Facts comes from the object form with its keys in any order and from the array form in
// field order. In the array form a trailing origin may be dropped or given as null.
TEST(RecordForms, ObjectAndArrayFormsGiveTheSameRecord) {
  const struct {
    std::string text;
    Facts expected;
  } cases[] = {
      {R"({"branch":"main","commit":"abc","dirty_files":0})", kMain},
      {R"({"branch":"main","commit":"abc","dirty_files":0,"origin":null})", kMain},
      {R"({"dirty_files":0,"origin":"o","commit":"abc","branch":"main"})", {"main", "abc", 0, "o"}},
      {R"(["main","abc",0])", kMain},
      {R"(["main","abc",0,null])", kMain},
      {R"(["main","abc",4294967295,""])", {"main", "abc", 4294967295u, ""}},
      // keys the record does not have are skipped, whatever they hold
      {R"({"extra":[1,{"a":[]}],"branch":"main","commit":"abc","dirty_files":0})", kMain},
  };
  // The ASSERTs stop at the first case where a route fails, because dereferencing a failed result
  // would be invalid.
  for (const auto& c : cases) {
    auto r = decode<Facts>(c.text);
    ASSERT_TRUE(r.value.ok()) << c.text << ": " << r.value.error().message();
    ASSERT_TRUE(r.text.ok()) << c.text << ": " << r.text.error().message();
    EXPECT_EQ(*r.value, c.expected) << c.text;
    EXPECT_EQ(*r.text, c.expected) << c.text;
  }
}

// Each failure case carries the message each route is expected to give.
struct Failure {
  std::string text;
  std::string value_route;  // no position
  std::string text_route;   // with position
};

// Every case decodes as Facts and must fail on both routes with exactly the given messages.
void expect_failures(const std::vector<Failure>& cases) {
  for (const auto& c : cases) {
    auto r = decode<Facts>(c.text);
    ASSERT_FALSE(r.value.ok()) << c.text;
    ASSERT_FALSE(r.text.ok()) << c.text;
    EXPECT_EQ(r.value.error().message(), c.value_route) << c.text;
    EXPECT_EQ(r.text.error().message(), c.text_route) << c.text;
  }
}

// A missing element or key is reported at the closing bracket or brace. In ["main","abc"] the "]"
// is column 14, and in {"branch":"main"} the "}" is column 17. Key matching is case-sensitive, so
// "Branch" is skipped as an unknown key and branch counts as missing.
TEST(RecordMessages, MissingFieldsAndLengths) {
  expect_failures({
      {R"(["main","abc"])", "invalid length 2, expected struct Facts with 4 elements",
       "invalid length 2, expected struct Facts with 4 elements at line 1 column 14"},
      {R"([])", "invalid length 0, expected struct Facts with 4 elements",
       "invalid length 0, expected struct Facts with 4 elements at line 1 column 2"},
      {R"({"Branch":"main","commit":"abc","dirty_files":0})", "missing field `branch`",
       "missing field `branch` at line 1 column 48"},
      {R"({"branch":"main"})", "missing field `commit`", "missing field `commit` at line 1 column 17"},
  });
}

// The text route stops after the record's four fields and finds the fifth element's "," at column
// 21: "[" is 1, "main" ends at 7, "abc" ends at 13, 0 is 15 and null ends at 20.
TEST(RecordMessages, ExtraArrayElementsDifferByRoute) {
  expect_failures({
      {R"(["main","abc",0,null,1])", "invalid length 5, expected fewer elements in array",
       "trailing characters at line 1 column 21"},
  });
}

// The text route points at the second "branch" key, at column 32. The parsed value has kept only
// the last value by then, so it cannot see the repeat.
TEST(RecordMessages, RepeatedKeysDifferByRoute) {
  const std::string text = R"({"branch":"dev","commit":"abc","branch":"main","dirty_files":0})";
  auto r = decode<Facts>(text);
  ASSERT_TRUE(r.value.ok());
  EXPECT_EQ(*r.value, kMain);  // the value keeps the last
  ASSERT_FALSE(r.text.ok());
  EXPECT_EQ(r.text.error().message(), "duplicate field `branch` at line 1 column 32");
  // also when the first value was null
  auto t = jsonio::from_text<Facts>(R"({"origin":null,"origin":"x","branch":"m","commit":"c","dirty_files":1})");
  // The text route tracks which keys it has seen, not which fields were set, so a null first value
  // still counts as given.
  ASSERT_FALSE(t.ok());
  EXPECT_EQ(t.error().message(), "duplicate field `origin` at line 1 column 16");
}

// Type and range failures point at the value itself. Column 11 follows {"branch": and column 42
// follows ..."dirty_files":. A number with a fraction or an exponent is a float even when it is
// integral: 1e2 shows as `100.0`, not as an integer.
TEST(RecordMessages, WrongTypesAndRanges) {
  expect_failures({
      {R"({"branch":null,"commit":"abc","dirty_files":0})", "invalid type: unit value, expected a string",
       "invalid type: unit value, expected a string at line 1 column 11"},
      {R"({"branch":"m","commit":"c","dirty_files":-1})", "invalid value: integer `-1`, expected u32",
       "invalid value: integer `-1`, expected u32 at line 1 column 42"},
      {R"({"branch":"m","commit":"c","dirty_files":4294967296})",
       "invalid value: integer `4294967296`, expected u32",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 42"},
      {R"({"branch":"m","commit":"c","dirty_files":"3"})", "invalid type: string \"3\", expected u32",
       "invalid type: string \"3\", expected u32 at line 1 column 42"},
      {R"({"branch":"m","commit":"c","dirty_files":12.0})", "invalid type: floating point `12.0`, expected u32",
       "invalid type: floating point `12.0`, expected u32 at line 1 column 42"},
      {R"({"branch":"m","commit":"c","dirty_files":1e2})", "invalid type: floating point `100.0`, expected u32",
       "invalid type: floating point `100.0`, expected u32 at line 1 column 42"},
      {R"({"branch":true,"commit":"c","dirty_files":1})", "invalid type: boolean `true`, expected a string",
       "invalid type: boolean `true`, expected a string at line 1 column 11"},
      {R"({"branch":[],"commit":"c","dirty_files":1})", "invalid type: sequence, expected a string",
       "invalid type: sequence, expected a string at line 1 column 11"},
      {R"({"branch":{},"commit":"c","dirty_files":1})", "invalid type: map, expected a string",
       "invalid type: map, expected a string at line 1 column 11"},
      {"5", "invalid type: integer `5`, expected struct Facts",
       "invalid type: integer `5`, expected struct Facts at line 1 column 1"},
      {R"("x\"y")", "invalid type: string \"x\\\"y\", expected struct Facts",
       "invalid type: string \"x\\\"y\", expected struct Facts at line 1 column 1"},
      // a value error comes before the check of missing keys
      {R"({"dirty_files":-1})", "invalid value: integer `-1`, expected u32",
       "invalid value: integer `-1`, expected u32 at line 1 column 16"},
  });
}

TEST(RecordMessages, SyntaxErrorsOnTheTextRouteAfterDecodingStarted) {
  auto r = jsonio::from_text<Facts>("{\"branch\":\"m\",\n \"skipped\": [1, }");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "expected value at line 2 column 17");
  auto t = jsonio::from_text<Facts>(R"({"branch":"m","commit":"c","dirty_files":1} x)");
  ASSERT_FALSE(t.ok());
  EXPECT_EQ(t.error().message(), "trailing characters at line 1 column 45");
}

TEST(RecordWriting, KeysInByteOrderAndOnlyWhatIsSet) {
  EXPECT_EQ(jsonio::to_text(kMain, jsonio::Style::Compact), R"({"branch":"main","commit":"abc","dirty_files":0})");
  Facts f = kMain;
  f.origin = "";
  EXPECT_EQ(jsonio::to_text(f, jsonio::Style::Compact),
            R"({"branch":"main","commit":"abc","dirty_files":0,"origin":""})");
  Bag bag;
  bag.name = "n";
  // Empty tags, the default mood, an unset facts and an empty note are all left out. total and
  // weights are written even at their defaults.
  EXPECT_EQ(jsonio::to_text(bag, jsonio::Style::Compact), R"({"name":"n","total":0,"weights":{}})");
  bag.mood = sample::Mood::Idle;
  bag.tags = {"b", "a", "b"};
  bag.facts = kMain;
  bag.weights = {{"z", 1.0}, {"a", 0.5}};
  bag.note = "x";
  const std::string text = jsonio::to_text(bag, jsonio::Style::Compact);
  EXPECT_EQ(text,
            R"({"facts":{"branch":"main","commit":"abc","dirty_files":0},"mood":"idle","name":"n","note":"x",)"
            R"("tags":["b","a","b"],"total":0,"weights":{"a":0.5,"z":1.0}})");
  // the generic value and the text agree
  EXPECT_EQ(jsonio::write(jsonio::to_value(bag), jsonio::Style::Compact), text);
  // and it reads back on both routes
  auto r = decode<Bag>(text);
  ASSERT_TRUE(r.value.ok() && r.text.ok());
  EXPECT_EQ(*r.value, bag);
  EXPECT_EQ(*r.text, bag);
}

// Only the value route's message is compared here, and the text route is checked for success or
// failure alone.
TEST(FieldKinds, DefaultsNullsAndArrayEnds) {
  const struct {
    std::string text;
    bool ok;
    std::string value_route;
  } cases[] = {
      // defaulted: absent takes the default, null is a type error
      {R"({"name":"n"})", true, ""},
      {R"({"name":"n","tags":null})", false, "invalid type: unit value, expected a sequence"},
      {R"({"name":"n","weights":null})", false, "invalid type: unit value, expected a map"},
      {R"({"name":"n","total":-1})", false, "invalid value: integer `-1`, expected u64"},
      {R"({"name":"n","total":18446744073709551615})", true, ""},
      {R"({"name":"n","total":18446744073709551616})", false,
       "invalid type: floating point `18446744073709552000.0`, expected u64"},
      {R"({"name":"n","weights":{"a":1,"b":-2,"c":1.5}})", true, ""},
      {R"({"name":"n","weights":{"a":"1"}})", false, "invalid type: string \"1\", expected f64"},
      {R"({"name":"n","tags":["a",1]})", false, "invalid type: integer `1`, expected a string"},
      // optional without default: null is fine, but an array must hold it
      {R"({"name":"n","facts":null})", true, ""},
      {R"(["n",[],"calm"])", false, "invalid length 3, expected struct Bag with 7 elements"},
      {R"(["n",[],"calm",null])", true, ""},
      {R"(["n"])", false, "invalid length 3, expected struct Bag with 7 elements"},
      {R"(["n",[],"calm",null,{},0,"",1])", false, "invalid length 8, expected fewer elements in array"},
      // a nested record's own messages
      {R"({"name":"n","facts":["main"]})", false, "invalid length 1, expected struct Facts with 4 elements"},
  };
  for (const auto& c : cases) {
    auto r = decode<Bag>(c.text);
    // Both routes must agree on whether each case reads.
    EXPECT_EQ(r.value.ok(), c.ok) << c.text;
    EXPECT_EQ(r.text.ok(), c.ok) << c.text;
    // The failed value route is also checked, so that error() is never taken from a successful
    // result.
    if (!c.ok && !r.value.ok()) {
      EXPECT_EQ(r.value.error().message(), c.value_route) << c.text;
    }
  }
}

// A key given twice is refused on the text route, which sees it, whether it
// sorts after the keys read before it or not; the value route has only the
// last of them.
TEST(Maps, RepeatedKeysAreRefusedWhereTheyAreSeen) {
  // The repeated key is reported at its second occurrence: column 14 in the first case and column
  // 8 in the second. The value route reads both texts without complaint.
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {R"({"b":1,"a":2,"b":3})", "duplicate field `b` at line 1 column 14"},
      {R"({"a":1,"a":2})", "duplicate field `a` at line 1 column 8"},
  };
  for (const auto& c : cases) {
    auto r = decode<std::map<std::string, double>>(c.text);
    ASSERT_TRUE(r.value.ok()) << c.text;
    ASSERT_FALSE(r.text.ok()) << c.text;
    EXPECT_EQ(r.text.error().message(), c.message) << c.text;
  }
  // Without a repeat both routes read the map, and the key order of the text does not matter to
  // the result.
  auto once = decode<std::map<std::string, double>>(R"({"b":1,"a":2})");
  ASSERT_TRUE(once.value.ok() && once.text.ok());
  EXPECT_EQ(*once.text, (std::map<std::string, double>{{"a", 1.0 + 1.0}, {"b", 1.0}}));
}

// Busy reads from the string "busy" or from a one-member object whose value is null, with
// whitespace allowed. Any other top-level kind is "expected value" on the text route, and the
// value route names the kind it found. The column of each text-route failure points at the
// offending part: the key (2), the member's value (9), the closing "}" of an empty object (2), or
// the "," before a second member (13).
TEST(Enumerations, NamesAndOneMemberObjects) {
  using sample::Mood;
  const auto names = sample::enum_names(std::type_identity<Mood>{});
  EXPECT_EQ(jsonio::unknown_variant("x", names), "unknown variant `x`, expected one of `calm`, `busy`, `idle`");
  const struct {
    std::string text;
    // An empty value_route marks a case that must read as Busy on both routes.
    std::string value_route;  // empty: reads as Busy
    std::string text_route;
  } cases[] = {
      {R"("busy")", "", ""},
      {R"({"busy":null})", "", ""},
      {R"({ "busy" : null })", "", ""},
      {R"("Busy")", "unknown variant `Busy`, expected one of `calm`, `busy`, `idle`",
       "unknown variant `Busy`, expected one of `calm`, `busy`, `idle` at line 1 column 1"},
      {R"({"nope":null})", "unknown variant `nope`, expected one of `calm`, `busy`, `idle`",
       "unknown variant `nope`, expected one of `calm`, `busy`, `idle` at line 1 column 2"},
      {R"({"busy":1})", "invalid type: integer `1`, expected unit",
       "invalid type: integer `1`, expected unit at line 1 column 9"},
      {"null", "invalid type: unit value, expected string or map", "expected value at line 1 column 1"},
      {"3", "invalid type: integer `3`, expected string or map", "expected value at line 1 column 1"},
      {"[]", "invalid type: sequence, expected string or map", "expected value at line 1 column 1"},
      {"{}", "invalid value: map, expected map with a single key", "expected value at line 1 column 2"},
      {R"({"busy":null,"idle":null})", "invalid value: map, expected map with a single key",
       "expected value at line 1 column 13"},
  };
  for (const auto& c : cases) {
    auto r = decode<Mood>(c.text);
    if (c.value_route.empty()) {
      ASSERT_TRUE(r.value.ok() && r.text.ok()) << c.text;
      EXPECT_EQ(*r.value, Mood::Busy);
      EXPECT_EQ(*r.text, Mood::Busy);
      continue;
    }
    ASSERT_FALSE(r.value.ok()) << c.text;
    ASSERT_FALSE(r.text.ok()) << c.text;
    EXPECT_EQ(r.value.error().message(), c.value_route) << c.text;
    EXPECT_EQ(r.text.error().message(), c.text_route) << c.text;
  }
  // a member name that is not a string, on the text route
  for (const char* text : {R"({5:null})", R"({true:null})", R"({null:null})", R"({[]:null})"}) {
    auto r = jsonio::from_text<Mood>(text);
    ASSERT_FALSE(r.ok()) << text;
    EXPECT_NE(r.error().message().find(", expected variant identifier at line 1 column 2"), std::string::npos)
        << r.error().message();
  }
}

// A skipped value still counts its nesting. The object at column 1 is one level, and the arrays
// start at column 19. The 127th "[" at column 145 would be the 128th open level and is refused,
// before the missing commit is ever noticed.
TEST(Lists, NestingLimitOnTheTextRoute) {
  using Deep = std::vector<std::vector<std::vector<int>>>;
  EXPECT_TRUE(jsonio::from_text<Deep>("[[[1]]]").ok());
  // a skipped value still counts its nesting
  std::string deep = R"({"branch":"m","x":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
  auto r = jsonio::from_text<Facts>(deep);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "recursion limit exceeded at line 1 column 145");
}

// What the decoding has passed is never read again: each offset handed on
// begins an element, comes at least a step after the one before, and the
// text before it may be blanked at once without changing what is decoded.
TEST(TextRoute, PassedTextIsNotReadAgain) {
  // Forty varied bags are built. mood cycles through all three names, only even bags have facts,
  // and total shifts i by 40 bits so it needs more than 32 bits.
  std::vector<Bag> bags;
  for (int i = 0; i < 40; ++i) {
    Bag bag;
    bag.name = "bag " + std::to_string(i);
    bag.tags = {"a" + std::to_string(i), "b", "c"};
    bag.mood = static_cast<sample::Mood>(i % 3);
    if (i % 2 == 0) bag.facts = Facts{"main", "c" + std::to_string(i), static_cast<std::uint32_t>(i), "o"};
    bag.weights = {{"w" + std::to_string(i), 0.5 * i}, {"x", 1.0}};
    bag.total = static_cast<std::uint64_t>(i) << 40;
    bags.push_back(std::move(bag));
  }
  // Both styles are checked, because pretty text adds whitespace between the elements.
  for (const jsonio::Style style : {jsonio::Style::Compact, jsonio::Style::Pretty}) {
    std::string text = jsonio::to_text(bags, style);
    constexpr std::size_t kStep = 100;
    std::vector<std::size_t> passed;
    std::string starts;  // the first byte of each element handed on
    jsonio::TextInput in(text);
    // The callback blanks everything before each offset it is given. Decoding must still give the
    // same bags, so text before a reported offset is never read again.
    in.on_passed(kStep, [&](std::size_t offset) {
      passed.push_back(offset);
      starts.push_back(text[offset]);
      std::fill(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\0');
    });
    std::vector<Bag> decoded;
    // finish is also required, so the whole text must be consumed with nothing after it.
    ASSERT_TRUE(jsonio::Codec<std::vector<Bag>>::read(in, decoded) && in.finish()) << in.error();
    EXPECT_EQ(decoded, bags);
    // More than ten offsets are required, so the check cannot pass with the callback hardly
    // called.
    ASSERT_GT(passed.size(), 10u);
    // Each reported offset must begin an object or a string.
    EXPECT_EQ(starts.find_first_not_of("{\""), std::string::npos) << starts;
    // Offsets must rise by at least kStep each time.
    for (std::size_t i = 1; i < passed.size(); ++i) EXPECT_GE(passed[i], passed[i - 1] + kStep);
  }
}

}  // namespace
