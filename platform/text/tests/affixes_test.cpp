// Texts that begin with, end with or hold one of a list of texts.
#include "platform/text/affixes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Affixes, OneOfAListAtTheEndTheStartOrAnywhere) {
  struct Case {
    std::string text;
    std::vector<std::string> list;
    bool ends;
    bool starts;
    bool contains;
  };
  const Case cases[] = {
      {"a_test.go", {"_test.go"}, true, false, true},
      {"_test.go.bak", {"_test.go"}, false, true, true},
      {"test_a.py", {"test_", ".py"}, true, true, true},
      {"a.test.ts", {".test."}, false, false, true},
      {".go", {"_test.go"}, false, false, false},  // the entry is longer than the text
      {"A_TEST.GO", {"_test.go"}, false, false, false},  // bytes, not case
      {"x", {}, false, false, false},
      {"", {""}, true, true, true},
      {"abc", {"zz", ""}, true, true, true},
      {"", {"a"}, false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text::ends_with_one_of(c.text, c.list), c.ends) << c.text;
    EXPECT_EQ(text::starts_with_one_of(c.text, c.list), c.starts) << c.text;
    EXPECT_EQ(text::contains_one_of(c.text, c.list), c.contains) << c.text;
  }
}

TEST(Affixes, TheFirstEndingInListOrderIsTheOneCut) {
  const std::vector<std::string> endings = {".py", ".pyi", "i", "e.pyi"};
  const std::string* found = text::first_ending("mod.pyi", endings);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found, &endings[1]);  // the entry itself, not an equal copy
  EXPECT_EQ(text::first_ending("mod.py", endings), &endings[0]);
  EXPECT_EQ(text::first_ending("mod.pyc", endings), nullptr);
}

}  // namespace
