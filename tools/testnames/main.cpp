// testnames STAMP SOURCE...
//
// Refuses names that two of the SOURCES of one test executable both define at
// namespace scope, and GoogleTest cases they both declare: the sources
// compile in batches, one translation unit each, so such a pair is a build
// error today or a silent mix-up when the batches change. Prints every pair
// with both places and fails; otherwise writes STAMP (a build step's output).

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/testnames/clashes.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: testnames STAMP SOURCE...\n";
    return 2;
  }
  std::vector<testnames::Source> sources;
  for (int a = 2; a < argc; ++a) {
    std::ifstream in(argv[a], std::ios::binary);
    if (!in) {
      std::cerr << "testnames: cannot read " << argv[a] << "\n";
      return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    sources.push_back(testnames::Source{argv[a], text.str()});
  }
  const std::vector<testnames::Clash> found = testnames::clashes(sources);
  for (const testnames::Clash& c : found) {
    if (c.kind == testnames::Definition::Kind::Directive) {
      std::cerr << "error: `using namespace " << c.key << ";` at namespace scope brings its names into the test "
                << "files compiled after it:\n  " << c.path << ":" << c.line << "\n";
      continue;
    }
    const bool test = c.kind == testnames::Definition::Kind::Test;
    std::cerr << "error: " << (test ? "test " : "") << "`" << c.key << "` is defined by two test files of one "
              << "executable:\n  " << c.first_path << ":" << c.first_line << "\n  " << c.path << ":" << c.line
              << "\n";
  }
  if (!found.empty()) {
    std::cerr << "testnames: the test files of an executable compile together in batches, so a name local to "
                 "one (in an anonymous namespace, static, a fixture, a using-declaration, a TEST(Suite, Name)) "
                 "must not repeat in another: rename one of each pair, or use the names of another namespace "
                 "qualified or inside a function.\n";
    return 1;
  }
  std::ofstream stamp(argv[1], std::ios::binary | std::ios::trunc);
  if (!stamp) {
    std::cerr << "testnames: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
