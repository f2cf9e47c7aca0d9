// The shared text of edge ends and kinds: reads, compares and copies as its
// text, and its copies (and the texts a pool gives) share its characters.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/json/reader.hpp"
#include "plugin-api/record_codec.hpp"
#include "plugin-api/shared_text.hpp"

namespace {

using api::SharedText;
using namespace std::string_literals;

// Texts on both sides of the longest one held in the word itself.
const std::string kTextsOfEveryLength[] = {
    "",        "u",        "uses",     "1234567",
    "12345678", "{target}/b/b00001.go", "a\0b"s,   "\xff\xfe",
    std::string(10'000, 'x'),
};

TEST(SharedText, ReadsBackEveryLengthAndByte) {
  for (const std::string& text : kTextsOfEveryLength) {
    const SharedText shared(text);
    EXPECT_EQ(shared.view(), text);
    EXPECT_EQ(shared.size(), text.size());
    EXPECT_EQ(shared.empty(), text.empty());
    EXPECT_EQ(std::string(shared), text);
    EXPECT_EQ(shared, SharedText(std::string_view(text)));
    EXPECT_EQ(std::hash<SharedText>{}(shared), std::hash<std::string_view>{}(text));
    // A copy, a move and assignments keep the text.
    SharedText copy = shared;
    EXPECT_EQ(copy.view(), text);
    SharedText moved = std::move(copy);
    EXPECT_EQ(moved.view(), text);
    EXPECT_TRUE(copy.empty());
    const SharedText& itself = moved;
    moved = itself;
    EXPECT_EQ(moved.view(), text);
    copy = "other text, long enough to be held apart";
    copy = moved;
    EXPECT_EQ(copy.view(), text);
  }
}

TEST(SharedText, CopiesShareTheCharactersOfALongText) {
  const SharedText id("{target}/a/a00001.go");
  const SharedText copy = id;
  EXPECT_EQ(copy.data(), id.data());
  EXPECT_TRUE(copy.same(id));
  // Made apart from equal characters, two texts are equal, not the same.
  const SharedText again("{target}/a/a00001.go");
  EXPECT_NE(again.data(), id.data());
  EXPECT_FALSE(again.same(id));
  EXPECT_EQ(again, id);
  // The characters outlive the text they were made with.
  std::vector<SharedText> edges;
  {
    SharedText made(std::string(40, 'p'));
    for (int i = 0; i < 3; ++i) edges.push_back(made);
  }
  for (const SharedText& end : edges) EXPECT_EQ(end.view(), std::string(40, 'p'));
}

TEST(SharedText, OrdersAndComparesAsItsBytes) {
  // Byte order, unsigned: the order of the written snapshot.
  const std::vector<std::string> sorted = {"", "B", "a", "a-b", "a/b", "abcdefgh", "b", "\x7f", "\xc3\xa9"};
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    for (std::size_t j = 0; j < sorted.size(); ++j) {
      const SharedText a(sorted[i]), b(sorted[j]);
      EXPECT_EQ(a < b, i < j) << sorted[i] << " < " << sorted[j];
      EXPECT_EQ(a == b, i == j);
      EXPECT_EQ(a == sorted[j], i == j);
      EXPECT_EQ(a == std::string_view(sorted[j]), i == j);
      EXPECT_EQ(sorted[j] == a, i == j);
      EXPECT_EQ(a < sorted[j], i < j);
    }
  }
  EXPECT_EQ(SharedText("uses"), "uses");
  EXPECT_EQ(SharedText("a") + "/" + SharedText("b"), "a/b");
}

TEST(SharedText, FindsAsAStringView) {
  const SharedText id("{target}/pkg/file.go");
  EXPECT_TRUE(id.starts_with("{target}/"));
  EXPECT_TRUE(id.ends_with(".go"));
  EXPECT_EQ(id.find('/'), 8u);
  EXPECT_EQ(id.rfind('/'), 12u);
  EXPECT_EQ(id.find("nothing"), SharedText::npos);
  EXPECT_EQ(id.substr(9, 3), "pkg");
  // Looked up in a set of views, and in a set of strings with the shared hash.
  const std::unordered_set<std::string_view> views = {"{target}/pkg/file.go"};
  EXPECT_TRUE(views.contains(id));
  const std::unordered_set<std::string, api::SharedTextHash, api::SharedTextEqual> strings = {"{target}/pkg/file.go"};
  EXPECT_TRUE(strings.contains(id));
}

TEST(SharedTexts, EqualTextsDrawnFromAPoolShare) {
  api::SharedTexts pool;
  const SharedText first = pool.get(std::string_view("{target}/b/b00001.go"));
  const SharedText second = pool.get(std::string_view("{target}/b/b00001.go"));
  EXPECT_TRUE(first.same(second));
  const SharedText mine("{target}/a/a00001.go");
  EXPECT_TRUE(pool.get(mine).same(mine));  // the first one asked for is kept
  EXPECT_TRUE(pool.get(SharedText("{target}/a/a00001.go")).same(mine));
  EXPECT_FALSE(pool.get(std::string_view("{target}/a/a00002.go")).same(mine));
}

TEST(SharedTexts, EdgesReadBackShareTheirEnds) {
  const std::string text =
      R"([{"kind":"uses","source":"{target}/b/b00001.go","target":"{target}/a/a00001.go"},)"
      R"({"kind":"uses","source":"{target}/b/b00001.go","target":"{target}/a/a00002.go"},)"
      R"({"kind":"uses","source":"{target}/b/b00002.go","target":"{target}/a/a00001.go"}])";
  auto check = [](const std::vector<api::Edge>& edges) {
    ASSERT_EQ(edges.size(), 3u);
    EXPECT_EQ(edges[0].source, "{target}/b/b00001.go");
    EXPECT_EQ(edges[2].target, "{target}/a/a00001.go");
    EXPECT_TRUE(edges[0].source.same(edges[1].source));
    EXPECT_TRUE(edges[0].target.same(edges[2].target));
  };
  auto from_text = jsonio::from_text<std::vector<api::Edge>>(text);
  ASSERT_TRUE(from_text.ok()) << from_text.error().message();
  check(*from_text);
  auto value = jsonio::parse(text);
  ASSERT_TRUE(value.ok());
  auto from_value = jsonio::from_value<std::vector<api::Edge>>(*value);
  ASSERT_TRUE(from_value.ok()) << from_value.error().message();
  check(*from_value);
  // And are written as they were read.
  EXPECT_EQ(jsonio::to_text(*from_text, jsonio::Style::Compact), text);
}

}  // namespace
