// `vorlix report` and `vorlix check` on a C# tree whose test project is a
// folder named "Acme.Tests", and whose files name the project's own types
// through aliases and static usings (fixtures/testproject):
//   Src/Acme/Billing/Invoice.cs      using static Acme.Core.Rates; using Money = Acme.Core.Money;
//   Src/Acme/Core/Rates.cs           using Bill = Acme.Billing.Invoice;
//   Src/Acme.Tests/XAssert.cs        using static Acme.Tests.Billing.Samples;
//   Src/Acme.Tests/Billing/InvoiceChecks.cs  using Assert = Acme.Tests.XAssert;
// Each alias and static using links its file to the files of the namespace
// that holds the type, so there are two mutual cycles: one in the product,
// one in the test project, which counts only when test files are kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/json/value.hpp"
#include "tests/support/program.hpp"
#include "tests/support/files.hpp"

namespace {

namespace fs = std::filesystem;
using e2e::cat;
using e2e::Outcome;

const fs::path kTestProject = fs::path(VORLIX_SOURCE_DIR) / "tests/csharp/fixtures/testproject";
// A library (Src/Acme/Core/Api.cs) used by test projects named the ways
// `dotnet new` users name them (Acme.UnitTests, Acme.IntegrationTests,
// Acme.FunctionalTests, Acme.Specs, Acme.Tests), by a benchmark project
// (Acme.Benchmarks), and by a console (Acme.TestConsole) that uses the
// namespace Acme.Tests.Benchmarks, which only a test project declares.
const fs::path kTestProjects = fs::path(VORLIX_SOURCE_DIR) / "tests/csharp/fixtures/testprojects";

// A library with a sample and two test projects whose folders are named
// for what they hold, not as projects: src/UnitTests holds
// Acme.UnitTests.csproj, src/IntegrationTests (with a folder below)
// Acme.IntegrationTests.csproj, src/Samples Acme.Samples.csproj.
const fs::path kProjectFiles = fs::path(VORLIX_SOURCE_DIR) / "tests/csharp/fixtures/projectfiles";

// A library whose lib/Rings/Ring.cs splits a method's signature and a
// class's head between `#if`, `#elif` and `#else` branches, around a
// `#warning` and with symbols the file defines, used by src/Tally.cs; src/Broken.cs, whose namespace
// declaration no branch makes readable, used by src/UsesBroken.cs.
const fs::path kConditional = fs::path(VORLIX_SOURCE_DIR) / "tests/csharp/fixtures/conditional";

using Names = std::vector<std::string>;

const std::vector<std::string> kFunctionsOn = {"--config", "plugins.base.levels.functions=true"};
const std::vector<std::string> kTestsKept = {"--config", "plugins.base.ignore.tests=false"};

Outcome run_in_scratch(std::vector<std::string> args) {
  const e2e::Scratch cwd;
  return e2e::vorlix(cwd.path(), cat(std::move(args), e2e::kGitFacts), {{"TZ", "UTC0"}, {"NO_COLOR", "1"}});
}

// The C# graph of one level of the snapshot `report` writes.
struct Level {
  Names nodes;
  Names edges;   // "source > target @line"
  Names cycles;  // "kind: a ↔ b"
};

Level level_of(const jsonio::Value& snapshot, const char* level) {
  const jsonio::Value& graph = snapshot["languages"]["csharp"]["graphs"][level];
  Level out;
  for (const jsonio::Value& node : graph["nodes"]) out.nodes.push_back(node["id"].get<std::string>());
  for (const jsonio::Value& edge : graph["edges"]) {
    out.edges.push_back(edge["source"].get<std::string>() + " > " + edge["target"].get<std::string>() + " @" +
                        std::to_string(edge["line"].get<int>()));
  }
  for (const jsonio::Value& cycle : graph["cycles"]) {
    std::string line = cycle["kind"].get<std::string>() + ":";
    for (const jsonio::Value& node : cycle["nodes"]) line += " " + node.get<std::string>();
    out.cycles.push_back(line);
  }
  return out;
}

jsonio::Value report(const std::vector<std::string>& extra, const fs::path& tree = kTestProject) {
  const Outcome o = run_in_scratch(cat({"report", tree.string(), "--output.json.path", "-"}, extra));
  EXPECT_EQ(o.status, 0) << o.err;
  return jsonio::Value::parse(o.out);
}

// `using static Acme.Core.Rates;` reaches both files of Acme.Core (and the
// alias of Acme.Core.Money on line 2 the same two again).
const Names kProductEdges = {
    "{target}/Src/Acme/Billing/Invoice.cs > {target}/Src/Acme/Core/Money.cs @1",
    "{target}/Src/Acme/Billing/Invoice.cs > {target}/Src/Acme/Core/Rates.cs @1",
    "{target}/Src/Acme/Core/Rates.cs > {target}/Src/Acme/Billing/Invoice.cs @1",  // using Bill = Acme.Billing.Invoice
};
const char* const kProductCycle = "mutual: {target}/Src/Acme/Billing/Invoice.cs {target}/Src/Acme/Core/Rates.cs";

TEST(CSharpE2e, ATestProjectFolderHoldsTestFilesAtBothLevels) {
  const jsonio::Value snapshot = report(kFunctionsOn);
  const Level files = level_of(snapshot, "files");
  // No external node for a type of the project; the alias of a list from
  // outside the project, with type arguments, gives nothing.
  EXPECT_EQ(files.nodes, (Names{"{target}/Src/Acme/Billing/Invoice.cs", "{target}/Src/Acme/Core/Money.cs",
                                "{target}/Src/Acme/Core/Rates.cs"}));
  EXPECT_EQ(files.edges, kProductEdges);
  EXPECT_EQ(files.cycles, Names{kProductCycle});
  EXPECT_EQ(level_of(snapshot, "functions").nodes,
            (Names{"{target}/Src/Acme/Billing/Invoice.cs#Gross@13", "{target}/Src/Acme/Core/Money.cs#Plus@5",
                   "{target}/Src/Acme/Core/Rates.cs#Vat@7"}));
}

TEST(CSharpE2e, AliasesAndStaticUsingsOfTheTestProjectReachTheirNamespace) {
  const jsonio::Value snapshot = report(cat(kTestsKept, kFunctionsOn));
  const Level files = level_of(snapshot, "files");
  for (const std::string& node : files.nodes) EXPECT_FALSE(node.starts_with("ext:")) << node;
  Names edges = {
      "{target}/Src/Acme.Tests/Billing/InvoiceChecks.cs > {target}/Src/Acme.Tests/XAssert.cs @1",
      "{target}/Src/Acme.Tests/Billing/InvoiceChecks.cs > {target}/Src/Acme/Billing/Invoice.cs @2",
      "{target}/Src/Acme.Tests/XAssert.cs > {target}/Src/Acme.Tests/Billing/InvoiceChecks.cs @1",
  };
  edges.insert(edges.end(), kProductEdges.begin(), kProductEdges.end());
  EXPECT_EQ(files.edges, edges);
  EXPECT_EQ(files.cycles,
            (Names{"mutual: {target}/Src/Acme.Tests/Billing/InvoiceChecks.cs {target}/Src/Acme.Tests/XAssert.cs",
                   kProductCycle}));
  const Names functions = level_of(snapshot, "functions").nodes;
  EXPECT_EQ(functions.size(), 5u);
  EXPECT_EQ(functions.front(), "{target}/Src/Acme.Tests/Billing/InvoiceChecks.cs#EmptyInvoiceCostsNothing@13");
}

TEST(CSharpE2e, CheckJudgesTheTestProjectOnlyWhenItsFilesAreKept) {
  struct Case {
    std::vector<std::string> extra;
    Names locations;
  };
  const Case cases[] = {
      {kFunctionsOn, {"cycle.mutual@{target}/Src/Acme/Billing/Invoice.cs"}},
      {cat(kTestsKept, kFunctionsOn),
       {"cycle.mutual@{target}/Src/Acme.Tests/Billing/InvoiceChecks.cs",
        "cycle.mutual@{target}/Src/Acme/Billing/Invoice.cs"}},
  };
  for (const Case& c : cases) {
    const Outcome o = run_in_scratch(cat({"check", kTestProject.string(), "--output-format", "json"}, c.extra));
    EXPECT_EQ(o.status, 1) << o.err;
    const jsonio::Value list = jsonio::Value::parse(o.out);
    Names locations;
    for (const jsonio::Value& v : list) {
      locations.push_back(v["rule"].get<std::string>() + "@" + v["location"].get<std::string>());
    }
    std::sort(locations.begin(), locations.end());
    EXPECT_EQ(locations, c.locations) << o.out;
  }
}

// The test projects are left out with the other test files, and so is the
// namespace that only one of them declares: the console's using of it is no
// edge and no outside library. The benchmarks stay, with their fan-in into
// the library.
TEST(CSharpE2e, TestProjectsNamedTheUsualWaysAreLeftOut) {
  const Level files = level_of(report({}, kTestProjects), "files");
  EXPECT_EQ(files.nodes, (Names{"ext:System", "{target}/Src/Acme.Benchmarks/Bench.cs",
                                "{target}/Src/Acme.TestConsole/Program.cs", "{target}/Src/Acme/Core/Api.cs"}));
  EXPECT_EQ(files.edges, (Names{"{target}/Src/Acme.Benchmarks/Bench.cs > {target}/Src/Acme/Core/Api.cs @1",
                                "{target}/Src/Acme.TestConsole/Program.cs > ext:System @1"}));

  const Level all = level_of(report(kTestsKept, kTestProjects), "files");
  Names users;
  for (const std::string& edge : all.edges) {
    if (edge.ends_with(" > {target}/Src/Acme/Core/Api.cs @1")) users.push_back(edge.substr(0, edge.find(" > ")));
  }
  EXPECT_EQ(users, (Names{"{target}/Src/Acme.Benchmarks/Bench.cs", "{target}/Src/Acme.FunctionalTests/ApiChecks.cs",
                          "{target}/Src/Acme.IntegrationTests/ApiChecks.cs", "{target}/Src/Acme.Specs/ApiChecks.cs",
                          "{target}/Src/Acme.Tests/Benchmarks/Runs.cs", "{target}/Src/Acme.UnitTests/ApiChecks.cs"}));
  EXPECT_NE(std::find(all.edges.begin(), all.edges.end(),
                      "{target}/Src/Acme.TestConsole/Program.cs > {target}/Src/Acme.Tests/Benchmarks/Runs.cs @2"),
            all.edges.end());
  EXPECT_EQ(std::count(all.nodes.begin(), all.nodes.end(), "ext:Acme.Tests.Benchmarks"), 0);
}

// A folder holds tests by its project's file, whatever it is called: the
// two test projects are left out, the sample stays, and with test files
// kept both test projects are read.
TEST(CSharpE2e, AFolderHoldsTestsByItsProjectFile) {
  EXPECT_EQ(level_of(report({}, kProjectFiles), "files").nodes,
            (Names{"{target}/src/Acme/Core/Api.cs", "{target}/src/Samples/Demo.cs"}));
  EXPECT_EQ(level_of(report(kTestsKept, kProjectFiles), "files").edges,
            (Names{"{target}/src/IntegrationTests/Flows/OrderFlow.cs > {target}/src/Acme/Core/Api.cs @1",
                   "{target}/src/Samples/Demo.cs > {target}/src/Acme/Core/Api.cs @1",
                   "{target}/src/UnitTests/ApiChecks.cs > {target}/src/Acme/Core/Api.cs @1"}));
}

}  // namespace

namespace {

TEST(CSharpE2e, ANamespaceAroundBranchesThatSplitDeclarationsIsRead) {
  const Outcome o = run_in_scratch({"report", kConditional.string(), "--output.json.path", "-"});
  ASSERT_EQ(o.status, 0) << o.err;
  const Level files = level_of(jsonio::Value::parse(o.out), "files");
  const std::string ring = "{target}/lib/Rings/Ring.cs";
  const Names edges = files.edges;
  // The library's namespace is read: its user's `using` reaches it.
  EXPECT_NE(std::find(edges.begin(), edges.end(), "{target}/src/Tally.cs > " + ring + " @2"), edges.end());
  EXPECT_EQ(std::find(files.nodes.begin(), files.nodes.end(), "ext:Acme.Rings"), files.nodes.end());
  // The directive under `#if` before the namespace counts as the others do.
  EXPECT_NE(std::find(edges.begin(), edges.end(), ring + " > ext:System.Buffers.Binary @7"), edges.end());
  // The namespace no reading finds is named, and its users' directive
  // names an external.
  EXPECT_NE(o.err.find("⚠ csharp: 1 file(s) declare a namespace the parse cannot read, which no `using` finds: "
                       "src/Broken.cs (line 3)\n"),
            std::string::npos)
      << o.err;
  EXPECT_NE(std::find(edges.begin(), edges.end(), "{target}/src/UsesBroken.cs > ext:Acme.Broken @1"), edges.end());
}

}  // namespace
