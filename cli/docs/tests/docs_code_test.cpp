// Every code block of the embedded documents that names a language (python,
// rust, ts, js) is a whole program of that language: the program's own
// grammar reads it without an error node, and Python's own parser reads the
// Python blocks too (skipped when python3 is not installed). Fragments are
// tagged `text` and are not read.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "cli/docs/library.hpp"
#include "cli/docs/text.hpp"
#include "platform/process/process.hpp"
#include "plugins/grammars/grammars.hpp"
#include "plugins/languages/shared/syntax.hpp"

namespace cli::docs {
namespace {

// One fenced block of an embedded document. `tag` is the text after the opening three backticks,
// trimmed, and `code` holds the body lines, each ended with '\n'.
struct CodeBlock {
  std::string_view path;
  std::size_t line = 0;  // of the opening fence, from 1
  std::string tag;
  std::string code;
};

std::vector<CodeBlock> code_blocks() {
  std::vector<CodeBlock> out;
  for (const DocEntry entry : embedded_docs()) {
    std::size_t number = 0;
    bool open = false;
    for (const std::string_view line : split_lines(entry.text)) {
      ++number;
      if (!line.starts_with("```")) {
        // `out.back()` exists here because `open` only becomes true right after a block is pushed.
        if (open) out.back().code.append(line).push_back('\n');
        continue;
      }
      open = !open;
      // The tag is whatever follows the backticks, so "``` ts " gives "ts".
      if (open) out.push_back(CodeBlock{entry.path, number, std::string(trim(line.substr(3))), {}});
    }
    // An odd number of fence lines leaves `open` true after the last line. The unclosed block
    // still stays in `out` with the lines read so far.
    EXPECT_FALSE(open) << entry.path << ": a code block is not closed";
  }
  return out;
}

// The grammar that reads a block's tag; empty for untagged and `text` blocks.
std::string_view grammar_of(std::string_view tag) {
  if (tag == "python") return "python";
  if (tag == "rust") return "rust";
  if (tag == "ts") return "typescript";
  if (tag == "js") return "javascript";
  return "";
}

TEST(DocCode, TaggedBlocksParseWithTheProgramsGrammars) {
  std::size_t read = 0;
  for (const CodeBlock& block : code_blocks()) {
    const std::string_view name = grammar_of(block.tag);
    // A tag with no grammar must be one of the tags listed here. Any other tag is reported, and
    // its block is skipped rather than parsed.
    if (name.empty()) {
      EXPECT_TRUE(block.tag.empty() || block.tag == "text" || block.tag == "toml" || block.tag == "sh" ||
                  block.tag == "json")
          << block.path << ":" << block.line << ": unexpected block tag " << block.tag;
      continue;
    }
    auto parser = plugins::shared::Parser::for_grammar(plugins::grammars::by_name(name));
    ASSERT_TRUE(parser.ok()) << parser.error().message();
    // A null tree means the parser produced nothing at all. That is a different failure from a
    // tree that holds error nodes, which the next check catches.
    const auto tree = parser->parse(block.code).tree;
    ASSERT_TRUE(tree) << block.path << ":" << block.line;
    EXPECT_FALSE(ts_node_has_error(ts_tree_root_node(tree.get())))
        << block.path << ":" << block.line << " (" << block.tag << ") does not parse:\n"
        << block.code;
    ++read;
  }
  // Requires at least one parsed block, so the test cannot pass while finding no tagged blocks at
  // all.
  EXPECT_GT(read, 0U);
}

// Writes each Python block to its own file and checks all of them in one python3 run. The inline
// script prints one line, "path error", for each file `ast.parse` rejects, and prints nothing for
// a file that parses.
TEST(DocCode, PythonBlocksParseWithPython) {
  const auto python = process::find_program("python3");
  if (!python) GTEST_SKIP() << "python3 is not installed";
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vorlix-docs-python-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::vector<std::string> args = {"-c",
                                   "import ast, sys\n"
                                   "for path in sys.argv[1:]:\n"
                                   "    try:\n"
                                   "        ast.parse(open(path, encoding='utf-8').read())\n"
                                   "    except SyntaxError as e:\n"
                                   "        print(path, e)\n"};
  std::vector<std::string> where;
  for (const CodeBlock& block : code_blocks()) {
    if (block.tag != "python") continue;
    // The file is named after its index in `where`, so "3.py" maps back to `where[3]`.
    const std::filesystem::path file = dir / (std::to_string(where.size()) + ".py");
    std::ofstream(file, std::ios::binary) << block.code;
    args.push_back(file.string());
    where.push_back(std::string(block.path) + ":" + std::to_string(block.line));
  }
  const auto run = process::run({python->string(), args, std::nullopt, {}});
  // The directory is removed before the assertions, so a failed ASSERT cannot leave it behind.
  std::filesystem::remove_all(dir);
  ASSERT_TRUE(run.ok()) << run.error().message();
  EXPECT_TRUE(run->status.success()) << run->err;
  // Each output line begins with the file path. Its stem is the index, so a line "/tmp/…/3.py
  // invalid syntax" reports the block at `where[3]`.
  for (const std::string_view line : split_lines(run->out)) {
    const auto name = std::filesystem::path(std::string(line.substr(0, line.find(' ')))).stem().string();
    ADD_FAILURE() << where.at(std::stoul(name)) << ": " << line;
  }
  EXPECT_FALSE(where.empty());
}

}  // namespace
}  // namespace cli::docs
