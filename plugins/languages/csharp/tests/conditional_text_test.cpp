/*
 * Checks the two C# conditional-compilation helpers. condition_holds evaluates an #if expression
 * against a list of defined symbols, and any malformed expression counts as false. chosen_branches
 * keeps one branch of each #if group, turns every other row of the group into spaces of the same
 * length, and lists the rows it left out. The kept_rows helper reduces the blanked text to rows so
 * that the expected output reads plainly.
 */
#include "plugins/languages/csharp/conditional_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plugins::csharp::structure {
namespace {

TEST(CSharpConditions, HoldAsTheCompilerReadsThem) {
  struct Case {
    const char* condition;
    bool holds;
  };
  // Only these two symbols are defined. "RING_SPANS && (RING_POOLED || NET8_0_OR_LATER)" is false
  // because RING_SPANS is not among them.
  const std::vector<std::string> defined = {"DEBUG", "NET8"};
  const Case cases[] = {
      {"DEBUG", true},
      {"RELEASE", false},
      {"!RELEASE", true},
      {"!!DEBUG", true},
      {"DEBUG && NET8", true},
      {"DEBUG && !NET8", false},
      {"RELEASE || NET8", true},
      // && binds tighter than ||, == and != tighter than &&.
      {"DEBUG || RELEASE && false", true},
      {"(DEBUG || RELEASE) && false", false},
      {"RELEASE == false", true},
      {"DEBUG != NET8", false},
      {"RING_SPANS && (RING_POOLED || NET8_0_OR_LATER)", false},
      {"true", true},
      {"  DEBUG   // and a comment", true},
      {"DEBUG\r", true},
      // Symbols are compared byte for byte.
      {"debug", false},
      // What the compiler refuses counts as false.
      {"", false},
      {"(DEBUG", false},
      {"DEBUG)", false},
      {"DEBUG &&", false},
      {"DEBUG & NET8", false},
      {"DEBUG NET8", false},
  };
  for (const Case& c : cases) EXPECT_EQ(condition_holds(c.condition, defined), c.holds) << c.condition;
}

// With 100000 nested parentheses or negations the expected result is false, while four levels
// still evaluate to true.
TEST(CSharpConditions, DeepNestingIsRefusedNotRecursedInto) {
  const std::string deep = std::string(100000, '(') + "true" + std::string(100000, ')');
  EXPECT_FALSE(condition_holds(deep, {}));
  EXPECT_FALSE(condition_holds(std::string(100000, '!') + "true", {}));
  EXPECT_TRUE(condition_holds("((((!!true))))", {}));
}

// The rows of a text that stay as they are; "" for a row made blanks.
std::vector<std::string> kept_rows(const std::string& text) {
  // Splits at each '\n'. A trailing newline gives a last empty row, and a row of spaces alone
  // becomes "": "a\n  \nb" gives {"a", "", "b"}.
  std::vector<std::string> rows;
  size_t start = 0;
  while (true) {
    const size_t end = text.find('\n', start);
    std::string row = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (row.find_first_not_of(' ') == std::string::npos) row.clear();
    rows.push_back(row);
    if (end == std::string::npos) return rows;
    start = end + 1;
  }
}

// skipped holds 0-based indices of content rows inside branches left out; directive rows are
// blanked but never listed. For "#if X\nb\n#elif true\nc\n#elif true\nd\n#else\ne\n#endif", c at
// row 3 is kept and b, d, e at rows 1, 5, 7 are skipped.
TEST(CSharpConditions, OneBranchOfEachGroupIsKept) {
  struct Case {
    const char* name;
    std::string source;
    std::vector<std::string> rows;
    std::vector<std::uint32_t> skipped;
  };
  const Case cases[] = {
      {"the #else branch when the #if does not hold",
       "a\n#if X\nb\n#else\nc\n#endif\nd",
       {"a", "", "", "", "c", "", "d"},
       {2}},
      {"the first branch that holds, no later one",
       "#if X\nb\n#elif true\nc\n#elif true\nd\n#else\ne\n#endif",
       {"", "", "", "c", "", "", "", "", ""},
       {1, 5, 7}},
      {"a negated symbol holds",
       "#if !RING_SPANS\nb\n#else\nc\n#endif",
       {"", "b", "", "", ""},
       {3}},
      {"a group inside a branch left out is left out whole",
       "#if X\n#if !Y\nb\n#else\nc\n#endif\n#else\nd\n#endif",
       {"", "", "", "", "", "", "", "d", ""},
       {2, 4}},
      {"a group inside a branch kept chooses its own",
       "#if !X\n# if Y\nb\n# else\nc\n# endif\n#endif",
       {"", "", "", "", "c", "", ""},
       {2}},
      {"the file's own symbols, defined and undefined, are read",
       "#define X\n#define Y\n#undef Y\n#if X && !Y\nb\n#endif",
       {"#define X", "#define Y", "#undef Y", "", "b", ""},
       {}},
      {"a #define in a branch left out defines nothing",
       "#if Z\n#define X\n#endif\n#if X\nb\n#endif",
       {"", "", "", "", "", ""},
       {1, 4}},
      {"other directives stay, an #endif with no #if is passed over",
       "#region R\n#endif\n#if X\nb\n#endif\n#endregion",
       {"#region R", "", "", "", "", "#endregion"},
       {3}},
      {"a group left open runs to the end",
       "#if X\nb\nc",
       {"", "", ""},
       {1, 2}},
      {"a word that begins with a directive's is none",
       "#iffy\n#if X\nb\n#endif",
       {"#iffy", "", "", ""},
       {2}},
  };
  for (const Case& c : cases) {
    const std::optional<ChosenBranches> chosen = chosen_branches(c.source);
    ASSERT_TRUE(chosen) << c.name;
    // Blanking replaces bytes with spaces rather than dropping them, so every offset in the result
    // is the same as in the source.
    EXPECT_EQ(chosen->text.size(), c.source.size()) << c.name;
    EXPECT_EQ(kept_rows(chosen->text), c.rows) << c.name;
    EXPECT_EQ(chosen->skipped_rows, c.skipped) << c.name;
  }
}

// No #if group means no result at all, even when the text holds other directives such as #region
// or #define.
TEST(CSharpConditions, TextWithoutConditionalsIsLeftAlone) {
  EXPECT_FALSE(chosen_branches(""));
  EXPECT_FALSE(chosen_branches("namespace A {}\n#region R\n#endregion\n#define X\n"));
  // A kept row keeps every byte, multibyte characters and carriage returns.
  const std::string source = "#if !X\r\nclass Å {}\r\n#endif\r\n";
  const std::optional<ChosenBranches> chosen = chosen_branches(source);
  ASSERT_TRUE(chosen);
  // Each of the six bytes of "#if !X" and of "#endif" becomes a space, while "\r\n" and the
  // multibyte row stay byte for byte.
  EXPECT_EQ(chosen->text, "      \r\nclass Å {}\r\n      \r\n");
}

}  // namespace
}  // namespace plugins::csharp::structure
