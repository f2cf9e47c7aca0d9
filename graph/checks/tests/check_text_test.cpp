#include "graph/checks/text.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace graph::checks {
namespace {

using I = std::int64_t;

TEST(RenderCheckText, Placeholders) {
  api::Node n;
  n.id = "{target}/src/util/a.tar.gz";
  n.name = "node-name";
  n.attributes = {{"fan_in", I{12}},   {"neg", I{-3}},        {"mi", 42.5},   {"whole", 40.0},
                  {"third", 1.0 / 3}, {"cycle", std::string("mutual")},      {"flag", true},
                  {"off", false},     {"", std::string("empty-name")},        {"big", 1e20}};
  struct Case {
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {"no braces at all", "no braces at all"},
      {"{fan_in} importers", "12 importers"},
      {"{neg}", "-3"},
      {"mi {mi}, {whole}, {third}", "mi 42.50, 40, 0.33"},
      {"{big}", "100000000000000000000"},
      {"{cycle} {flag} {off}", "mutual true false"},
      {"{path}|{name}|{stem}|{ext}|{dir}", "src/util/a.tar.gz|a.tar.gz|a.tar|gz|src/util"},
      {"{missing} stays", "{missing} stays"},
      {"{}", "empty-name"},
      {"{{fan_in}}", "{{fan_in}}"},  // the name "{fan_in" matches nothing
      {"trailing { open", "trailing { open"},
      {"a {fan_in} b {", "a 12 b {"},
  };
  for (const Case& c : cases) {
    const RenderedText rendered = render_check_text(c.text, n);
    EXPECT_EQ(rendered.text, c.want) << c.text;
    EXPECT_FALSE(rendered.cut) << c.text;
  }

  api::Node bare;
  bare.id = "README";
  EXPECT_EQ(render_check_text("{} {fan_in} [{dir}] {stem}.{ext}", bare).text, "{} {fan_in} [] README.");
}

TEST(RenderCheckText, PathAttributeWinsOverTheId) {
  api::Node n;
  n.id = "{target}/x.rs";
  n.attributes = {{"path", std::string("lib/.hidden")}, {"name", std::string("attr")}};
  EXPECT_EQ(render_check_text("{path} {name} {stem} {ext} {dir}", n).text, "lib/.hidden .hidden .hidden  lib");
}

// What a text renders to is bounded, and so is what of its template is
// read: a placeholder repeated without end makes a text of the bound, cut
// at a character boundary and ending in "…", never one of megabytes.
TEST(RenderCheckText, BoundedByItsLimit) {
  api::Node n;
  n.id = "{target}/src/a.c";  // path "src/a.c", 7 bytes
  auto repeated = [](std::string_view part, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += part;
    return out;
  };
  n.attributes = {{"note", std::string(50, 'x')}, {"accents", repeated("é", 50)}};
  const struct {
    std::string text;
    std::size_t limit;
    std::string want;
    bool cut;
  } cases[] = {
      // 5 × 7 bytes fit 35; 6 do not.
      {repeated("{path}", 5), 35, repeated("src/a.c", 5), false},
      {repeated("{path}", 6), 35, repeated("src/a.c", 4) + "src/…", true},
      {"{note}", 50, std::string(50, 'x'), false},
      {"{note}", 49, std::string(46, 'x') + "…", true},
      // Of a template past the limit no more is read, even where all of it
      // would render shorter: 10 × "c" fits 20.
      {repeated("{ext}", 10), 20, "cccc…", true},
      // Nor is a placeholder it cuts in two filled or copied.
      {"x" + repeated("{ext}", 20), 40, "x" + std::string(7, 'c') + "…", true},
      {"x" + repeated("{ext", 20), 40, "x" + repeated("{ext", 9) + "…", true},
      // Two-byte characters: the cut never splits one.
      {"{accents}", 12, "éééé…", true},
      {repeated("é", 20), 10, "ééé…", true},
  };
  for (const auto& c : cases) {
    const RenderedText rendered = render_check_text(c.text, n, c.limit);
    EXPECT_EQ(rendered.text, c.want) << c.text << " within " << c.limit;
    EXPECT_EQ(rendered.cut, c.cut) << c.text << " within " << c.limit;
    EXPECT_LE(rendered.text.size(), c.limit) << c.text;
  }

  // 400,000 placeholders (2.4 MB) make a text of the bound, not 2.8 MB.
  const RenderedText loud = render_check_text(repeated("{path}", 400'000), n);
  EXPECT_TRUE(loud.cut);
  EXPECT_LE(loud.text.size(), kRenderedTextLimit);
  EXPECT_GT(loud.text.size(), kRenderedTextLimit - 10);
  EXPECT_TRUE(loud.text.ends_with("…"));
}

}  // namespace
}  // namespace graph::checks
