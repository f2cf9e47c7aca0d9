#include "platform/text/utf8.hpp"

#include <gtest/gtest.h>

namespace {

const std::string kFFFD(text::kReplacement);

struct Case {
  std::string input;
  bool valid;
  std::string repaired;
};

TEST(Utf8, ChecksAndRepairsByMaximalSubpart) {
  const Case cases[] = {
      {"", true, ""},
      {"plain ascii", true, "plain ascii"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true, "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {std::string("nul\0byte", 8), true, std::string("nul\0byte", 8)},
      // a stray continuation byte, and a lone lead byte at the end
      {"a\x80z", false, "a" + kFFFD + "z"},
      {"end\xC3", false, "end" + kFFFD},
      // a three-byte sequence cut short is one maximal subpart
      {"\xE2\x82" "A", false, kFFFD + "A"},
      // overlong forms and bytes that never occur
      {"\xC0\xAF", false, kFFFD + kFFFD},
      {"\xE0\x80\xAF", false, kFFFD + kFFFD + kFFFD},
      {"\xFF", false, kFFFD},
      // surrogates and values above U+10FFFF
      {"\xED\xA0\x80", false, kFFFD + kFFFD + kFFFD},
      {"\xF4\x90\x80\x80", false, kFFFD + kFFFD + kFFFD + kFFFD},
      // the highest code point and the last before the surrogates are fine
      {"\xF4\x8F\xBF\xBF\xED\x9F\xBF", true, "\xF4\x8F\xBF\xBF\xED\x9F\xBF"},
      // a four-byte lead followed by too few continuation bytes
      {"\xF0\x9F\x98" "x", false, kFFFD + "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    EXPECT_EQ(text::is_valid_utf8(c.input), c.valid);
    EXPECT_EQ(text::repair_utf8(c.input), c.repaired);
    EXPECT_TRUE(text::is_valid_utf8(text::repair_utf8(c.input)));
  }
}

TEST(Utf8, SequenceLengthAtPosition) {
  const std::string s = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x80";
  EXPECT_EQ(text::sequence_length(s, 0), 1u);
  EXPECT_EQ(text::sequence_length(s, 1), 2u);
  EXPECT_EQ(text::sequence_length(s, 3), 3u);
  EXPECT_EQ(text::sequence_length(s, 6), 4u);
  EXPECT_EQ(text::sequence_length(s, 10), 0u);
}

TEST(Utf8, DisplayPathRepairsRawBytes) {
  EXPECT_EQ(text::display_path(std::filesystem::path("/w/p\xFFq/a.rs")), "/w/p" + kFFFD + "q/a.rs");
}

TEST(Utf8, OneByteOrderMarkAtTheStartIsDropped) {
  const struct {
    std::string_view text, kept;
  } cases[] = {
      {"\xEF\xBB\xBF# Title\n", "# Title\n"},
      {"\xEF\xBB\xBF", ""},
      {"# Title\n", "# Title\n"},
      {"", ""},
      {"\xEF\xBB\xBF\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},  // a second one is text
      {"a\xEF\xBB\xBF", "a\xEF\xBB\xBF"},
      {"\xEF\xBB", "\xEF\xBB"},  // a mark cut short is no mark
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(text::without_byte_order_mark(c.text), c.kept);
  }
}

TEST(Utf8, AppendEncodesEachLength) {
  std::string out;
  for (const std::uint32_t cp : {0x41U, 0xE9U, 0x20ACU, 0x1F600U}) text::append_utf8(out, cp);
  EXPECT_EQ(out, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_TRUE(text::is_valid_utf8(out));
}

}  // namespace

namespace {

TEST(Utf8, CharacterStartMovesBackOverContinuationBytes) {
  const struct {
    std::string_view s;
    std::size_t end;
    std::size_t start;
  } cases[] = {
      {"", 0, 0},
      {"a\xC3\xA9", 1, 1},             // the first byte of "é"
      {"a\xC3\xA9", 2, 1},             // inside "é"
      {"a\xC3\xA9", 3, 3},             // the end of the text
      {"a\xC3\xA9", 9, 3},             // past it
      {"\xE2\x82\xAC" "b", 2, 0},      // inside "€", at the text's start
      {"\xF0\x9F\x98\x80" "c", 3, 0},  // inside an emoji
      {"\x80\x80x", 1, 0},             // stray continuation bytes stop at the start
  };
  for (const auto& c : cases) EXPECT_EQ(text::character_start(c.s, c.end), c.start) << c.end;
}

}  // namespace
