// Prints what the C# namespace scan finds in every C# file under a tree, one
// line per finding, for bench/csharp/reference.py:
//
//   csharp_scan_dump DIR
//
//   F <tab> path                     (each file scanned, first)
//   N <tab> path <tab> full namespace name
//   U <tab> path <tab> line <tab> using target
//   X <tab> path                     (a file that cannot be read or parsed)
//
// Paths are relative to DIR; test files are kept.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "plugins/grammars/grammars.hpp"
#include "plugins/languages/csharp/namespace_scan.hpp"
#include "plugins/languages/csharp/settings.hpp"
#include "plugins/languages/shared/paths.hpp"
#include "plugins/walker/source_files.hpp"

int main(int argc, char** argv) {
  using namespace plugins;
  if (argc != 2) {
    std::fprintf(stderr, "usage: csharp_scan_dump DIR\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];
  const auto& s = csharp::structure::config();
  const auto parser = shared::Parser::for_grammar(grammars::by_name("c_sharp"));
  if (!parser) {
    std::fprintf(stderr, "%s\n", parser.error().message().c_str());
    return 1;
  }
  for (const std::string& file : walker::source_files(root, s.skip_dirs, walker::Switches{}, s.extensions)) {
    const std::string path = shared::relative_text(file, root).value_or(file);
    const auto scan = csharp::structure::scan_file(*parser, file);
    if (!scan) {
      std::printf("X\t%s\n", path.c_str());
      continue;
    }
    std::printf("F\t%s\n", path.c_str());
    for (std::uint32_t i = 1; i <= scan->namespaces.size(); ++i) {
      std::printf("N\t%s\t%s\n", path.c_str(), csharp::structure::full_name(scan->namespaces, i).c_str());
    }
    for (const auto& u : scan->usings) std::printf("U\t%s\t%u\t%s\n", path.c_str(), u.line, u.target.c_str());
  }
  return 0;
}
