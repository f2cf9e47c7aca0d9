/*
 * Checks that Pattern::compile and matches give the expected answers for the glob and gitignore
 * flavours, that malformed patterns fail with exact messages, and that needs() reports the bytes
 * and shortest length every match holds. Table tests feed pattern, path and expected result
 * through one helper. A random test compares the glob flavour with a regular expression built from
 * the same pattern.
 */
#include "platform/glob/pattern.hpp"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>

namespace {

using globs::Flavor;
using globs::Pattern;

struct Case {
  const char* pattern;
  const char* path;
  bool expected;
};

// Compiles each case in the given flavour; ASSERT_TRUE ends the test at the first pattern that
// fails to compile, so the cases after it go unchecked.
void expect_cases(Flavor flavor, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    auto p = Pattern::compile(c.pattern, flavor);
    ASSERT_TRUE(p.ok()) << c.pattern << ": " << p.error().message();
    EXPECT_EQ(p->matches(c.path), c.expected) << "pattern '" << c.pattern << "' path '" << c.path << "'";
  }
}

// In the glob flavour '*' and '?' cross '/', a match spans the whole path, letters keep their
// case, and "é" (two bytes) is one character for '?'. The long run of 'a' with no final 'b' must
// fail without the matcher giving up.
TEST(GlobPattern, MatchesWholePathsWithWildcardsCrossingSlashes) {
  expect_cases(Flavor::glob, {
      {"*.rs", "src/lib.rs", true},
      {"*.rs", "lib.rs", true},
      {"*.rs", "lib.rsx", false},
      {"*.PY", "a.py", false},
      {"src", "src/a.rs", false},
      {"a.rs", "xa.rs", false},
      {"", "", true},
      {"", "a", false},
      {"src/*", "src/a/b.rs", true},
      {"a?c", "a/c", true},
      {"a?c", "ac", false},
      {"?", "é", true},
      {"??", "é", false},
      {"***", "a/b", true},
      {"*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
      {"*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", true},
  });
}

TEST(GlobPattern, DoubleStarSlashMatchesZeroOrMoreDirectories) {
  expect_cases(Flavor::glob, {
      {"**/foo", "foo", true},
      {"**/foo", "a/b/foo", true},
      {"**/foo", "afoo", false},
      {"a/**/b", "a/b", true},
      {"a/**/b", "a/x/y/b", true},
      {"a/**/b", "ab", false},
      {"src/gen/**", "src/gen/a.rs", true},
      {"src/gen/**", "src/gen/x/a.rs", true},
      {"src/gen/**", "src/gen", false},
      {"src/gen/**", "src/general/a.rs", false},
      {"x**/a", "xy/a", true},  // not at a component start: a plain star
      {"x**/a", "xa", false},
  });
}

// A ']' first in a class is a member, a '-' last is literal, '!' and '^' negate, named classes may
// be combined, ranges compare whole characters, and in this flavour a class may match '/'.
TEST(GlobPattern, CharacterClasses) {
  expect_cases(Flavor::glob, {
      {"[abc]", "b", true},
      {"[abc]", "d", false},
      {"[!abc]", "d", true},
      {"[!abc]", "a", false},
      {"[^a]", "a", false},
      {"[a-c]x", "bx", true},
      {"[a-c]x", "dx", false},
      {"[]]", "]", true},
      {"[!]]", "]", false},
      {"[!]]", "x", true},
      {"[a-]", "-", true},
      {"[\\]a]", "]", true},
      {"[[:digit:]]x", "7x", true},
      {"[[:digit:]]x", "ax", false},
      {"[[:upper:][:punct:]]", "!", true},
      {"[é-ë]", "ê", true},
      {"[é-ë]", "e", false},
      {"[/]", "/", true},
      {"[!a]", "/", true},
  });
}

// Alternatives nest and may be empty, so "{}" matches only the empty path. A stray '}' or ','
// outside braces is literal, and '\\' makes the next character literal.
TEST(GlobPattern, AlternativesAndEscapes) {
  expect_cases(Flavor::glob, {
      {"{a,b}.rs", "a.rs", true},
      {"{a,b}.rs", "b.rs", true},
      {"{a,b}.rs", "c.rs", false},
      {"{a,b}.rs", "ab.rs", false},
      {"{a,{b,c}d}", "cd", true},
      {"{a,{b,c}d}", "c", false},
      {"x{,y}z", "xz", true},
      {"x{,y}z", "xyz", true},
      {"{}", "", true},
      {"{src,lib}/**/*.rs", "lib/a/b.rs", true},
      {"{src,lib}/**/*.rs", "lib.rs", false},
      {"{**/a,b}", "x/a", true},
      {"{**/a,b}", "a", true},
      {"*{ab,b}", "b", true},  // the alternatives leave no fixed tail
      {"{a,b}c{d,e}", "bce", true},
      {"{a,b}c{d,e}", "bc", false},
      {"ab*ba", "aba", false},  // fixed head and tail may not overlap
      {"ab*ba", "abba", true},
      {"**/gen/*.py", "src/gen/a.py", true},
      {"**/gen/*.py", "src/gen/a.pyc", false},
      {"**/gen/*.py", "gen/x/a.py", true},
      {"\\*", "*", true},
      {"\\*", "a", false},
      {"\\{a\\}", "{a}", true},
      {"\\a", "a", true},
      {"a}b", "a}b", true},
      {"a,b", "a,b", true},
  });
}

// A byte that begins no valid UTF-8 sequence, or a lead byte without its continuation, counts as
// one character, so '?' and '*' still match it.
TEST(GlobPattern, PathsThatAreNotUtf8) {
  expect_cases(Flavor::glob, {
      {"*", "\xff", true},
      {"a?b", "a\xff" "b", true},
      {"a?b", "a\xc3" "b", true},  // a lead byte without its continuation is one character
      {"*.py", "\xfe\xff.py", true},
      {"[!a]", "\x80", true},
  });
}

TEST(GlobPattern, GitignoreWildcardsStopAtSlashAndReadBytes) {
  expect_cases(Flavor::gitignore, {
      {"*.o", "b.o", true},
      {"*.o", "a/b.o", false},
      {"a*", "a/b", false},
      {"a?b", "a/b", false},
      {"a?b", "aéb", false},
      {"a??b", "aéb", true},
      {"[!x]", "/", false},
      {"d[/]e", "d/e", false},
      {"**/a", "a", true},
      {"**/a", "x/y/a", true},
      {"a/**", "a/b/c", true},
      {"a/**", "a", false},
      {"a/**/b", "a/b", true},
      {"a/**/b", "a/x/y/b", true},
      {"x**/a", "xa", true},
      {"x**/a", "xy/z/a", true},
      {"x**y", "x/y", false},
      {"x**y", "xzy", true},
      {"a**", "ab/c", true},
      {"a/**b", "a/x/b", false},
      {"a/**b", "a/xb", true},
      // Only a run right after the text before the first wildcard counts as
      // leading; after an earlier wildcard `**` is a single star.
      {"?x**/a", "yxa", false},
      {"?x**/a", "yxz/a", true},
      {"?x**/a", "yxz/w/a", false},
      {"**/a**/*.p?", "ab/.dot.py", true},
      {"**/a**/*.p?", "ab/ab/d e/.dot.py", false},
      {"d/*a**", "d/xa", true},
      {"d/*a**", "d/xa/b", false},
      {"d/xa**", "d/xa/b", true},
      {"y/[a]b**", "y/ab/c/z", false},
      {"a\\b**/c", "ab/c", true},
      {"a\\b**/c", "abz/c", true},
      {"a\\b**/c", "ab/x/c", false},
      {"{a,b}", "{a,b}", true},
      {"{a,b}", "a", false},
      {"[z-a]", "z", true},
      {"[z-a]", "a", false},
      {"[a-c-e]", "-", true},
      {"[a-c-e]", "d", false},
      {"\\#a", "#a", true},
  });
}

TEST(GlobPattern, MalformedPatternsAreErrorsNamingTheFault) {
  struct Bad {
    const char* pattern;
    Flavor flavor;
    const char* message;
  };
  // Eighty nested '{' must fail at offset 64, the sixty-fifth brace, before the pattern's end is
  // reached.
  const std::string deep(80, '{');
  const Bad cases[] = {
      {"[unclosed", Flavor::glob, "unclosed character class '[' at offset 0"},
      {"a[]", Flavor::glob, "unclosed character class '[' at offset 1"},
      {"[!]", Flavor::glob, "unclosed character class '[' at offset 0"},
      {"a\\", Flavor::glob, "dangling escape '\\' at the end of the pattern"},
      {"[a\\", Flavor::glob, "dangling escape '\\' at the end of the pattern"},
      {"{a,b", Flavor::glob, "unclosed '{' at offset 0"},
      {"x{a,{b}", Flavor::glob, "unclosed '{' at offset 1"},
      {"[z-a]", Flavor::glob, "invalid character range 'z-a' at offset 1"},
      {"[[:foo:]]", Flavor::glob, "unknown character class '[:foo:]' at offset 1"},
      {deep.c_str(), Flavor::glob, "alternatives nested too deeply at offset 64"},
      {"a[b", Flavor::gitignore, "unclosed character class '[' at offset 1"},
      {"ab\\", Flavor::gitignore, "dangling escape '\\' at the end of the pattern"},
  };
  for (const Bad& c : cases) {
    auto p = Pattern::compile(c.pattern, c.flavor);
    ASSERT_FALSE(p.ok()) << c.pattern;
    EXPECT_EQ(p.error().message(), c.message) << c.pattern;
  }
}

// Three hundred alternations build a large automaton; the path alternates from 'b' (i = 0), so one
// more byte or one byte fewer must fail.
TEST(GlobPattern, PatternsOfManyStates) {
  std::string pattern, path;
  for (int i = 0; i < 300; ++i) {
    pattern += "{a,b}";
    path += i % 2 ? 'a' : 'b';
  }
  auto p = Pattern::compile(pattern);
  ASSERT_TRUE(p.ok());
  EXPECT_TRUE(p->matches(path));
  EXPECT_FALSE(p->matches(path + "a"));
  EXPECT_FALSE(p->matches(path.substr(1)));
}

// What every match holds: a pattern matched alone is tried only on texts
// that hold it, so a byte or a length named here that a match may lack
// would lose that match.
TEST(GlobPattern, WhatEveryMatchHolds) {
  // For each pattern: the bytes every match must hold, a set of which every match holds at least
  // one, and the least match length.
  const struct {
    const char* pattern;
    Flavor flavor;
    const char* all;     // the bytes it needs
    const char* one_of;  // one of them ("" for any byte)
    std::size_t shortest;  // at least
  } cases[] = {
      {"*.log", Flavor::gitignore, ".glo", "", 4},
      {"a?[q]*", Flavor::gitignore, "aq", "q", 3},
      {"[!q]x[qr][\\z]?", Flavor::gitignore, "xz", "z", 5},
      {"[a-d]*[cb]", Flavor::gitignore, "", "bc", 2},  // the class of fewest
      {"**/z", Flavor::gitignore, "z", "", 1},         // the "/" of "**/" may be skipped
      {"a/**/b", Flavor::gitignore, "/ab", "", 3},     // one "/" is always there
      {"x\\*", Flavor::gitignore, "*x", "", 2},
      {"[/]", Flavor::gitignore, "", "", 1},           // matches nothing; "/" is in no class
      {"{ab,c}d", Flavor::glob, "d", "", 1},
      {"{[xy],z}", Flavor::glob, "", "", 0},           // a class an alternative may skip
      {"é?[é]", Flavor::glob, "", "", 3},              // characters of two bytes count as one
      {"\xc3\xa9", Flavor::gitignore, "\xa9\xc3", "", 2},  // bytes, in that flavour
      {"*", Flavor::gitignore, "", "", 0},
  };
  // Lists the set bytes in ascending order, so expected strings are sorted: "*.log" needs ".glo",
  // not ".log".
  auto named = [](const globs::ByteBits& bits) {
    std::string out;
    for (unsigned b = 0; b < 256; ++b) {
      if (globs::holds_byte(bits, b)) out += static_cast<char>(b);
    }
    return out;
  };
  for (const auto& c : cases) {
    auto p = Pattern::compile(c.pattern, c.flavor);
    ASSERT_TRUE(p.ok()) << c.pattern;
    const globs::Needs needs = p->needs();
    EXPECT_EQ(named(needs.all), c.all) << c.pattern;
    EXPECT_EQ(named(needs.one_of), c.one_of) << c.pattern;
    EXPECT_EQ(needs.shortest, c.shortest) << c.pattern;
  }
}

// The glob flavour against std::regex on random ASCII patterns: catches
// faults in the automaton's forks, jumps and closures.
std::string to_regex(const std::string& glob) {
  // Turns the generator's glob into an ECMAScript regex; "[\\s\\S]" is used because '.' would not
  // match a line terminator.
  std::string re;
  for (size_t i = 0; i < glob.size(); ++i) {
    const char c = glob[i];
    if (c == '*') {
      size_t j = i;
      while (j < glob.size() && glob[j] == '*') ++j;
      // A component starts at the pattern's start, after '/', or at the start of an alternative,
      // after '{' or ','.
      const bool component = i == 0 || glob[i - 1] == '/' || glob[i - 1] == '{' || glob[i - 1] == ',';
      // Two or more stars, then '/', at a component start become an optional "anything ending in
      // '/'"; setting i to j also consumes that '/'.
      if (j - i >= 2 && j < glob.size() && glob[j] == '/' && component) {
        re += "(?:[\\s\\S]*/)?";
        i = j;
      } else {
        re += "[\\s\\S]*";
        // Any other star run collapses to one "[\\s\\S]*"; i is set to the run's last star since
        // the loop adds one.
        i = j - 1;
      }
    } else if (c == '?') {
      re += "[\\s\\S]";
    } else if (c == '{') {
      re += "(?:";
    } else if (c == ',') {
      re += "|";
    } else if (c == '}') {
      re += ")";
    } else if (c == '[') {
      re += "[^";  // the generator only writes [!x]
      // Skips the '!' of "[!a]"; the 'a' and ']' after it are copied as they are.
      i += 1;
    } else {
      // Only 'a', 'b' and '/' reach here, none of which is special in a regex.
      re += c;
    }
  }
  return re;
}

std::string random_glob(std::mt19937& rng, int depth = 0) {
  static const char* atoms[] = {"a", "b", "/", "*", "**/", "?", "[!a]"};
  std::string out;
  // Zero to five items, so the empty pattern and empty alternatives are generated too.
  const int n = static_cast<int>(rng() % 6);
  for (int i = 0; i < n; ++i) {
    // Braces nest at most two levels deep, each holding two random alternatives.
    if (depth < 2 && rng() % 6 == 0) {
      out += "{" + random_glob(rng, depth + 1) + "," + random_glob(rng, depth + 1) + "}";
    } else {
      out += atoms[rng() % 7];
    }
  }
  return out;
}

TEST(GlobPattern, AgreesWithARegexOracle) {
  // A fixed seed makes every run try the same patterns and paths.
  std::mt19937 rng(12345);
  for (int round = 0; round < 1500; ++round) {
    const std::string glob = random_glob(rng);
    auto p = Pattern::compile(glob);
    ASSERT_TRUE(p.ok()) << glob;
    const std::regex oracle(to_regex(glob));
    for (int k = 0; k < 20; ++k) {
      std::string path;
      const int len = static_cast<int>(rng() % 7);
      // Paths of zero to six characters drawn only from 'a', 'b' and '/', the bytes the patterns
      // name.
      for (int i = 0; i < len; ++i) path += "ab/"[rng() % 3];
      EXPECT_EQ(p->matches(path), std::regex_match(path, oracle)) << "glob '" << glob << "' path '" << path << "'";
    }
  }
}

}  // namespace
