#include "plugins/languages/ecmascript/key_index.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using plugins::ecmascript::KeyIndex;

// "text@position" of a key found, or "none".
std::string key_found(const KeyIndex::Key* key) {
  return key == nullptr ? "none" : key->text + "@" + std::to_string(key->at);
}

// The keys of one index, looked up by many specifiers: a key without "*"
// holds itself alone, one that ends with "*" every specifier that begins
// with its prefix; the compiler's choice takes the key that is the
// specifier itself, else the longest prefix. Keys whose prefixes share
// their beginnings, or sort apart from their texts ("a!b*" before "a*",
// "a" before "a!b"), bytes past ASCII, the empty key and "*" alone, a
// repeated key (the first kept) and a "*" inside a key (no pattern).
TEST(KeyIndex, FindsTheKeyASpecifierFallsUnder) {
  const std::vector<std::string_view> keys = {
      "~/*",   "~/lib/*", "~/lib/x", "$lib", "a*",    "a!b*",  "ab*",   "abc",    "abc*",  "a*b",
      "é/*",   "\xff*",   "~/*",     "#",    "#*",    "#/*",   "p/q/*", "p/*",    "p/q/r/*",
  };
  const KeyIndex index(keys);
  const struct {
    std::string_view specifier;
    const char* exact;
    const char* prefixed;
    const char* chosen;
  } cases[] = {
      {"~/x", "none", "~/*@0", "~/*@0"},
      {"~/lib/y", "none", "~/lib/*@1", "~/lib/*@1"},
      {"~/lib/x", "~/lib/x@2", "~/lib/*@1", "~/lib/x@2"},
      {"~/lib/", "none", "~/lib/*@1", "~/lib/*@1"},
      {"~/lib", "none", "~/*@0", "~/*@0"},
      {"~", "none", "none", "none"},
      {"$lib", "$lib@3", "none", "$lib@3"},
      {"$lib/x", "none", "none", "none"},
      {"a", "none", "a*@4", "a*@4"},
      {"a!b!", "none", "a!b*@5", "a!b*@5"},
      {"a!", "none", "a*@4", "a*@4"},
      {"abc", "abc@7", "abc*@8", "abc@7"},
      {"abcd", "none", "abc*@8", "abc*@8"},
      {"abd", "none", "ab*@6", "ab*@6"},
      {"a*b", "a*b@9", "a*@4", "a*b@9"},
      {"a*bc", "none", "a*@4", "a*@4"},
      {"é/x", "none", "é/*@10", "é/*@10"},
      {"\xff\xfe", "none", "\xff*@11", "\xff*@11"},
      {"#", "#@13", "#*@14", "#@13"},
      {"#/x", "none", "#/*@15", "#/*@15"},
      {"#x", "none", "#*@14", "#*@14"},
      {"p/q/r/s", "none", "p/q/r/*@18", "p/q/r/*@18"},
      {"p/q/s", "none", "p/q/*@16", "p/q/*@16"},
      {"p/x", "none", "p/*@17", "p/*@17"},
      {"p", "none", "none", "none"},
      {"", "none", "none", "none"},
      {"react", "none", "none", "none"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(key_found(index.exact(c.specifier)), c.exact) << c.specifier;
    EXPECT_EQ(key_found(index.longest_prefix(c.specifier)), c.prefixed) << c.specifier;
    EXPECT_EQ(key_found(index.find(c.specifier)), c.chosen) << c.specifier;
  }
}

// The empty key holds the empty specifier alone; "*" holds every
// specifier, the empty one too, but loses to any longer prefix; an index
// of no keys holds nothing.
TEST(KeyIndex, TheEmptyKeyAndTheStarAlone) {
  const KeyIndex index(std::vector<std::string_view>{"*", "", "x/*"});
  const struct {
    std::string_view specifier;
    const char* chosen;
  } cases[] = {{"", "@1"}, {"anything", "*@0"}, {"x/", "x/*@2"}, {"x", "*@0"}};
  for (const auto& c : cases) EXPECT_EQ(key_found(index.find(c.specifier)), c.chosen) << c.specifier;
  EXPECT_EQ(key_found(index.longest_prefix("")), "*@0");
  const KeyIndex none;
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(key_found(none.find("x")), "none");
  EXPECT_EQ(key_found(KeyIndex(std::vector<std::string_view>{}).longest_prefix("")), "none");
}

// Many keys of one prefix each, the longest found among them all: every
// key "k<i>/*" takes its own specifiers and none of another's ("k1/" is no
// prefix of "k10/x"), and a chain of keys each the prefix of the next
// gives the deepest that a specifier reaches.
TEST(KeyIndex, ManyKeysSharingTheirBeginnings) {
  std::vector<std::string> texts;
  for (int i = 0; i < 2'000; ++i) texts.push_back("k" + std::to_string(i) + "/*");
  std::string chain;
  for (int i = 0; i < 300; ++i) {
    chain += 'c';
    texts.push_back(chain + "*");
  }
  const KeyIndex index(std::vector<std::string_view>(texts.begin(), texts.end()));
  for (int i = 0; i < 2'000; i += 7) {
    const std::string specifier = "k" + std::to_string(i) + "/x";
    const KeyIndex::Key* key = index.find(specifier);
    ASSERT_NE(key, nullptr) << specifier;
    EXPECT_EQ(key->at, static_cast<std::size_t>(i)) << specifier;
  }
  EXPECT_EQ(index.find("k2000/x"), nullptr);
  EXPECT_EQ(index.find("k1"), nullptr);
  EXPECT_EQ(key_found(index.find(std::string(120, 'c') + "d")), std::string(120, 'c') + "*@" + std::to_string(2'119));
  EXPECT_EQ(key_found(index.find(std::string(500, 'c'))), std::string(300, 'c') + "*@" + std::to_string(2'299));
}

}  // namespace
