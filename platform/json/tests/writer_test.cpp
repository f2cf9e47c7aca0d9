#include "platform/json/writer.hpp"

#include <cctype>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/json/number.hpp"
#include "platform/json/reader.hpp"

namespace {

using jsonio::Style;
using jsonio::Value;

std::string number_text(double d) {
  std::string out;
  jsonio::append_double(out, d);
  return out;
}

TEST(NumberText, ShortestDigitsAlwaysWithFractionOrExponent) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {2.0, "2.0"},
      {3.0, "3.0"},
      {-1.5, "-1.5"},
      {0.1, "0.1"},
      {1.0 / 3.0, "0.3333333333333333"},
      {123456.789, "123456.789"},
      {100000.0, "100000.0"},
      {9007199254740993.0, "9007199254740992.0"},
      // the switch to an exponent: plain below 1e21, exponent from 1e21 on
      {1e20, "100000000000000000000.0"},
      {1e21, "1e21"},
      {1.5e21, "1.5e21"},
      {-2.5e300, "-2.5e300"},
      // and at the small end: plain down to 1e-6, exponent below
      {1e-6, "0.000001"},
      {1.25e-6, "0.00000125"},
      {1e-7, "1e-7"},
      {1.5e-7, "1.5e-7"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
      {9223372036854775808.0, "9223372036854776000.0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(number_text(c.value), c.text);
    // reads back as the same double, bit for bit
    auto back = jsonio::parse(c.text);
    ASSERT_TRUE(back.ok()) << c.text;
    ASSERT_TRUE(back->is_number_float()) << c.text;
    EXPECT_EQ(std::signbit(back->get<double>()), std::signbit(c.value));
    EXPECT_EQ(back->get<double>(), c.value) << c.text;
  }
}

TEST(NumberText, NonFiniteIsNull) {
  EXPECT_EQ(number_text(std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(number_text(-std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(number_text(std::nan("")), "null");
  Value v = Value::array({std::nan(""), 1.0});
  EXPECT_EQ(jsonio::write(v, Style::Compact), "[null,1.0]");
}

TEST(Writer, PrettyAndCompactLayout) {
  Value v = Value::object();
  v["b"] = Value::array({1, -2, true, nullptr, "x"});
  v["a"] = Value::object();
  v["c"] = Value::array();
  v["d"] = Value::object({{"z", 1.5}, {"k", Value::array({Value::object()})}});
  v["u"] = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(jsonio::write(v, Style::Compact),
            R"({"a":{},"b":[1,-2,true,null,"x"],"c":[],"d":{"k":[{}],"z":1.5},"u":18446744073709551615})");
  EXPECT_EQ(jsonio::write(v, Style::Pretty),
            "{\n"
            "  \"a\": {},\n"
            "  \"b\": [\n"
            "    1,\n"
            "    -2,\n"
            "    true,\n"
            "    null,\n"
            "    \"x\"\n"
            "  ],\n"
            "  \"c\": [],\n"
            "  \"d\": {\n"
            "    \"k\": [\n"
            "      {}\n"
            "    ],\n"
            "    \"z\": 1.5\n"
            "  },\n"
            "  \"u\": 18446744073709551615\n"
            "}");
  EXPECT_EQ(jsonio::write(Value(5), Style::Pretty), "5");
  EXPECT_EQ(jsonio::write(Value::array(), Style::Pretty), "[]");
}

TEST(Writer, StringEscapesAndInvalidUtf8) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"plain", R"("plain")"},
      {"q\"b\\s/", R"("q\"b\\s/")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\x01\x1f\0", 3), R"("\u0001\u001f\u0000")"},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80 </script>", "\"caf\xC3\xA9 \xF0\x9F\x98\x80 </script>\""},
      // invalid bytes never throw: each maximal invalid subpart is U+FFFD
      {"/w/p\xFF" "q", "\"/w/p\xEF\xBF\xBDq\""},
      {"\xE2\x82" "A\x80", "\"\xEF\xBF\xBD" "A\xEF\xBF\xBD\""},
  };
  for (const auto& c : cases) {
    std::string out;
    jsonio::append_string_literal(out, c.in);
    EXPECT_EQ(out, c.out);
  }
  // the value builder repairs as well, keys are written the same way
  jsonio::ValueBuilder b;
  b.begin_object();
  b.key("k\xFF");
  b.string("v\xFF");
  b.end_object();
  EXPECT_EQ(jsonio::write(b.take(), Style::Compact), "{\"k\xEF\xBF\xBD\":\"v\xEF\xBF\xBD\"}");
}

// The characters that would steer a terminal or hide text (C0 and DEL, C1,
// the line and paragraph separators, every default-ignorable code point)
// are written as \u escapes, in keys as in values, with a surrogate
// pair above U+FFFF, so a document printed on a terminal shows none of
// them raw; reading the text back gives the very same value. Ordinary
// writing beyond ASCII, and the neighbours of those characters, stay as
// they are.
TEST(Writer, HiddenCharactersAreEscapedAndReadBackTheSame) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"nel\xC2\x85" "csi\xC2\x9b" "2J\xC2\x80\xC2\x9f", R"("nel\u0085csi\u009b2J\u0080\u009f")"},
      // DEL stands among ASCII but is a control, like ESC before it.
      {"del\x7F.py esc\x1B[2J ~\x7F\x7F", R"("del\u007f.py esc\u001b[2J ~\u007f\u007f")"},
      {"line\u2028para\u2029", R"("line\u2028para\u2029")"},
      {"evil\u202Ecod.py \u202A\u202B\u202C\u202D", R"("evil\u202ecod.py \u202a\u202b\u202c\u202d")"},
      {"\u2066a\u2069\u200E\u200F\u061C", R"("\u2066a\u2069\u200e\u200f\u061c")"},
      {"zero\u200Bwidth\u200C\u200D\u2060\u2064\u2065\u206F\u180E\uFEFF\uFFF9\uFFFB",
       R"("zero\u200bwidth\u200c\u200d\u2060\u2064\u2065\u206f\u180e\ufeff\ufff9\ufffb")"},
      {"tag\U000E0001\U000E0041\U000E007F", R"("tag\udb40\udc01\udb40\udc41\udb40\udc7f")"},
      // Joined emoji, a Persian word and a flag: the value is the same, so
      // JSON needs no rule for the joiners that join.
      {"\U0001F468\u200D\U0001F469 \u0645\u06CC\u200C\u062E \U0001F3F4\U000E0067\U000E007F",
       "\"\U0001F468\\u200d\U0001F469 \u0645\u06CC\\u200c\u062E \U0001F3F4\\udb40\\udc67\\udb40\\udc7f\""},
      // Ordinary writing, and the neighbours of the escaped characters.
      {"caf\u00E9 \u0444\u0430\u0439\u043B \u6587\u4EF6 \U0001F600\u2728 \u2014 \u2026 \u2192",
       "\"caf\u00E9 \u0444\u0430\u0439\u043B \u6587\u4EF6 \U0001F600\u2728 \u2014 \u2026 \u2192\""},
      {"\u00A0\u061B\u061D\u200A\u2010\u2027\u202F\u205F\u2070\uFEFE\uFFEF\uFFFD\U000E1000\U0001BCA4",
       "\"\u00A0\u061B\u061D\u200A\u2010\u2027\u202F\u205F\u2070\uFEFE\uFFEF\uFFFD\U000E1000\U0001BCA4\""},
      // The object replacement character and the Egyptian format controls
      // draw nothing; combining marks, even where the terminal escapes
      // them, are written as they are.
      {"obj\uFFFC \U00013000\U00013430\U00013001 e\u0301\u0341",
       "\"obj\\ufffc \U00013000\\ud80d\\udc30\U00013001 e\u0301\u0341\""},
      // Every default-ignorable code point, those ordinary writing keeps on
      // a terminal included: the soft hyphen, the combining grapheme
      // joiner, the Hangul fillers, variation selectors of every kind, the
      // tags past U+E007F.
      {"pa\u00ADss a\u034Fb \u115F\u1160\u3164\uFFA0 \u17B4 \u180B\u180F \u2764\uFE0F \U0001D173",
       "\"pa\\u00adss a\\u034fb \\u115f\\u1160\\u3164\\uffa0 \\u17b4 \\u180b\\u180f \u2764\\ufe0f \\ud834\\udd73\""},
      {"\u845B\U000E0100 \U000E0080\U000E01EF\U000E0FFF \uFFF0\uFFF8 \U0001BCA0",
       "\"\u845B\\udb40\\udd00 \\udb40\\udc80\\udb40\\uddef\\udb43\\udfff \\ufff0\\ufff8 \\ud82f\\udca0\""},
      // Cut short or invalid: repaired as before, never escaped.
      {"cut\xE2\x80", "\"cut\xEF\xBF\xBD\""},
      {"\xC2", "\"\xEF\xBF\xBD\""},
  };
  for (const auto& c : cases) {
    std::string out;
    jsonio::append_string_literal(out, c.in);
    EXPECT_EQ(out, c.out) << c.in;
    const auto back = jsonio::parse(out);
    ASSERT_TRUE(back.ok()) << out;
    if (c.in.find("cut") == std::string::npos && c.in != "\xC2") {
      EXPECT_EQ(back->get<std::string>(), c.in) << out;
    }
  }
  // Keys as values, in a whole document, both layouts.
  Value doc = Value::object();
  doc["k\u202Eey\xC2\x85"] = "v\u2028\U000E0041";
  for (Style style : {Style::Pretty, Style::Compact}) {
    const std::string text = jsonio::write(doc, style);
    EXPECT_NE(text.find(R"("k\u202eey\u0085")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("v\u2028\udb40\udc41")"), std::string::npos) << text;
    const auto back = jsonio::parse(text);
    ASSERT_TRUE(back.ok()) << text;
    EXPECT_EQ(*back, doc) << text;
  }
}

TEST(Writer, ValueBuilderMatchesTextWriter) {
  auto drive = [](jsonio::Emitter& e) {
    e.begin_object();
    e.key("a");
    e.begin_array();
    e.signed_integer(-3);
    e.unsigned_integer(3);
    e.floating(3.0);
    e.floating(std::nan(""));
    e.string("s");
    e.end_array();
    e.key("b");
    e.boolean(false);
    e.end_object();
  };
  jsonio::ValueBuilder b;
  drive(b);
  std::string text;
  jsonio::TextWriter w(text, Style::Compact);
  drive(w);
  EXPECT_EQ(jsonio::write(b.take(), Style::Compact), text);
  EXPECT_EQ(text, R"({"a":[-3,3,3.0,null,"s"],"b":false})");
}

}  // namespace

namespace {

// A writer that drains its text in pieces gives the same document, piece
// after piece, and every piece but the last is handed on before a key,
// never inside a token.
TEST(Writer, DrainsInPiecesBetweenTokens) {
  Value v = Value::object();
  for (int i = 0; i < 40; ++i) {
    v["k" + std::to_string(i)] = Value::object({{"s", "a \"quoted\" </text>"}, {"n", i}, {"l", Value::array({1.5, nullptr})}});
  }
  for (Style style : {Style::Compact, Style::Pretty}) {
    for (std::size_t chunk : {std::size_t{0}, std::size_t{1}, std::size_t{37}, std::size_t{1} << 20}) {
      std::string out;
      std::vector<std::string> pieces;
      jsonio::TextWriter writer(out, style);
      writer.drain_every(chunk, [&](std::string_view piece) { pieces.emplace_back(piece); });
      jsonio::emit(v, writer);
      std::string whole;
      for (const std::string& piece : pieces) {
        EXPECT_GE(piece.size(), chunk);
        EXPECT_TRUE(piece.ends_with('{') || piece.ends_with('}') || piece.ends_with(']') || piece.ends_with('"') ||
                    piece.ends_with('l') || piece.ends_with('e') || std::isdigit(static_cast<unsigned char>(piece.back())))
            << piece;
        whole += piece;
      }
      whole += out;
      EXPECT_EQ(whole, jsonio::write(v, style));
      EXPECT_EQ(pieces.size() > 1, chunk < 100) << chunk;
    }
  }
}

}  // namespace
