// A repository whose `src` is C++ with its TypeScript in `ts/` and a
// package.json and tsconfig.json at the top: the TypeScript walk reads `src`
// alone, so the run says how many TypeScript files it leaves out, the first
// of them and the folder to analyse, whatever folder the program is run
// from; analysing that folder as said reads them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/json/value.hpp"
#include "tests/support/files.hpp"
#include "tests/support/program.hpp"
#include "tests/support/text.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path kOutsideSrcFixture = fs::path(VORLIX_SOURCE_DIR) / "tests/outside_src/fixtures/native_with_ts";


TEST(OutsideSrc, TypeScriptBesideASrcOfAnotherLanguageIsToldWithTheWayIn) {
  e2e::Scratch scratch;
  const fs::path tree = scratch / "repo";
  fs::copy(kOutsideSrcFixture, tree, fs::copy_options::recursive);
  e2e::Scratch elsewhere;
  const std::string ts_warning =
      "⚠ ts: 3 files left out (3 .ts), e.g. ts/builder.ts: the analysed folder " + tree.string() +
      " holds src, the one folder ts reads there, and src holds none of them → analyse ts with `--plugins ts` (it "
      "holds no tsconfig.json)";
  // From the tree itself, from another folder and from "/": one warning,
  // the same, before the language is skipped; the C++ of src is analysed.
  const struct {
    fs::path cwd;
    std::string input;
  } runs[] = {{tree, "."}, {elsewhere.path(), tree.string()}, {"/", tree.string()}};
  for (const auto& run : runs) {
    SCOPED_TRACE(run.cwd.string());
    const e2e::Outcome o = e2e::vorlix(
        run.cwd, e2e::cat({"report", run.input, "--output.json.path", "-", "--output.html.path",
                           (scratch / "r.html").string()},
                          e2e::kGitFacts));
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(e2e::warning_lines(o.err), (std::vector<std::string>{
                                       "⚠ plugin 'js' produced no nodes — skipping (no source files found?)",
                                       ts_warning,
                                       "⚠ plugin 'ts' produced no nodes — skipping (no source files found?)",
                                   }))
        << o.err;
    EXPECT_EQ(jsonio::Value::parse(o.out)["plugins"], jsonio::Value::parse("[\"cpp\"]"));
  }

  // `--plugins ts` says the same, the language named.
  const e2e::Outcome named =
      e2e::vorlix(tree, e2e::cat({"check", ".", "--plugins", "ts,cpp"}, e2e::kGitFacts));
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(e2e::warning_lines(named.err), std::vector<std::string>{ts_warning}) << named.err;

  // The way in: the folder named, with the language named, reads the three
  // files and their imports, and has nothing to say.
  const e2e::Outcome way_in = e2e::vorlix(
      elsewhere.path(), e2e::cat({"report", (tree / "ts").string(), "--plugins", "ts", "--output.json.path", "-",
                                  "--output.html.path", (scratch / "ts.html").string()},
                                 e2e::kGitFacts));
  ASSERT_EQ(way_in.status, 0) << way_in.err;
  EXPECT_EQ(e2e::warning_lines(way_in.err), std::vector<std::string>{}) << way_in.err;
  const jsonio::Value files = jsonio::Value::parse(way_in.out)["languages"]["ts"]["graphs"]["files"];
  std::vector<std::string> ids;
  for (const jsonio::Value& node : files["nodes"]) ids.push_back(node["id"].get<std::string>());
  EXPECT_EQ(ids, (std::vector<std::string>{"{target}/builder.ts", "{target}/slot-buffer.ts",
                                           "{target}/views/reference.ts"}));
  std::vector<std::string> edges;
  for (const jsonio::Value& edge : files["edges"]) {
    edges.push_back(edge["source"].get<std::string>() + " -> " + edge["target"].get<std::string>());
  }
  EXPECT_EQ(edges, (std::vector<std::string>{"{target}/builder.ts -> {target}/slot-buffer.ts",
                                             "{target}/views/reference.ts -> {target}/slot-buffer.ts"}));
}

}  // namespace
