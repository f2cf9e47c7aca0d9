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
    EXPECT_EQ(rendered.cut, Cut::kNone) << c.text;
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
    Cut cut;
  } cases[] = {
      // 5 × 7 bytes fit 35; 6 do not: written in 36 bytes, past 35, or
      // within 36 and rendered past them.
      {repeated("{path}", 5), 35, repeated("src/a.c", 5), Cut::kNone},
      {repeated("{path}", 6), 35, repeated("src/a.c", 4) + "src/…", Cut::kWritten},
      {repeated("{path}", 6), 36, repeated("src/a.c", 4) + "src/a…", Cut::kRendered},
      {"{note}", 50, std::string(50, 'x'), Cut::kNone},
      {"{note}", 49, std::string(46, 'x') + "…", Cut::kRendered},
      // Of a template past the limit no more is read, even where all of it
      // would render shorter: 10 × "c" fits 20. It was written past the
      // limit, not rendered past it.
      {repeated("{ext}", 10), 20, "cccc…", Cut::kWritten},
      // Nor is a placeholder it cuts in two filled or copied.
      {"x" + repeated("{ext}", 20), 40, "x" + std::string(7, 'c') + "…", Cut::kWritten},
      {"x" + repeated("{ext", 20), 40, "x" + repeated("{ext", 9) + "…", Cut::kWritten},
      // Written past the limit and rendered past it from what was read.
      {repeated("{note}", 10), 20, std::string(17, 'x') + "…", Cut::kWritten},
      // Two-byte characters: the cut never splits one.
      {"{accents}", 12, "éééé…", Cut::kRendered},
      {repeated("é", 20), 10, "ééé…", Cut::kWritten},
  };
  for (const auto& c : cases) {
    const RenderedText rendered = render_check_text(c.text, n, c.limit);
    EXPECT_EQ(rendered.text, c.want) << c.text << " within " << c.limit;
    EXPECT_EQ(static_cast<int>(rendered.cut), static_cast<int>(c.cut)) << c.text << " within " << c.limit;
    EXPECT_LE(rendered.text.size(), c.limit) << c.text;
  }

  // 400,000 placeholders (2.4 MB) make a text of the bound, not 2.8 MB.
  const RenderedText loud = render_check_text(repeated("{path}", 400'000), n);
  EXPECT_EQ(loud.cut, Cut::kWritten);
  EXPECT_LE(loud.text.size(), kRenderedTextLimit);
  EXPECT_GT(loud.text.size(), kRenderedTextLimit - 10);
  EXPECT_TRUE(loud.text.ends_with("…"));
}

}  // namespace
}  // namespace graph::checks
