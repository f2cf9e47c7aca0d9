// Shapes of generated and minified JavaScript that once cost the measuring
// engine time quadratic in their size: a long `||` chain of function
// expressions (each asked whether it is assigned by walking up the chain)
// and arrows nested thousands deep (each unit beyond the engine's open
// window measured over its own subtree). For each shape and size it prints
// the wall time of `engine::file_metrics` and of `engine::function_units`;
// doubling the size should about double the time.
//
//   bench_ecmascript [FILE...]   also measures each given file (say a
//                                minified bundle) with the JavaScript dialect
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "plugins/languages/ecmascript/dialect.hpp"

namespace {

using Clock = std::chrono::steady_clock;
namespace ecma = plugins::ecmascript;

double seconds_of(const std::function<void()>& run) {
  const auto start = Clock::now();
  run();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void measure(const char* shape, int size, const std::string& text) {
  const auto& js = ecma::dialect::javascript();
  std::size_t units = 0;
  double sloc = 0;
  const double file = seconds_of([&] { sloc = plugins::engine::file_metrics(text, js)->sloc; });
  const double functions = seconds_of([&] { units = plugins::engine::function_units(text, js).size(); });
  std::printf("%-28s %8d  %7.2f MB  file_metrics %7.3f s  function_units %7.3f s  (%zu units, sloc %.0f)\n", shape,
              size, static_cast<double>(text.size()) / (1 << 20), file, functions, units, sloc);
}

std::string or_chain(int terms) {
  std::string text = "var f = a";
  for (int i = 0; i < terms; ++i) text += " || function () { return 1; }";
  return text + ";\n";
}

std::string nested_arrows(int depth) {
  std::string text = "var f = ";
  for (int i = 0; i < depth; ++i) text += "(x) => ";
  return text + "x;\n";
}

}  // namespace

int main(int argc, char** argv) {
  for (int terms : {50000, 100000, 200000}) measure("|| chain of functions", terms, or_chain(terms));
  for (int depth : {2500, 5000, 10000}) measure("nested arrows", depth, nested_arrows(depth));
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    measure(argv[i], 1, text.str());
  }
  return 0;
}
