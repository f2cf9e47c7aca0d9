#include "graph/checks/text.hpp"

#include <gtest/gtest.h>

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
  for (const Case& c : cases) EXPECT_EQ(render_check_text(c.text, n), c.want) << c.text;

  api::Node bare;
  bare.id = "README";
  EXPECT_EQ(render_check_text("{} {fan_in} [{dir}] {stem}.{ext}", bare), "{} {fan_in} [] README.");
}

TEST(RenderCheckText, PathAttributeWinsOverTheId) {
  api::Node n;
  n.id = "{target}/x.rs";
  n.attributes = {{"path", std::string("lib/.hidden")}, {"name", std::string("attr")}};
  EXPECT_EQ(render_check_text("{path} {name} {stem} {ext} {dir}", n), "lib/.hidden .hidden .hidden  lib");
}

}  // namespace
}  // namespace graph::checks
