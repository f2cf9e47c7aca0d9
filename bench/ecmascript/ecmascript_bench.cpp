// Shapes of generated and minified JavaScript that once cost the measuring
// engine time quadratic in their size: a long `||` chain of function
// expressions (each asked whether it is assigned by walking up the chain)
// and arrows nested thousands deep (each unit beyond the engine's open
// window measured over its own subtree). For each shape and size it prints
// the wall time of tree-sitter's bare parse, of `engine::file_metrics` and of
// `engine::function_units` (each parses too); doubling the size should about
// double the time.
//
//   bench_ecmascript [FILE...]   with files, measures each of them (say a
//                                minified bundle) with the JavaScript dialect
//                                instead of the generated shapes
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <tree_sitter/api.h>

#include "plugins/languages/ecmascript/dialect.hpp"

namespace {

using Clock = std::chrono::steady_clock;
namespace ecma = plugins::ecmascript;

// The best wall time of three runs; one run when it takes over 5 s.
double seconds_of(const std::function<void()>& run) {
  double best = 1e300;
  for (int i = 0; i < 3 && best > 0 && (i == 0 || best < 5); ++i) {
    const auto start = Clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

void measure(const char* shape, int size, const std::string& text) {
  const auto& js = ecma::dialect::javascript();
  std::size_t units = 0;
  const double parse = seconds_of([&] {
    TSParser* parser = ts_parser_new();
    ts_parser_set_language(parser, js.language);
    ts_tree_delete(ts_parser_parse_string(parser, nullptr, text.data(), static_cast<std::uint32_t>(text.size())));
    ts_parser_delete(parser);
  });
  const double file = seconds_of([&] { plugins::engine::file_metrics(text, js); });
  const double functions = seconds_of([&] { units = plugins::engine::function_units(text, js).size(); });
  std::printf("%-24s %7d  %6.2f MB  bare parse %7.3f s  file_metrics %7.3f s  function_units %7.3f s  (%zu units)\n",
              shape, size, static_cast<double>(text.size()) / (1 << 20), parse, file, functions, units);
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
  if (argc < 2) {
    for (int terms : {50000, 100000, 200000}) measure("|| chain of functions", terms, or_chain(terms));
    for (int depth : {2500, 5000, 10000}) measure("nested arrows", depth, nested_arrows(depth));
  }
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    measure(argv[i], 1, text.str());
  }
  return 0;
}
