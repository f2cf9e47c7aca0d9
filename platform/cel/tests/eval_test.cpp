// Evaluation of expressions against bound variables: the semantics that the
// metric formulas and check rules lean on. The conformance runner covers the
// language at large.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cel/cel.hpp"

namespace cel {
namespace {

class EvalTest : public ::testing::Test {
 protected:
  EvalTest() : act_(env_) {
    bind("i", Value::from_int(3));
    bind("d", Value::from_double(2.5));
    bind("s", Value::from_string("src/lib.rs"));
    bind("b", Value::from_bool(true));
    std::vector<std::string> deps = {"ext:serde", "src/a.rs"};
    bind("deps", Value::from_strings(deps));
    bind("m", Value::from_map({{Value::from_string("k"), Value::from_int(1)}}));
  }
  void bind(std::string_view name, Value v) { act_.set(env_.declare(name), std::move(v)); }

  // The result as debug_string renders it, or "error: " and the message.
  std::string eval(std::string_view text) {
    auto program = env_.compile(text);
    if (!program) return "compile error: " + program.error().message();
    auto result = program->evaluate(act_);
    if (!result) return "error: " + result.error().message();
    return debug_string(*result);
  }

  Environment env_;
  Activation act_;
};

struct Case {
  const char* text;
  const char* expected;
};

TEST_F(EvalTest, OperatorsAndConversions) {
  const Case cases[] = {
      {"i > 2.5", "true"},  // an int attribute against a double
      {"i == 3.0", "true"},
      {"i < 3u", "false"},
      {"i + 1", "4"},
      {"d * 2.0 - 1.0", "4.0"},
      {"d + 1", "error: no matching overload for '_+_' applied to (double, int)"},
      {"i / 0", "error: division by zero"},
      {"i % 0", "error: modulus by zero"},
      {"d / 0.0", "+Inf"},
      {"9223372036854775807 + i", "error: integer overflow"},
      {"-9223372036854775808 / -1", "error: integer overflow"},
      {"double(i) * d", "7.5"},
      {"int('12') + i", "15"},
      {"string(d) + '/' + string(i)", "\"2.5/3\""},
      {"type(i) == int && type(s) == string", "true"},
      {"[i, d, s]", "[3, 2.5, \"src/lib.rs\"]"},
      {"{'a': i}.a", "3"},
      {"m.k", "1"},
      {"m.z", "error: no such key: z"},
      {"has(m.k) && !has(m.z)", "true"},
      {"i.z", "error: type 'int' does not support field selection (field 'z')"},
      {"[1, 2][i]", "error: invalid_argument: index 3 out of range for a list of size 2"},
      {"{'a': 1, 'a': 2}", "error: Failed with repeated key \"a\" in map"},
      {"{i: 1, 3: 2}", "error: Failed with repeated key 3 in map"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval(c.text), c.expected) << c.text;
}

// Lookups mean the same in a small map, which is scanned, and in a large
// one, which is hashed: numbers of other kinds meet as doubles do.
TEST_F(EvalTest, MapLookupsAgreeAtEverySize) {
  const std::string filler = "100: 0, 101: 0, 102: 0, 103: 0, 104: 0, 105: 0, 106: 0, 107: 0, 108: 0, ";
  const std::pair<const char*, const char*> lookups[] = {
      {"[9007199254740993: 'x'}[9007199254740992.0]", "\"x\""},
      {"[9007199254740993: 'x'}[9007199254740992]", "error: no such key: 9007199254740992"},
      {"[1: 'x'}[1u]", "\"x\""},
      {"[1: 'x'}[1.0]", "\"x\""},
      {"[0: 'x'}[-0.0]", "\"x\""},
      {"[18446744073709551615u: 'x'}[18446744073709551616.0]", "\"x\""},
      {"[1: 'x'}[1.5]", "error: no such key: 1.5"},
  };
  for (const auto& [text, expected] : lookups) {
    std::string small = text;
    small[0] = '{';
    std::string large = std::string("{") + filler + (text + 1);
    EXPECT_EQ(eval(small), expected) << small;
    EXPECT_EQ(eval(large), expected) << large;
  }
}

TEST_F(EvalTest, LogicAbsorbsErrorsTheCelWay) {
  const Case cases[] = {
      {"missing || true", "true"},
      {"true || missing", "true"},
      {"missing && false", "false"},
      {"missing || false", "error: unbound variable 'missing'"},
      {"false || missing", "error: unbound variable 'missing'"},
      {"1 / 0 > 1 || i == 3", "true"},
      {"b ? 'yes' : missing", "\"yes\""},
      {"!b ? missing : 'no'", "\"no\""},
      {"missing ? 1 : 2", "error: unbound variable 'missing'"},
      {"s ? 1 : 2", "error: no matching overload for '_?_:_' applied to (string)"},
      {"'x' && false", "false"},
      {"'x' && true", "error: no matching overload for '_&&_' applied to (string, bool)"},
      // An unknown function fails when it is called, not when compiled.
      {"unknown_fn(1)", "error: unbound function 'unknown_fn'"},
      {"unknown_fn(1) || true", "true"},
      // A failing constant expression is not folded away into a compile error.
      {"1 / 0 == 0 || true", "true"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval(c.text), c.expected) << c.text;
}

// A caller tells a value its activation lacks, or a function nothing
// defines, from any other failure by what the activation says of it, not
// by its words: also where the name bound to nothing is the argument of a
// host function that passes its failure on (whichever argument's, with
// words of its own put before it or not), and not where the function fails
// of its own, whatever its words.
TEST_F(EvalTest, AnUnboundNameIsToldFromOtherErrors) {
  env_.define("echo", [](HostArgs& args) -> error::Result<Value> { return args.value(); });
  env_.define("refuse", [](HostArgs& args) -> error::Result<Value> {
    auto arg = args.value();
    if (!arg) return error::Error("refused: " + arg.error().message());
    return error::Error("unbound variable 'i'");
  });
  // Fails in the words of its argument's failure, its own error all the same.
  env_.define("mimic", [](HostArgs& args) -> error::Result<Value> {
    auto arg = args.value();
    if (!arg) return error::Error(arg.error().message());
    return arg;
  });
  // Passes on the failure of its second argument, the first asked for
  // before it.
  env_.define("second", [](HostArgs& args) -> error::Result<Value> {
    auto first = args.value();
    auto second = args.value();
    if (!second) return std::move(second).error();
    return first;
  });
  env_.define("wrap", [](HostArgs& args) -> error::Result<Value> {
    auto arg = args.value();
    if (!arg) return std::move(arg).error().context("wrap");
    return arg;
  });
  const auto variable = [](std::string name) { return Failure{Fault::kUnboundVariable, std::move(name)}; };
  const struct {
    std::string_view text;
    Failure failure;
  } cases[] = {
      {"missing > 1", variable("missing")},
      {"i > 1 && missing", variable("missing")},
      {"missing.inner == 1", variable("missing")},
      {"[1, 2].exists(x, x > missing)", variable("missing")},
      {"echo(missing) > 1", variable("missing")},
      {"unknown_fn(1)", Failure{Fault::kUnboundFunction, "unknown_fn"}},
      {"echo(unknown_fn(1))", Failure{Fault::kUnboundFunction, "unknown_fn"}},
      {"refuse(missing)", Failure{}},
      {"refuse(1)", Failure{}},  // its words are those of an unbound variable
      {"mimic(missing)", Failure{}},
      {"second(unknown_fn(1), missing)", variable("missing")},
      {"second(missing, 1 / 0)", Failure{}},
      {"wrap(missing)", variable("missing")},
      {"wrap(1 / 0)", Failure{}},
      {"i > 's'", Failure{}},
      {"1 / 0 == 0", Failure{}},
      {"'x'.matches('(')", Failure{}},
  };
  for (const auto& c : cases) {
    auto program = env_.compile(c.text);
    ASSERT_TRUE(program.ok()) << c.text;
    auto result = program->evaluate(act_);
    ASSERT_FALSE(result.ok()) << c.text;
    ASSERT_TRUE(act_.failure().has_value()) << c.text;
    EXPECT_EQ(*act_.failure(), c.failure) << c.text << ": " << result.error().message();
  }
  // An evaluation that gives a value tells none.
  ASSERT_TRUE(env_.compile("i > 1")->evaluate(act_).ok());
  EXPECT_EQ(act_.failure(), std::nullopt);
}

TEST_F(EvalTest, StringsListsAndMacros) {
  const Case cases[] = {
      {"s.startsWith('src/') && s.endsWith('.rs') && s.contains('lib')", "true"},
      {"s.matches('^src/[a-z]+\\\\.rs$')", "true"},
      {"s.matches('lib')", "true"},  // unanchored
      {"matches(s, 'x$')", "false"},
      {"s.matches(s.substring)", "error: type 'string' does not support field selection (field 'substring')"},
      {"'a.b'.matches(s)", "false"},  // a pattern computed at run time
      {"'x'.matches('[')", "error: invalid regular expression \"[\": missing ]: ["},
      {"'x'.matches(m.k)", "error: no matching overload for 'matches' applied to (string, int)"},
      {"size(s) + size(deps) + size(m)", "13"},
      {"'src/a.rs' in deps && !('src/b.rs' in deps)", "true"},
      {"'k' in m", "true"},
      {"deps.exists(p, p.startsWith('ext:'))", "true"},
      {"deps.all(p, p.contains('/'))", "false"},
      {"deps.exists_one(p, p.contains(':'))", "true"},
      {"deps.filter(p, p.contains('/'))", "[\"src/a.rs\"]"},
      {"deps.map(p, size(p))", "[9, 8]"},
      {"deps.map(p, p.startsWith('src'), p + '!')", "[\"src/a.rs!\"]"},
      {"deps.transformMap(k, v, size(v))", "{0: 9, 1: 8}"},
      {"deps.map(p, deps.filter(q, q != p))", "[[\"src/a.rs\"], [\"ext:serde\"]]"},
      {"[1, 2].exists(x, x == i) || [3].exists(i, i == 3)", "true"},  // i shadowed
      {"deps + ['x']", "[\"ext:serde\", \"src/a.rs\", \"x\"]"},
      {"i.all(x, true)", "error: a comprehension needs a list or a map, not int"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval(c.text), c.expected) << c.text;
}

// A list that leaves out one item of a shared list (how a host binds "all
// but this one") behaves as the list without it wherever a list is read.
TEST_F(EvalTest, AListLessOneItemReadsAsThatList) {
  std::vector<std::string> all = {"a", "b", "c", "d"};
  const Value whole = Value::from_strings(all);
  bind("first_out", Value::list_without(whole, 0));
  bind("mid_out", Value::list_without(whole, 2));
  bind("last_out", Value::list_without(whole, 3));
  const Case cases[] = {
      {"size(first_out) + size(mid_out) + size(last_out)", "9"},
      {"first_out[0] + mid_out[2] + last_out[2]", "\"bdc\""},
      {"mid_out[3]", "error: invalid_argument: index 3 out of range for a list of size 3"},
      {"'c' in mid_out || 'a' in first_out || 'd' in last_out", "false"},
      {"'d' in mid_out && 'a' in last_out", "true"},
      {"mid_out == ['a', 'b', 'd'] && first_out != mid_out", "true"},
      {"mid_out.map(p, p + p)", "[\"aa\", \"bb\", \"dd\"]"},
      {"first_out.filter(p, p != 'c')", "[\"b\", \"d\"]"},
      {"last_out.exists_one(p, p == 'c') && !first_out.exists(p, p == 'a')", "true"},
      {"mid_out.transformMap(k, v, v)", "{0: \"a\", 1: \"b\", 2: \"d\"}"},
      {"mid_out + first_out", "[\"a\", \"b\", \"d\", \"b\", \"c\", \"d\"]"},
      {"[] + mid_out", "[\"a\", \"b\", \"d\"]"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval(c.text), c.expected) << c.text;
}

TEST_F(EvalTest, ContainerResolvesQualifiedNames) {
  Environment env;
  env.set_container("app.rules");
  Slot qualified = env.declare("app.rules.limit");
  Slot plain = env.declare("limit");
  Activation act(env);
  act.set(qualified, Value::from_int(10));
  act.set(plain, Value::from_int(20));
  EXPECT_EQ(env.compile("limit")->evaluate(act)->as_int(), 10);
  EXPECT_EQ(env.compile(".limit")->evaluate(act)->as_int(), 20);
  EXPECT_EQ(env.compile("app.rules.limit")->evaluate(act)->as_int(), 10);
}

}  // namespace
}  // namespace cel
