/*
 * Tests the template parser. One test pins the embedded template text and every field parsed from
 * it; the other feeds a table of small texts through prompt_template_from_str and compares whole
 * templates, so any field a case leaves unset must come out empty.
 */
#include "graph/prompt/prompt.hpp"

#include <gtest/gtest.h>

#include "plugin-api/texts.hpp"

namespace graph::prompt {
namespace {

using Lines = std::vector<std::string>;

TEST(PromptTemplate, TheEmbeddedTemplate) {
  const std::string_view text = api::embedded_text("metrics/prompt.md");
  EXPECT_TRUE(text.starts_with("# Prompt-Generator scaffolding\n"));
  // The first line and the byte size pin the embedded text: any edit to it fails here until the
  // expected fields below are brought in line.
  EXPECT_EQ(text.size(), 1918u);
  const api::PromptTemplate t = prompt_template();
  EXPECT_EQ(t.intro, "I want to apply this to some modules in my system.");
  // The {lang} and {id} placeholders come through unfilled; filling them is left to the renderers.
  EXPECT_EQ(t.doc_note,
            "**First, before reading the source**, run `vorlix docs {lang} {id}` \u2014 it prints the full principle "
            "and, for your language, the usual cause of this exact violation and the smallest correct fix, often "
            "with a worked example and how to confirm it. Read it first: it normally names the remedy outright, so "
            "you apply it instead of re-deriving the mechanism from the code.");
  // Each non-blank task line is one entry; adjacent literals inside an entry join into one line of
  // the file.
  EXPECT_EQ(t.task, (Lines{"- Prepare a precise, detailed estimate and a report of where the modules below violate it.",
                           "- If you find more serious violations elsewhere during research, mention them in the "
                           "report too.",
                           "- Show a summary of the report in chat.",
                           "- If any violation is found, suggest saving the report to a file as a plan for a "
                           "detailed review, named `.vorlix/<YYYYMMDD-HHMMSS>-{id}.md`."}));
  EXPECT_EQ(t.focus, "**Focus the research and report primarily on the modules below.**");
  EXPECT_EQ(t.cycle_note,
            "This is **one** dependency cycle; every module in it is listed below so the whole loop is visible. Fix "
            "one cycle at a time \u2014 `--top 2`+ lists several separate cycles at once and obscures how each one "
            "connects.");
}

TEST(PromptTemplate, Sections) {
  struct Case {
    const char* name;
    const char* text;
    api::PromptTemplate want;
  };
  // with starts from a default template and lets a case set only the fields it expects to change.
  auto with = [](auto set) {
    api::PromptTemplate t;
    set(t);
    return t;
  };
  // "##intro", "### intro" and " ## intro" are no headings, since a heading must begin with "##"
  // and an ASCII space; after a real heading such lines are body text of that section, as the
  // focus case shows.
  const Case cases[] = {
      {"prose without headings", "# Title\n\nJust prose.\n", {}},
      {"not headings: no blank, three signs, indented",
       "##intro\nx\n### intro\ny\n ## intro\nz\n", {}},
      {"a non-heading line belongs to the section before it",
       "## focus\nfirst\n##intro\n### intro\n",
       with([](auto& t) { t.focus = "first ##intro ### intro"; })},
      {"blanks around the name", "##    task   \n- a\n", with([](auto& t) { t.task = {"- a"}; })},
      {"task lines: blank ones dropped, leading blanks kept, trailing ones cut",
       "## task\n- a\n\n  - b  \n\t\n",
       with([](auto& t) { t.task = {"- a", "  - b"}; })},
      {"a paragraph and blank lines become one line", "## intro\nHello\n\nworld\n",
       with([](auto& t) { t.intro = "Hello world"; })},
      {"intro lines are kept as written", "## intro\n  Hello  \nworld\n",
       with([](auto& t) { t.intro = "  Hello   world"; })},
      {"the second of two sections wins", "## focus\none\n## focus\ntwo\n## task\n- a\n## task\n- b\n",
       with([](auto& t) {
         // Both focus sections and both task sections apply in turn; each clears its field, so the
         // later one is what remains.
         t.focus = "two";
         t.task = {"- b"};
       })},
      {"an empty name drops its text", "## \nlost\n## doc_note\nkept\n", with([](auto& t) { t.doc_note = "kept"; })},
      {"unknown sections are ignored", "## other\nx\n## cycle_note\n{id} in {lang}",
       with([](auto& t) { t.cycle_note = "{id} in {lang}"; })},
      {"CR LF reads like LF", "## intro\r\nHello\r\n\r\nworld\r\n## task\r\n- a \r\n",
       with([](auto& t) {
         // The CR before each LF is removed, so the CR LF line counts as blank and "- a " then
         // loses its trailing space.
         t.intro = "Hello world";
         t.task = {"- a"};
       })},
      {"Unicode blanks are whitespace", "## \u00a0task\u2003\n- a\u3000\n\u00a0\n",
       with([](auto& t) { t.task = {"- a"}; })},
      {"a heading needs an ASCII blank after the signs", "##\u00a0task\n- a\n", {}},
  };
  // The case name is printed with any mismatch, telling which table entry failed.
  for (const Case& c : cases) EXPECT_EQ(prompt_template_from_str(c.text), c.want) << c.name;
}

}  // namespace
}  // namespace graph::prompt
