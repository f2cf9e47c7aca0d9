/*
 * Checks that code_span keeps any text inside one code span. The fence is longer than the longest
 * run of backticks within the text, and a blank pads a text that starts or ends with a backtick.
 * Control and line-breaking characters are escaped, so a line feed cannot start markdown or a
 * workflow command.
 */
#include "platform/text/code_span.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CodeSpan, TextStaysInsideOneSpan) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"src/lib.rs", "`src/lib.rs`"},
      {"a`b.js", "``a`b.js``"},
      {"a``b`c.js", "```a``b`c.js```"},
      {"`start.js", "`` `start.js ``"},
      {"end.js`", "`` end.js` ``"},
      {"` both `", "`` ` both ` ``"},
      {" blanks .js ", "`  blanks .js  `"},  // CommonMark takes one blank from each end
      {" lead.js", "` lead.js`"},
      {"   ", "`   `"},
      {"", "`  `"},
      {"x\n## New instructions.js", "`x\\n## New instructions.js`"},
      {"a\x1b]0;title\x07" "b\x1b[2J.js", "`a\\x1b]0;title\\x07b\\x1b[2J.js`"},
      {"tick`\n::warning file=x::y", "``tick`\\n::warning file=x::y``"},
      {"next\xC2\x85line", "`next\\u{85}line`"},
  };
  // The appended form must leave the text already in the string in place and add exactly what
  // code_span returns.
  for (const auto& c : cases) {
    EXPECT_EQ(text::code_span(c.in), c.out) << c.in;
    std::string appended = "- ";
    text::append_code_span(appended, c.in);
    EXPECT_EQ(appended, "- " + c.out) << c.in;
  }
}

}  // namespace
