#include "platform/glob/ranked_set.hpp"

#include "platform/glob/pattern.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using globs::RankedSet;

struct Ranked {
  std::string pattern;
  bool directories_only;
};

RankedSet build_set(const std::vector<Ranked>& patterns, std::size_t cache_bytes = 0) {
  RankedSet::Builder builder;
  for (size_t i = 0; i < patterns.size(); ++i) {
    builder.add(patterns[i].pattern, static_cast<std::uint32_t>(i), patterns[i].directories_only);
  }
  return std::move(builder).build(cache_bytes);
}

TEST(RankedSet, TheHighestRankAmongTheMatchesWins) {
  const RankedSet set = build_set({{"*.log", false},   // 0
                                   {"keep.log", false},  // 1
                                   {"build", true},      // 2
                                   {"b*", false},        // 3
                                   {"*.log", false},     // 4: identical to 0, ranked higher
                                   {"a/**/z", false}});  // 5
  struct Case {
    const char* text;
    bool directory;
    std::int32_t best;
  };
  const Case cases[] = {
      {"x.log", false, 4},   {"keep.log", false, 4}, {"build", true, 3},  {"build", false, 3},
      {"built", false, 3},   {"a/z", false, 5},      {"a/b/c/z", true, 5}, {"a/z/x", false, RankedSet::kNone},
      {"x.lo", false, RankedSet::kNone},            {"", false, RankedSet::kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(set.best_match(c.text, c.directory), c.best) << c.text;
  EXPECT_EQ(set.size(), 6u);
}

TEST(RankedSet, PatternsForDirectoriesOnlyCountForDirectories) {
  const RankedSet set = build_set({{"x*", false}, {"x", true}});
  EXPECT_EQ(set.best_match("x", true), 1);
  EXPECT_EQ(set.best_match("x", false), 0);
}

TEST(RankedSet, AnEmptySetMatchesNothing) {
  const RankedSet set = RankedSet::Builder().build();
  EXPECT_TRUE(set.empty());
  EXPECT_EQ(set.best_match("", false), RankedSet::kNone);
  EXPECT_TRUE(set.dead(set.advance(set.start(), "a/b")));
}

TEST(RankedSet, MalformedPatternsAreLeftOut) {
  RankedSet::Builder builder;
  EXPECT_FALSE(builder.add("a[b", 0, false));
  EXPECT_FALSE(builder.add("a\\", 1, false));
  EXPECT_TRUE(builder.add("a*", 2, false));
  const RankedSet set = std::move(builder).build();
  EXPECT_EQ(set.size(), 1u);
  EXPECT_EQ(set.best_match("a[b", false), 2);
}

TEST(RankedSet, StatesCarryAReadingOnAndAStaleOneReadsNothing) {
  // A cache too small for more than the start: every new step empties it,
  // until the set matches its patterns alone. A thousand more patterns
  // (none of which matches the texts read) make an automaton too large to
  // keep building again.
  std::vector<Ranked> patterns = {{"a/*/c", false}, {"a/**/d?", false}, {"*", false}};
  for (int i = 0; i < 1000; ++i) patterns.push_back({"f" + std::to_string(i) + "/**/z?", false});
  const RankedSet set = build_set(patterns, 1);
  RankedSet::State a = set.advance(set.start(), "a/");
  ASSERT_TRUE(set.current(a));
  EXPECT_FALSE(set.dead(a));
  EXPECT_EQ(set.best_after(a, "a/d1", 2, false), 1);  // empties the cache
  EXPECT_FALSE(set.current(a));
  // Reading on from it reads nothing; the whole text is read again.
  const RankedSet::State lost = set.advance(a, "b/");
  EXPECT_FALSE(set.current(lost));
  EXPECT_FALSE(set.dead(lost));
  EXPECT_EQ(set.best_after(lost, "a/b/c", 4, false), 0);
  EXPECT_EQ(set.best_after(a, "a/xy/d1", 2, false), 1);
  a = set.advance(set.start(), "a/");
  EXPECT_EQ(set.best_after(set.advance(a, "b/"), "a/b/c", 4, false), 0);
  EXPECT_LE(set.cached_bytes(), 4096u);
  // The cache was emptied again and again: the patterns are matched alone,
  // with the same answers, and no state is current.
  for (const char* text : {"a/q/c", "b", "a/b/c/d9"}) set.best_match(text, false);
  ASSERT_TRUE(set.one_by_one());
  EXPECT_EQ(set.cached_bytes(), 0u);
  EXPECT_FALSE(set.current(set.start()));
  EXPECT_EQ(set.best_after(set.advance(set.start(), "a/"), "a/b/c", 2, false), 0);
  EXPECT_EQ(set.best_match("a/b/c/d9", false), 1);
  EXPECT_EQ(set.best_match("bc", false), 2);
  EXPECT_EQ(set.best_match("b/c", false), RankedSet::kNone);
}

TEST(RankedSet, ASmallAutomatonIsBuiltAgainAsOftenAsItsCacheIsEmptied) {
  const RankedSet set = build_set({{"a/*/c", false}, {"a/**/d?", false}, {"*", false}}, 1);
  const struct {
    const char* text;
    std::int32_t best;
  } cases[] = {{"a/b/c", 0}, {"a/x/y/d1", 1}, {"bc", 2}, {"b/c", RankedSet::kNone}, {"a/q/c", 0}};
  for (int pass = 0; pass < 3; ++pass) {
    for (const auto& c : cases) EXPECT_EQ(set.best_match(c.text, false), c.best) << c.text;
  }
  EXPECT_FALSE(set.one_by_one());
  EXPECT_TRUE(set.current(set.start()));
}

// A pattern of thousands of bytes is held as written, not as a state a
// byte of an automaton whose states grow a state at a time as the text is
// read: it still matches where it should, beside the patterns the
// automaton reads, and ranks among them.
TEST(RankedSet, LongPatternsAreMatchedAlone) {
  std::string stars;
  for (int i = 0; i < 3000; ++i) stars += "*a";
  const std::string many_a(3000, 'a');
  const std::string long_class = "x[" + std::string(2 * RankedSet::kLongPattern, 'q') + "b]";
  const RankedSet set = build_set({{stars + "*b", false},  // 0
                                   {"*b", true},           // 1
                                   {long_class, false},    // 2
                                   {"x?", false}});        // 3
  const std::string almost(2999, 'a');
  struct Case {
    std::string text;
    bool directory;
    std::int32_t best;
  };
  const Case cases[] = {
      {many_a + "b", false, 0}, {many_a + "b", true, 1}, {almost + "b", false, RankedSet::kNone},
      {"a" + many_a + "xb", false, 0}, {"xb", false, 3}, {"xz", false, 3}, {"xq", false, 3},
      {"b", true, 1}, {"a/" + many_a + "b", false, RankedSet::kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(set.best_match(c.text, c.directory), c.best) << c.text.size();
  // The automaton holds the short ones alone: its states stay few and small.
  EXPECT_LT(set.cached_bytes(), 4096u);
  const RankedSet long_only = build_set({{stars + "*b", false}, {long_class, false}});
  EXPECT_FALSE(long_only.dead(long_only.start()));
  EXPECT_EQ(long_only.best_after(long_only.advance(long_only.start(), "x"), "xq", 1, false), 1);
  EXPECT_EQ(long_only.best_match(many_a + "b", false), 0);
  EXPECT_EQ(long_only.best_match("xc", false), RankedSet::kNone);
}

// Random patterns and paths: the set must name, for every path, the highest
// rank among the patterns that match it one by one (Pattern, which the
// walker's rules used alone before), through trie sharing, identical
// patterns, classes of bytes and a cache emptied again and again.
std::string random_pattern(std::mt19937& rng) {
  static const char* atoms[] = {"a",  "b",  "/",     "*",    "**",  "**/", "?",     "[!a]", "[a-b]",
                                "\\*", "c", "[[:alpha:]]", "\\[", "ab", "/**", "[^/]", "x",   "é", "[q]"};
  std::string out;
  const int n = 1 + static_cast<int>(rng() % 6);
  for (int i = 0; i < n; ++i) out += atoms[rng() % std::size(atoms)];
  // Now and then a long one, matched alone: a run of stars or a class of
  // many members.
  switch (rng() % 16) {
    case 0:
      out += std::string(RankedSet::kLongPattern, '*');
      break;
    case 1:
      out += "[" + std::string(RankedSet::kLongPattern, 'c') + "ab]";
      break;
    default:
      break;
  }
  return out;
}

std::string random_path(std::mt19937& rng) {
  static const char* pieces[] = {"a", "b", "/", "c", "ab", "*", "[", "x", "\xc3\xa9", "\xff", "q"};
  std::string out;
  const int n = static_cast<int>(rng() % 8);
  for (int i = 0; i < n; ++i) out += pieces[rng() % std::size(pieces)];
  return out;
}

TEST(RankedSet, AgreesWithEachPatternMatchedAlone) {
  std::mt19937 rng(2024);
  int fell_back = 0;
  for (int round = 0; round < 300; ++round) {
    std::vector<Ranked> patterns;
    std::vector<globs::Pattern> alone;
    // Every tenth set is large enough to be given up for matching alone:
    // patterns of a byte no path holds, each with states of its own, come
    // first.
    const bool large = round % 10 == 0;
    for (int i = 0; large && i < 700; ++i) {
      patterns.push_back({"9" + std::to_string(i) + "/**/?", false});
      alone.push_back(globs::Pattern::compile(patterns.back().pattern, globs::Flavor::gitignore).value());
    }
    const int count = 1 + static_cast<int>(rng() % 12);
    for (int i = 0; i < count; ++i) {
      Ranked r{random_pattern(rng), rng() % 4 == 0};
      if (rng() % 5 == 0 && !patterns.empty()) r.pattern = patterns[rng() % patterns.size()].pattern;
      auto compiled = globs::Pattern::compile(r.pattern, globs::Flavor::gitignore);
      ASSERT_TRUE(compiled.ok()) << r.pattern;
      patterns.push_back(r);
      alone.push_back(std::move(compiled).value());
    }
    const RankedSet roomy = build_set(patterns);
    const RankedSet tight = build_set(patterns, 256);
    for (int k = 0; k < 40; ++k) {
      const std::string path = random_path(rng);
      for (const bool directory : {false, true}) {
        std::int32_t expected = RankedSet::kNone;
        for (size_t i = 0; i < patterns.size(); ++i) {
          if ((directory || !patterns[i].directories_only) && alone[i].matches(path))
            expected = static_cast<std::int32_t>(i);
        }
        std::string list;
        for (size_t i = large ? 700 : 0; i < patterns.size(); ++i)
          list += "'" + patterns[i].pattern + (patterns[i].directories_only ? "'(dirs) " : "' ");
        EXPECT_EQ(roomy.best_match(path, directory), expected) << list << "path '" << path << "'";
        EXPECT_EQ(tight.best_match(path, directory), expected) << list << "path '" << path << "'";
        // Read in two parts through a carried state, read again where stale.
        const size_t cut = path.empty() ? 0 : rng() % path.size();
        RankedSet::State half = tight.advance(tight.start(), path.substr(0, cut));
        EXPECT_EQ(tight.best_after(half, path, cut, directory), expected) << list << "path '" << path << "'";
        half = roomy.advance(roomy.start(), path.substr(0, cut));
        EXPECT_EQ(roomy.best_after(half, path, cut, directory), expected) << list << "path '" << path << "'";
      }
    }
    EXPECT_FALSE(roomy.one_by_one());
    if (large) fell_back += tight.one_by_one();
  }
  // The tight cache of the large sets overflows, and they then match their
  // patterns alone.
  EXPECT_GE(fell_back, 20);
}

TEST(RankedSet, ManyPatternsOfManyStarsThatDifferAtTheirEnd) {
  // Three hundred patterns that share all but their end, as a deep nest of
  // ignore files may hold in every folder.
  RankedSet::Builder builder;
  for (std::uint32_t j = 0; j < 300; ++j) builder.add("*a*a*a*a*a*a*a*a*b7_" + std::to_string(j), j, false);
  const RankedSet set = std::move(builder).build();
  EXPECT_EQ(set.best_match("xaaaaaaaaab7_299", false), 299);
  EXPECT_EQ(set.best_match("aaaaaaaab7_2", false), 2);
  EXPECT_EQ(set.best_match("aaaaaaab7_2", false), RankedSet::kNone);
  EXPECT_EQ(set.best_match("m12.py", false), RankedSet::kNone);
}

}  // namespace
