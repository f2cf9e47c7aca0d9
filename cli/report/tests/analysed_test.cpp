#include "cli/report/analysed.hpp"

#include <gtest/gtest.h>

namespace cli::report {
namespace {

api::Node node_of_kind(std::string id, std::string kind) {
  api::Node node;
  node.id = std::move(id);
  node.kind = std::move(kind);
  return node;
}

graph::LanguageSnapshot language_with(const std::vector<std::string>& kinds) {
  graph::LanguageSnapshot language;
  graph::LevelGraph& files = language.graphs["files"];
  for (std::size_t i = 0; i < kinds.size(); ++i) files.nodes.push_back(node_of_kind("n" + std::to_string(i), kinds[i]));
  language.graphs["functions"].nodes.push_back(node_of_kind("f", "function"));
  return language;
}

// Files are the file nodes of the files level: no external node, no
// function, no node of another kind.
TEST(AnalysedLine, EachLanguageWithItsFilesThenWhatWasLeftOut) {
  graph::Snapshot snapshot;
  snapshot.languages["ts"] = language_with({"file", "file", "external"});
  snapshot.languages["md"] = language_with({"file"});
  snapshot.languages["rust"] = language_with({"crate", "file"});
  snapshot.languages["go"] = graph::LanguageSnapshot{};
  struct Case {
    const graph::Snapshot* snapshot;
    std::vector<config::UnreadLanguage> unread;
    std::string line;
  };
  const graph::Snapshot none;
  const Case cases[] = {
      {&snapshot, {}, "analysed: go 0 files, md 1 file, rust 1 file, ts 2 files"},
      {&snapshot, {{"python", 1, false}, {"js", 12, false}}, "analysed: go 0 files, md 1 file, rust 1 file, ts 2 files; left out: "
                                               "python 1 file, js 12 files"},
      {&none, {{"ts", 3, false}}, "analysed: no language; left out: ts 3 files"},
  };
  for (const Case& c : cases) EXPECT_EQ(analysed_line(*c.snapshot, c.unread), c.line);
}

// The test files each language left out come first among what was left
// out, in the order of the languages' names, a language with none, or
// none in the snapshot, not named.
TEST(AnalysedLine, TheTestFilesEachLanguageLeftOut) {
  graph::Snapshot snapshot;
  snapshot.languages["python"] = language_with({"file", "file"});
  snapshot.languages["go"] = language_with({"file"});
  const struct {
    std::map<std::string, std::size_t> tests;
    std::vector<config::UnreadLanguage> unread;
    std::string line;
  } cases[] = {
      {{{"python", 41}}, {}, "analysed: go 1 file, python 2 files; left out: python 41 test files"},
      {{{"python", 41}, {"go", 1}, {"ts", 3}},
       {{"ts", 7, false}},
       "analysed: go 1 file, python 2 files; left out: go 1 test file, python 41 test files, ts 7 files"},
      {{{"go", 0}}, {}, "analysed: go 1 file, python 2 files"},
  };
  for (const auto& c : cases) EXPECT_EQ(analysed_line(snapshot, c.unread, c.tests), c.line);
}

}  // namespace
}  // namespace cli::report
