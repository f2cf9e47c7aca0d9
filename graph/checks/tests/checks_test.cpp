// Check rules: helper expansion, compile errors, and predicates over a small
// level with agg, siblings, deps and the host functions.
#include "graph/checks/checks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace graph::checks {
namespace {

using I = std::int64_t;

builtin::CheckDef check_def(std::string when, std::string message = "hit") {
  builtin::CheckDef d;
  d.when = std::move(when);
  d.message = std::move(message);
  return d;
}

TEST(CompileCheck, HelperExpansionAndErrors) {
  struct Case {
    const char* name;
    Helpers helpers;
    const char* when;
    const char* error;  // nullptr: compiles
  };
  const char* kCycle = "`[rules.defs]` helpers reference each other in a cycle";
  const char* kTooLong = "`[rules.defs]` helpers expand the predicate beyond 1 MiB";
  // h00 names h01 twice, h01 names h02 twice, …: thirty of them would expand
  // to 2^30 mentions of the last one.
  Helpers doubling;
  for (int i = 0; i < 30; ++i) {
    char name[8], next[8];
    std::snprintf(name, sizeof name, "h%02d", i);
    std::snprintf(next, sizeof next, "h%02d", i + 1);
    doubling[name] = i == 29 ? std::string("sloc > 1") : std::string(next) + " || " + next;
  }
  Helpers twelve = doubling;  // the same chain cut short stays well below the bound
  twelve.erase(twelve.find("h12"), twelve.end());
  twelve["h12"] = "sloc > 1";
  const Case cases[] = {
      {"doubling helpers are cut off", doubling, "h00", kTooLong},
      {"a short doubling chain expands", twelve, "h00", nullptr},
      {"a longer identifier is left alone", {{"big", "fan_in > 10"}}, "big && !bigger", nullptr},
      {"a name after a dot is replaced", {{"big", "fan_in > 10"}}, "node.big", "parse"},
      {"a helper naming itself", {{"loop", "loop || true"}}, "loop", kCycle},
      {"two helpers naming each other", {{"a", "b"}, {"b", "a"}}, "a", kCycle},
      {"an unused cycle is no error", {{"a", "b"}, {"b", "a"}}, "true", nullptr},
      {"a chain expands", {{"a", "b && true"}, {"b", "size > 1"}}, "a", nullptr},
      {"unparsable", {}, "sloc >", "parse"},
  };
  for (const Case& c : cases) {
    auto compiled = compile_check("rule", check_def(c.when), c.helpers);
    if (!c.error) {
      EXPECT_TRUE(std::holds_alternative<CompiledCheck>(compiled)) << c.name;
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<CheckError>(compiled)) << c.name;
    const CheckError& err = std::get<CheckError>(compiled);
    EXPECT_EQ(err.id, "rule") << c.name;
    if (std::string(c.error) == "parse") {
      EXPECT_FALSE(err.message.empty()) << c.name;
      EXPECT_EQ(err.text(), "check `rule`: invalid `when` predicate: " + err.message) << c.name;
    } else {
      EXPECT_EQ(err.message, c.error) << c.name;
    }
  }
}

TEST(CompileCheck, ListVariablesNoted) {
  struct Case {
    const char* when;
    bool deps, rdeps, files, siblings;
  };
  const Case cases[] = {
      {"'x' in deps", true, false, false, false},
      {"'deps' == 'x'", true, false, false, false},  // inside a string literal too
      {"depends_on('x') && depended_on_by('y')", false, false, false, false},
      {"size(rdeps) > size(files)", false, true, true, false},
      {"siblings.exists(s, s.endsWith('.rs'))", false, false, false, true},
  };
  for (const Case& c : cases) {
    auto compiled = compile_check("c", check_def(c.when), {});
    ASSERT_TRUE(std::holds_alternative<CompiledCheck>(compiled)) << c.when;
    const auto& check = std::get<CompiledCheck>(compiled);
    EXPECT_EQ(check.uses_deps, c.deps) << c.when;
    EXPECT_EQ(check.uses_rdeps, c.rdeps) << c.when;
    EXPECT_EQ(check.uses_files, c.files) << c.when;
    EXPECT_EQ(check.uses_siblings, c.siblings) << c.when;
    EXPECT_EQ(check.when, c.when);
  }
}

api::Node node(std::string id, std::string kind, api::AttrMap attrs) {
  api::Node n;
  n.id = std::move(id);
  n.kind = std::move(kind);
  n.attributes = std::move(attrs);
  return n;
}

api::Edge edge(std::string s, std::string t) {
  api::Edge e;
  e.source = std::move(s);
  e.target = std::move(t);
  e.kind = "uses";
  return e;
}

class CheckLevel : public ::testing::Test {
 protected:
  CheckLevel() {
    level_.nodes = {
        node("{target}/src/a.rs", "file",
             {{"fan_in", I{12}}, {"sloc", I{120}}, {"mi", 42.5}, {"cycle", std::string("mutual")},
              {"cyclomatic", I{1}}, {"test", false}}),
        node("{target}/src/b.rs", "file", {{"sloc", I{40}}, {"mi", 40.0}, {"cyclomatic", I{5}}}),
        node("{target}/src/util/c.rs", "file", {{"sloc", I{10}}, {"cyclomatic", I{1}}}),
        node("{target}/README", "file", {}),
        node("serde", "external", {{"sloc", I{9999}}}),
    };
    level_.edges = {edge("{target}/src/a.rs", "{target}/src/b.rs"), edge("{target}/src/a.rs", "serde"),
                    edge("{target}/src/b.rs", "{target}/src/a.rs"),
                    edge("{target}/src/util/c.rs", "{target}/src/a.rs")};
    api::AttributeSpec cyclomatic;
    cyclomatic.omit_at = 1.0;
    level_.node_attributes["cyclomatic"] = cyclomatic;
    env_ = CheckEnv::build(level_);
  }

  // The paths of the internal nodes the predicate holds for, in node order.
  std::vector<std::string> hits(const std::string& when, const Helpers& helpers = {}) {
    auto compiled = compile_check("c", check_def(when), helpers);
    EXPECT_TRUE(std::holds_alternative<CompiledCheck>(compiled)) << when;
    if (!std::holds_alternative<CompiledCheck>(compiled)) return {"compile error"};
    std::vector<std::string> out;
    for (const api::Node& n : level_.nodes) {
      if (n.kind == "external") continue;
      if (check_context(std::get<CompiledCheck>(compiled), n, env_)) out.push_back(n.id.substr(9));
    }
    return out;
  }

  LevelGraph level_;
  CheckEnv env_;
};

using Paths = std::vector<std::string>;

TEST_F(CheckLevel, PredicatesHitAndMiss) {
  struct Case {
    const char* when;
    Paths want;
  };
  const Case cases[] = {
      {"fan_in > 10", {"src/a.rs"}},
      {"fan_in == 0", {}},  // no fan_in attribute: an evaluation error, never a hit
      {"sloc", {}},         // not a boolean
      {"!test", {"src/a.rs"}},
      {"cycle == 'mutual' && mi == 42.5", {"src/a.rs"}},
      {"ext == 'rs' && stem == 'b' && dir == 'src' && name == 'b.rs' && path == 'src/b.rs'", {"src/b.rs"}},
      {"sloc > agg('sloc', 'avg', 'not_empty')", {"src/a.rs"}},  // mean 56.67; externals do not count
      {"sloc * 4.0 > agg('sloc', 'sum', 'all')", {}},  // an integer attribute stays an int
      {"double(sloc) * 4.0 > agg('sloc', 'sum', 'all')", {"src/a.rs"}},
      {"agg('cyclomatic', 'count', 'not_empty') == 1.0", {"src/a.rs", "src/b.rs", "src/util/c.rs", "README"}},
      {"agg('sloc', 'avg', 'typo') == agg('sloc', 'avg', 'not_empty')",
       {"src/a.rs", "src/b.rs", "src/util/c.rs", "README"}},
      {"agg('nope', 'avg', 'all') > 0.0 || agg('nope', 'avg', 'all') <= 0.0", {}},  // NaN
      {"depends_on('serde')", {"src/a.rs"}},
      {"depends_on('')", {"src/a.rs", "src/b.rs", "src/util/c.rs"}},
      {"depended_on_by('util/c')", {"src/a.rs"}},
      {"'serde' in deps && 'src/b.rs' in rdeps", {"src/a.rs"}},
      {"size(siblings) == 1", {"src/a.rs", "src/b.rs"}},
      {"'src/a.rs' in siblings", {"src/b.rs"}},
      {"size(siblings) == 0 && dir == ''", {"README"}},
      {"size(files) == 4 && path in files", {"src/a.rs", "src/b.rs", "src/util/c.rs", "README"}},
      {"file_exists('src/util/c.rs') && !file_exists('serde')", {"src/a.rs", "src/b.rs", "src/util/c.rs", "README"}},
      {"hot && !hotter", {"src/a.rs"}},
  };
  const Helpers helpers = {{"hot", "fan_in > 10"}, {"hotter", "fan_in > 100"}};
  for (const Case& c : cases) EXPECT_EQ(hits(c.when, helpers), c.want) << c.when;
}

TEST_F(CheckLevel, AHitCarriesRenderedTexts) {
  builtin::CheckDef def = check_def("fan_in > 10", "{path} has {fan_in} importers, mi {mi}");
  def.why = "{name} is a {cycle} hub";
  def.title = "Hub {path}";
  auto compiled = compile_check("hub", def, {});
  ASSERT_TRUE(std::holds_alternative<CompiledCheck>(compiled));
  auto hit = check_context(std::get<CompiledCheck>(compiled), level_.nodes[0], env_);
  ASSERT_TRUE(hit);
  EXPECT_EQ(*hit, (CheckHit{"hub", "src/a.rs has 12 importers, mi 42.50", "LNT", "a.rs is a mutual hub",
                            std::nullopt, "Hub {path}"}));
  def.group = "CPL";
  def.fix = "split {stem}";
  compiled = compile_check("hub", def, {});
  hit = check_context(std::get<CompiledCheck>(compiled), level_.nodes[0], env_);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->group, "CPL");
  EXPECT_EQ(hit->fix, "split a");
}

TEST_F(CheckLevel, AggIsComputedOncePerEnvironment) {
  EXPECT_EQ(hits("sloc > agg('sloc', 'p50', 'all')"), Paths({"src/a.rs", "src/b.rs"}));
  EXPECT_EQ(hits("sloc >= agg('sloc', 'p50', 'all')"), Paths({"src/a.rs", "src/b.rs"}));
  ASSERT_EQ(env_.agg_memo->values.size(), 1u);
  const auto& [key, value] = *env_.agg_memo->values.begin();
  EXPECT_EQ(key, std::make_tuple(std::string("sloc"), std::string("p50"), std::string("all")));
  EXPECT_EQ(value, 25.0);  // 120, 40, 10 and README at the floor 0
}

// A check a budget stops has no hit and says so, apart from one that does
// not hold: by the iteration limit of its evaluation, or by the steps the
// check rules share.
TEST_F(CheckLevel, ABudgetThatStopsACheckIsTold) {
  const std::string ten = "[0,1,2,3,4,5,6,7,8,9]";
  const struct {
    std::string when;
    std::uint64_t steps;
    cel::Stop stop;
  } cases[] = {
      {ten + ".all(a, " + ten + ".all(b, " + ten + ".all(c, fan_in > 10)))", kCheckRuleSteps, cel::Stop::kIterations},
      {ten + ".all(a, fan_in > 10)", 30, cel::Stop::kSteps},
      {"fan_in > 10", kCheckRuleSteps, cel::Stop::kNone},
      {"fan_in < 10", kCheckRuleSteps, cel::Stop::kNone},
  };
  for (const auto& c : cases) {
    auto compiled = compile_check("c", check_def(c.when), {});
    ASSERT_TRUE(std::holds_alternative<CompiledCheck>(compiled)) << c.when;
    CompiledCheck& check = std::get<CompiledCheck>(compiled);
    check.environment.set_iteration_limit(500);
    cel::StepBudget steps(c.steps);
    const CheckOutcome outcome = judge_node(check, level_.nodes[0], env_, &steps);
    EXPECT_EQ(outcome.stopped, c.stop) << c.when;
    EXPECT_EQ(outcome.hit.has_value(), c.when == "fan_in > 10") << c.when;
  }
}

// A predicate that gives no boolean on a node says why, and a name it read
// that the node holds no value of is told from any other failure, by the
// name alone (whether some node, level or language knows it is the
// caller's to tell): also where a host function passes its failure on.
TEST_F(CheckLevel, AFailureIsToldFromAValueTheNodeLacks) {
  // Per internal node (a.rs, b.rs, c.rs, README): "hit", "no" (false),
  // "lacks " and the name read, or the words of its failure.
  const struct {
    std::string when;
    std::vector<std::string> want;
  } cases[] = {
      {"fan_in > 10", {"hit", "lacks fan_in", "lacks fan_in", "lacks fan_in"}},
      {"tloc > 10", std::vector<std::string>(4, "lacks tloc")},
      {"mi > 41.0", {"hit", "no", "lacks mi", "lacks mi"}},
      {"cycle == 'chain'", {"no", "lacks cycle", "lacks cycle", "lacks cycle"}},
      {"slco > 10", std::vector<std::string>(4, "lacks slco")},
      {"depends_on(slco)", std::vector<std::string>(4, "lacks slco")},
      {"nosuchfn(1) == 1", std::vector<std::string>(4, "unbound function 'nosuchfn'")},
      {"sloc + 1",
       {"it gives a value of type int, not a bool", "it gives a value of type int, not a bool",
        "it gives a value of type int, not a bool", "lacks sloc"}},
      {"path.matches('(')", std::vector<std::string>(4, "invalid regular expression \"(\": missing ): (")},
  };
  for (const auto& c : cases) {
    auto compiled = compile_check("c", check_def(c.when), {});
    ASSERT_TRUE(std::holds_alternative<CompiledCheck>(compiled)) << c.when;
    std::vector<std::string> got;
    for (const api::Node& n : level_.nodes) {
      if (n.kind == "external") continue;
      const CheckOutcome outcome = judge_node(std::get<CompiledCheck>(compiled), n, env_, nullptr);
      EXPECT_EQ(outcome.stopped, cel::Stop::kNone) << c.when;
      if (outcome.unbound) {
        EXPECT_EQ(outcome.failure->message(), "unbound variable '" + *outcome.unbound + "'") << c.when;
      }
      got.push_back(!outcome.failure ? std::string(outcome.hit ? "hit" : "no")
                    : outcome.unbound ? "lacks " + *outcome.unbound
                                      : outcome.failure->message());
    }
    EXPECT_EQ(got, c.want) << c.when;
  }
}

// The host functions of a check take steps for the work they do: each
// path depends_on searches with its bytes, the text file_exists hashes,
// agg's look-up by its texts and, once, the values it reduces.
TEST_F(CheckLevel, HostFunctionsTakeStepsForTheirWork) {
  const std::string long_text(5'000, 'a');
  const struct {
    std::string when;
    std::uint64_t at_least;
  } cases[] = {
      {"depends_on('zzz')", std::string("src/b.rs").size() + std::string("serde").size()},
      {"file_exists('" + long_text + "')", 5'000},
      {"agg('sloc', 'p50', '" + long_text + "') > 0.0", 5'000},
  };
  for (const auto& c : cases) {
    auto compiled = compile_check("c", check_def(c.when), {});
    ASSERT_TRUE(std::holds_alternative<CompiledCheck>(compiled)) << c.when;
    const CompiledCheck& check = std::get<CompiledCheck>(compiled);
    cel::StepBudget steps(kCheckRuleSteps);
    const CheckOutcome outcome = judge_node(check, level_.nodes[0], env_, &steps);
    EXPECT_EQ(outcome.stopped, cel::Stop::kNone) << c.when;
    EXPECT_GE(steps.used(), c.at_least) << c.when;  // a program of a few instructions
  }
}

TEST_F(CheckLevel, EnvironmentLists) {
  EXPECT_EQ(*env_.files, (Paths{"README", "src/a.rs", "src/b.rs", "src/util/c.rs"}));
  using SharedPaths = std::vector<api::SharedText>;
  EXPECT_EQ(env_.deps.at("{target}/src/a.rs"), (SharedPaths{"serde", "src/b.rs"}));
  EXPECT_EQ(env_.rdeps.at("{target}/src/a.rs"), (SharedPaths{"src/b.rs", "src/util/c.rs"}));
  EXPECT_EQ(env_.siblings.at("src"), (Paths{"src/a.rs", "src/b.rs"}));
  EXPECT_EQ(env_.siblings.at(""), Paths{"README"});
  EXPECT_EQ(env_.populations->not_empty.at("cyclomatic"), std::vector<double>{5});
}

// Every node of a folder sees the same shared list less its own path,
// wherever that path stands in the list; `files` is the same list for all.
TEST(CheckSiblings, EachNodeSeesItsFolderLessItself) {
  LevelGraph level;
  level.nodes = {
      node("{target}/lib/c.rs", "file", {}),
      node("{target}/lib/a.rs", "file", {}),
      node("{target}/lib/d.rs", "file", {}),
      node("{target}/lib/b.rs", "file", {}),
      node("{target}/main.rs", "file", {}),
      // Its check path is its id (folder ""), its path is below lib/.
      node("ext:gen", "file", {{"path", std::string("lib/gen.rs")}}),
  };
  const CheckEnv env = CheckEnv::build(level);
  const std::string all_files = "['ext:gen', 'lib/a.rs', 'lib/b.rs', 'lib/c.rs', 'lib/d.rs', 'main.rs']";
  const struct {
    size_t node;
    const char* siblings;
  } cases[] = {
      {1, "['lib/b.rs', 'lib/c.rs', 'lib/d.rs']"},              // first of its folder
      {3, "['lib/a.rs', 'lib/c.rs', 'lib/d.rs']"},              // inside
      {0, "['lib/a.rs', 'lib/b.rs', 'lib/d.rs']"},
      {2, "['lib/a.rs', 'lib/b.rs', 'lib/c.rs']"},              // last
      {4, "['ext:gen']"},                                       // the folder "" holds the id
      {5, "['lib/a.rs', 'lib/b.rs', 'lib/c.rs', 'lib/d.rs']"},  // its path is in no list
  };
  for (const auto& c : cases) {
    const std::string when = "siblings == " + std::string(c.siblings) + " && files == " + all_files +
                             " && siblings.all(s, s != path) && size(siblings[0]) > 0";
    auto compiled = compile_check("s", check_def(when), {});
    ASSERT_TRUE(std::holds_alternative<CompiledCheck>(compiled));
    EXPECT_TRUE(check_context(std::get<CompiledCheck>(compiled), level.nodes[c.node], env)) << level.nodes[c.node].id;
  }
  // The bound lists are read, not consumed: a second check over the same
  // environment sees them whole.
  auto counted = compile_check("n", check_def("size(files) == 6 && size(siblings) == 3"), {});
  ASSERT_TRUE(std::holds_alternative<CompiledCheck>(counted));
  for (size_t k : {0, 1, 2, 3}) EXPECT_TRUE(check_context(std::get<CompiledCheck>(counted), level.nodes[k], env)) << k;
}

}  // namespace
}  // namespace graph::checks
