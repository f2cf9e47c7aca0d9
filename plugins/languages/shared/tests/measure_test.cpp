/*
 * Tests measure_files, which reads each file node's bytes and hands them to a per-language hook,
 * and unit_node, which derives a function node from its file. The hook records what it is given.
 * This lets the tests show which nodes were read and in what order. It also shows how an empty
 * answer from the hook, or its over-budget flag, turns into a left-out entry.
 */
#include "plugins/languages/shared/measure.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugins/languages/shared/tests/temp_tree.hpp"

namespace {

using plugins::shared::measure_files;

// A bare node with only id and kind set.
api::Node node(std::string id, std::string kind) {
  api::Node n;
  n.id = std::move(id);
  n.kind = std::move(kind);
  return n;
}

TEST(SharedMeasureFiles, ReadsOnlyReadableFileNodesInOrder) {
  shared_test::TempTree tree;
  tree.file("a.py", "abc");
  tree.file("b.py", "de\n");
  // Only nodes of kind exactly "file" are read. The external node and the capitalised "File" node
  // are skipped, and the missing gone.py is skipped without failing the run.
  const std::vector<api::Node> nodes{node(tree.path("b.py"), "file"), node("ext:os", "external"),
                                     node(tree.path("gone.py"), "file"), node(tree.path("a.py"), "file"),
                                     node(tree.path("a.py"), "File")};
  std::vector<std::string> seen;
  const auto measured = *measure_files(nodes, [&](const api::Node& file, std::string_view bytes, bool&) {
    seen.push_back(file.id + "=" + std::string(bytes));
    api::AstMetrics counts;
    counts.sloc = static_cast<double>(bytes.size());
    return std::optional<api::AstMetrics>(counts);
  });
  // Input order is kept, b.py before a.py.
  EXPECT_EQ(seen, (std::vector<std::string>{tree.path("b.py") + "=de\n", tree.path("a.py") + "=abc"}));
  ASSERT_EQ(measured.measured.size(), 2u);
  EXPECT_EQ(measured.measured[0].first, tree.path("b.py"));
  // sloc is the byte count the hook reported: "de\n" is 3 bytes.
  EXPECT_EQ(measured.measured[0].second.sloc, 3);
  EXPECT_EQ(measured.measured[1].first, tree.path("a.py"));
  EXPECT_TRUE(measured.left_out.empty());
}

// A file the hook cannot measure has no counts; one whose parse ran out of
// its budget is also left out, with the reason for the warning.
TEST(SharedMeasureFiles, AFileTheHookCannotMeasureHasNoCounts) {
  shared_test::TempTree tree;
  tree.file("a.py");
  tree.file("b.py", "12345678");
  const std::vector<api::Node> nodes{node(tree.path("a.py"), "file"), node(tree.path("b.py"), "file")};
  const auto measured = *measure_files(nodes, [](const api::Node& file, std::string_view, bool& over_budget) {
    // Only b.py sets the flag, so a.py, which has no counts and no flag, is dropped silently while
    // b.py gets a left-out reason.
    over_budget = file.id.ends_with("b.py");
    return std::optional<api::AstMetrics>();
  });
  EXPECT_TRUE(measured.measured.empty());
  EXPECT_EQ(measured.left_out, (std::vector<api::LeftOut>{
                                   {tree.path("b.py"), "parsing it takes more than the 1002 steps a file of 8 bytes may take"}}));
  // An empty node list gives empty measurements, not an error.
  EXPECT_EQ(*measure_files({}, [](const api::Node&, std::string_view, bool&) {
              return std::optional<api::AstMetrics>(api::AstMetrics{});
            }),
            api::Measurements{});
}

TEST(SharedUnitNode, NamesTheUnitAfterItsFileNameAndFirstLine) {
  api::Node file = node("/w/src/a.c", "file");
  file.attributes.emplace("loc", std::int64_t{3});
  const api::Node unit = plugins::shared::unit_node(file, "function", "parse", 12);
  // The id is the file id, "#", the unit name, "@" and the first line.
  EXPECT_EQ(unit.id, "/w/src/a.c#parse@12");
  EXPECT_EQ(unit.kind, "function");
  EXPECT_EQ(unit.name, "parse");
  EXPECT_EQ(unit.parent, "/w/src/a.c");
  // The file's attributes are not carried over to the unit.
  EXPECT_TRUE(unit.attributes.empty());
  EXPECT_EQ(plugins::shared::unit_id("f.py", "<anonymous>", 1), "f.py#<anonymous>@1");
}

}  // namespace
