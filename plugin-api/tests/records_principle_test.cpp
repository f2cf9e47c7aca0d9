// Principles and prompt templates as JSON.
#include <gtest/gtest.h>

#include "platform/json/tests/both_routes.hpp"
#include "plugin-api/record_codec.hpp"

namespace {

using api::Principle;
using api::PromptTemplate;
using jsonio::Style;
using jsonio::testing::expect_read;
using jsonio::testing::expect_refused;

// Writes a record in the compact style, so each expectation is one line of JSON.
std::string compact_principle(const auto& record) { return jsonio::to_text(record, Style::Compact); }

// By position: id, label, title, prompt, no doc_url, sort_metric "sloc", and no connections. The
// title's em dash is UTF-8 and is written as is, not escaped.
const Principle kSrp{"SRP", "SRP", "SRP \xE2\x80\x94 Single Responsibility Principle", "Split it.\n- a\n",
                     std::nullopt, "sloc", {}};

TEST(PrincipleJson, WrittenKeys) {
  // No doc_url and no connections are written: absent and empty fields are left out.
  EXPECT_EQ(compact_principle(kSrp),
            R"({"id":"SRP","label":"SRP","prompt":"Split it.\n- a\n","sort_metric":"sloc",)"
            R"("title":"SRP — Single Responsibility Principle"})");
  Principle p = kSrp;
  // An empty doc_url is present rather than absent, so it is still written.
  p.doc_url = "";
  p.connections = {"common", "out"};
  const std::string text = compact_principle(p);
  EXPECT_NE(text.find(R"("connections":["common","out"])"), std::string::npos);
  EXPECT_NE(text.find(R"("doc_url":"")"), std::string::npos);
  EXPECT_EQ(expect_read<Principle>(text), p);
}

TEST(PrincipleJson, ReadDefaults) {
  const std::string base = R"("id":"SRP","label":"SRP","title":"SRP — Single Responsibility Principle",)"
                           R"("prompt":"Split it.\n- a\n","sort_metric":"sloc")";
  EXPECT_EQ(expect_read<Principle>("{" + base + "}"), kSrp);
  // A null doc_url counts as absent, and the unknown key "later" is ignored.
  EXPECT_EQ(expect_read<Principle>("{" + base + R"(,"doc_url":null,"later":1})"), kSrp);
  // the array form: a missing doc_url is passed over, connections default
  expect_refused<Principle>(R"(["SRP","SRP","t","p"])", "invalid length 5, expected struct Principle with 7 elements");
  // Six elements are enough, because connections defaults to empty. Fewer elements are refused and
  // eight are too many.
  const Principle short_form = expect_read<Principle>(R"(["SRP","SRP","t","p",null,"sloc"])");
  EXPECT_EQ(short_form.doc_url, std::nullopt);
  EXPECT_TRUE(short_form.connections.empty());
  expect_refused<Principle>(R"(["SRP"])", "invalid length 1, expected struct Principle with 7 elements");
  expect_refused<Principle>("[]", "invalid length 0, expected struct Principle with 7 elements");
  jsonio::testing::expect_too_long<Principle>(R"(["a","b","c","d",null,"e",[],1])", 8);
}

TEST(PrincipleJson, Refusals) {
  // id is reported as missing even though title is missing too.
  expect_refused<Principle>(R"({"label":"x","prompt":"p","sort_metric":"s"})", "missing field `id`");
  expect_refused<Principle>(R"({"id":"X","label":"x","title":"t","prompt":"p"})", "missing field `sort_metric`");
  // A null connections is refused, unlike a null doc_url: the value must be a sequence of strings.
  expect_refused<Principle>(R"({"id":"X","label":"x","title":"t","prompt":"p","sort_metric":"s","connections":null})",
                            "invalid type: unit value, expected a sequence");
  expect_refused<Principle>(R"({"id":"X","label":"x","title":"t","prompt":"p","sort_metric":"s","connections":[1]})",
                            "invalid type: integer `1`, expected a string");
  expect_refused<Principle>("null", "invalid type: unit value, expected struct Principle");
  auto dup = jsonio::from_text<Principle>(R"({"id":"A","id":"B"})");
  ASSERT_FALSE(dup.ok());
  // Column 11 is where the second "id" key begins.
  EXPECT_EQ(dup.error().message(), "duplicate field `id` at line 1 column 11");
}

TEST(PromptTemplateJson, EveryFieldDefaulted) {
  // Every field has a default, so an empty object and an empty array both give the default
  // template.
  EXPECT_EQ(expect_read<PromptTemplate>("{}"), PromptTemplate{});
  EXPECT_EQ(expect_read<PromptTemplate>("[]"), PromptTemplate{});
  // Empty defaults are still written, unlike absent optional fields elsewhere.
  EXPECT_EQ(compact_principle(PromptTemplate{}), R"({"cycle_note":"","doc_note":"","focus":"","intro":"","task":[]})");
  const PromptTemplate t{"Intro", "See {id} for {lang}.", {"- fix {id}", "- keep {lang}"}, "Focus", "Cycle"};
  EXPECT_EQ(expect_read<PromptTemplate>(compact_principle(t)), t);
  // A three-element array fills the first three fields; the last two default to empty.
  EXPECT_EQ(expect_read<PromptTemplate>(R"(["Intro","See {id} for {lang}.",["- fix {id}","- keep {lang}"]])"),
            (PromptTemplate{"Intro", "See {id} for {lang}.", {"- fix {id}", "- keep {lang}"}, "", ""}));
  // A field that defaults is still refused when given null: a value that is present must be a
  // string.
  expect_refused<PromptTemplate>(R"({"intro":null})", "invalid type: unit value, expected a string");
  expect_refused<PromptTemplate>(R"({"task":"x"})", "invalid type: string \"x\", expected a sequence");
  expect_refused<PromptTemplate>("1.5", "invalid type: floating point `1.5`, expected struct PromptTemplate");
  auto r = jsonio::from_text<PromptTemplate>(R"({"intro":null})");
  // Column 10 is where the null value begins.
  EXPECT_EQ(r.error().message(), "invalid type: unit value, expected a string at line 1 column 10");
}

}  // namespace
