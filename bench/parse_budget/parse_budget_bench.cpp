// The budget of every parse (plugins/engine/parse.hpp) against real code:
// every source file below the trees is parsed once with the grammar its
// language's plugin uses, within its budget, and the work it took is set
// against that budget. Prints, per grammar, the files, the largest share of
// its budget a file took and which file, and the files that ran out (the
// program fails when one did). `--as-tsx` parses TypeScript and JavaScript
// files with the TSX grammar too, the stricter reading of the two.
//
//   bench_parse_budget [--as-tsx] [TREE…]      (default: the Python standard library)
//
// Rust files are parsed as they are, before the qualifiers the plugin blanks
// (a few words); files over the size limit of a source file are passed over.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "plugins/engine/parse.hpp"
#include "plugins/grammars/grammars.hpp"

namespace {

namespace fs = std::filesystem;

// The grammar of a file's extension, as the plugins choose it.
std::string_view grammar_of(std::string_view extension, bool as_tsx) {
  static const std::map<std::string_view, std::string_view> by_extension = {
      {"c", "c"},     {"h", "c"},          {"cpp", "cpp"},        {"cc", "cpp"},         {"cxx", "cpp"},
      {"hpp", "cpp"}, {"hh", "cpp"},       {"hxx", "cpp"},        {"ipp", "cpp"},        {"cs", "c_sharp"},
      {"go", "go"},   {"py", "python"},    {"js", "javascript"},  {"jsx", "javascript"}, {"mjs", "javascript"},
      {"cjs", "javascript"}, {"ts", "typescript"}, {"mts", "typescript"}, {"cts", "typescript"}, {"tsx", "tsx"},
      {"rs", "rust"}};
  const auto found = by_extension.find(extension);
  if (found == by_extension.end()) return {};
  if (as_tsx && (found->second == "javascript" || found->second == "typescript")) return "tsx";
  return found->second;
}

struct Worst {
  std::size_t files = 0;
  std::size_t over = 0;
  double share = 0;
  std::uint64_t work = 0;
  std::size_t bytes = 0;
  std::string path;
};

struct ParserDeleter {
  void operator()(TSParser* parser) const { ts_parser_delete(parser); }
};

}  // namespace

int main(int argc, char** argv) {
  bool as_tsx = false;
  std::vector<fs::path> trees;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--as-tsx") {
      as_tsx = true;
    } else {
      trees.emplace_back(argv[i]);
    }
  }
  if (trees.empty()) trees.emplace_back("/usr/lib/python3.11");
  std::map<std::string_view, Worst> by_grammar;
  std::unique_ptr<TSParser, ParserDeleter> parser(ts_parser_new());
  for (const fs::path& tree : trees) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(tree, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
      if (it->is_symlink(ec) || !it->is_regular_file(ec)) continue;
      const std::string extension = it->path().extension().string();
      const std::string_view grammar = grammar_of(std::string_view(extension).substr(extension.empty() ? 0 : 1), as_tsx);
      if (grammar.empty() || it->file_size(ec) > 4194304) continue;
      std::ifstream in(it->path(), std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      ts_parser_set_language(parser.get(), plugins::grammars::by_name(grammar));
      const plugins::engine::BudgetedParse parsed = plugins::engine::parse_within_budget(parser.get(), text);
      if (parsed.tree != nullptr) ts_tree_delete(parsed.tree);
      Worst& worst = by_grammar[grammar];
      ++worst.files;
      if (parsed.over_budget) ++worst.over;
      const double share =
          static_cast<double>(parsed.work) / static_cast<double>(plugins::engine::parse_budget(text.size()));
      if (share > worst.share) worst = Worst{worst.files, worst.over, share, parsed.work, text.size(), it->path()};
    }
  }
  std::size_t over = 0;
  for (const auto& [grammar, worst] : by_grammar) {
    std::printf("%-10s %6zu files, %zu over budget; largest share %.4f: %llu of %llu steps, %zu bytes, %s\n",
                std::string(grammar).c_str(), worst.files, worst.over, worst.share,
                static_cast<unsigned long long>(worst.work),
                static_cast<unsigned long long>(plugins::engine::parse_budget(worst.bytes)), worst.bytes,
                worst.path.c_str());
    over += worst.over;
  }
  return over == 0 ? 0 : 1;
}
