/*
 * Tests for scan(). Each case feeds in a source string and compares the definitions it yields,
 * flattened by listed into one string apiece so that a mismatch prints readably. The tables cover
 * namespace-scope definitions, GoogleTest macros, the lexer's handling of comments, literals and
 * directives, and input that never balances.
 */
#include "tools/testnames/scan.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testnames {
namespace {

// "key@line", "test key@line", "using namespace key@line", or for a
// using-declaration "key = target@line".
std::vector<std::string> listed(std::string_view source) {
  std::vector<std::string> out;
  for (const Definition& d : scan(source)) {
    std::string text = d.kind == Definition::Kind::Test        ? "test " + d.key
                       : d.kind == Definition::Kind::Directive ? "using namespace " + d.key
                       : d.target.empty()                      ? d.key
                                                               : d.key + " = " + d.target;
    out.push_back(text + "@" + std::to_string(d.line));
  }
  return out;
}

// One table row: a label streamed into the failure message, the source text, and the expected
// listed strings in source order.
struct ScanCase {
  const char* name;
  const char* source;
  std::vector<std::string> expected;
};

TEST(Scan, NamespaceScopeDefinitions) {
  const ScanCase cases[] = {
      {"function and variables",
       "int twice(int x) { return 2 * x; }\nconst double kInf = 1.0 / 0.0;\nconst Foo kFoo{1, 2};\n",
       {"twice@1", "kInf@2", "kFoo@3"}},
      {"anonymous namespaces vanish from the key, named ones stay",
       "namespace a::b {\nnamespace {\nint f() { return 1; }\n}  // namespace\n}\nnamespace c { int g; }\n",
       {"a::b::f@3", "c::g@6"}},
      {"nested and inline namespaces", "namespace a { inline namespace v1 { namespace b { int x = 1; } } }",
       {"a::v1::b::x@1"}},
      {"classes, and scoped enums without their enumerators",
       "struct Fake : public Base<int> {\n  int member() { return 0; }\n};\nclass Fixture final {};\n"
       "enum class Mode : int { A, B };\nunion U { int i; };\n",
       {"Fake@1", "Fixture@4", "Mode@5", "U@6"}},
      {"an unscoped enum's enumerators", "enum Colour { kRed = 1, kGreen = (1 << 2), kBlue };",
       {"Colour@1", "kRed@1", "kGreen@1", "kBlue@1"}},
      {"templates", "template <typename T, int N = (3 > 2)>\nT scaled(T v) { return v * N; }\n", {"scaled@2"}},
      {"template arguments with commas and parentheses",
       "const std::map<std::string, std::function<int(int)>> kTable = {};\n"
       "std::vector<std::pair<int, int>> pairs() { return {}; }\n",
       {"kTable@1", "pairs@2"}},
      {"lambdas and pointers", "const auto add = [](int a, int b) { return a + b; };\nconst char* const kName = \"x\";\n",
       {"add@1", "kName@2"}},
      {"a declaration and its definition", "int later(int);\nint later(int x) { return x; }\n", {"later@2"}},
      {"prototypes, forward declarations and extern define nothing",
       "int proto(int);\nstruct Fwd;\nextern int outside;\nextern \"C\" const void* tree_sitter_c();\n", {}},
      {"extern \"C\" blocks are looked into", "extern \"C\" {\nint c_side(void) { return 0; }\n}\n",
       {"c_side@2"}},
      {"aliases are left to the compiler", "using I = std::int64_t;\ntypedef int J;\nnamespace fs = std::filesystem;\n",
       {}},
      {"using-declarations and directives",
       "namespace cli {\nnamespace {\nusing check_testing::file_node;\nusing ::testing::Test;\n}\n}\n"
       "using namespace std::literals;\nusing namespace ::helpers;\nvoid f() { using namespace inner; using a::b; }\n",
       {"cli::file_node = check_testing::file_node@3", "cli::Test = testing::Test@4",
        "using namespace std::literals@7", "using namespace helpers@8", "f@9"}},
      {"members defined outside their class, operators, static_assert",
       "int Fake::size() const { return 0; }\nFake::~Fake() {}\n"
       "bool operator==(const A&, const A&) { return true; }\nstd::ostream& operator<<(std::ostream& os, "
       "const A&) { return os; }\nstatic_assert(sizeof(int) == 4);\n",
       {}},
      {"bodies are not namespace scope",
       "void outer() {\n  int inner = 1;\n  struct Local {};\n}\nstruct S {\n  static int count;\n  void m();\n};\n",
       {"outer@1", "S@5"}},
      {"attributes", "[[nodiscard]] int kept() { return 1; }\n[[maybe_unused]] const int kUnused = 2;\n",
       {"kept@1", "kUnused@2"}},
      {"decltype in a return type", "auto size_of(const V& v) -> decltype(v.size()) { return v.size(); }",
       {"size_of@1"}},
      {"a struct and its variable", "struct { int a; } unnamed;\nstruct P { int a; } point;\n",
       {"unnamed@1", "P@2", "point@2"}},
  };
  for (const ScanCase& c : cases) EXPECT_EQ(listed(c.source), c.expected) << c.name;
}

TEST(Scan, TestCasesKeepTheirFrameworkNames) {
  // Test keys join the first two arguments with a dot, and instantiations join them with a slash,
  // so INSTANTIATE_TEST_SUITE_P(All, Failures, ...) gives All/Failures. The last capitalised macro
  // call is passed over together with its arguments.
  const char* source =
      "namespace cli {\n"
      "namespace {\n"
      "TEST(Suite, Name) { EXPECT_EQ(1, 1); }\n"
      "TEST_F(Fixture, Other) {}\n"
      "TEST_P(Failures, Message) {}\n"
      "INSTANTIATE_TEST_SUITE_P(All, Failures, ::testing::Values(1, 2));\n"
      "VORLIX_SOME_MACRO(plugins::engine::Dialect);\n"
      "}\n"
      "}\n";
  EXPECT_EQ(listed(source), (std::vector<std::string>{"test Suite.Name@3", "test Fixture.Other@4",
                                                       "test Failures.Message@5", "test All/Failures@6"}));
}

// What the lexer must step over without taking its contents for code.
TEST(Scan, CommentsLiteralsAndDirectives) {
  const ScanCase cases[] = {
      {"a raw string holding code and braces",
       "const char* kSource = R\"(\nint fake() {\n}\n}\n)\";\nint after() { return 0; }\n",
       {"kSource@1", "after@6"}},
      {"a raw string with a delimiter", "auto kText = R\"x(a )\" still inside\n)x\";\nint next = 0;\n",
       {"kText@1", "next@3"}},
      {"comments holding braces and names",
       "// int commented() {\n/* struct Hidden {\n } */\nint real = 1;  // }\n", {"real@4"}},
      {"character literals and escapes", "char kOpen = '{';\nconst char* kQuote = \"\\\"}\";\nint z = 0;\n",
       {"kOpen@1", "kQuote@2", "z@3"}},
      {"digit separators", "const long kBig = 1'000'000;\nint w = 0;\n", {"kBig@1", "w@2"}},
      {"directives with continuations",
       "#define HIDE(x) \\\n  int x() { return 0; }\n#include <vector>\nint shown = 0;\n", {"shown@4"}},
      {"prefixed literals", "auto kWide = L\"{\";\nauto kRaw8 = u8R\"(})\";\nint v = 0;\n",
       {"kWide@1", "kRaw8@2", "v@3"}},
  };
  for (const ScanCase& c : cases) EXPECT_EQ(listed(c.source), c.expected) << c.name;
}

TEST(Scan, UnbalancedTextEndsQuietly) {
  // Nothing to assert but that the reading ends, with what it could place.
  EXPECT_EQ(listed("int f() {\n"), (std::vector<std::string>{"f@1"}));
  // Each leading `}` ends the top-level namespace body in turn, g is read, and the trailing braces
  // run to the end of input inside skip_declaration.
  EXPECT_EQ(listed("}}} int g = 1; {{"), (std::vector<std::string>{"g@1"}));
  // The unclosed string stops at its newline, but no `;` follows it, so the declaration of s runs
  // on to the `;` after 2 and swallows h.
  EXPECT_EQ(listed("const char* s = \"unclosed\nint h = 2;\n"), (std::vector<std::string>{"s@1"}));
  // No `)"` is found, so the raw string takes the rest of the input, and r's declaration ends at
  // end of input, still named.
  EXPECT_EQ(listed("auto r = R\"(never closed"), (std::vector<std::string>{"r@1"}));
}

}  // namespace
}  // namespace testnames
