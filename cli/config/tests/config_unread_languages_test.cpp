// The warning for a language whose files are in the tree but whose markers
// are not in the analysed folder.
#include "cli/config/unread_languages.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cli::config {
namespace {

using Names = std::vector<std::string>;

// Fields in order: the language, its extensions, a count per extension, its markers, whether a
// marker is required, and the folders that hold one.
UnmarkedFiles unmarked_ts(std::vector<std::size_t> counts, Names folders = {}) {
  return {"ts", {"ts", "tsx", "mts", "cts"}, std::move(counts), {"tsconfig.json"}, false, std::move(folders)};
}

// A single table, so a language's files count as read only by what this one table lists.
PluginTables tables_reading(const std::string& lang, toml::array extensions) {
  PluginTables tables;
  tables.emplace(lang, toml::table{{"extensions", std::move(extensions)}});
  return tables;
}

// Which languages count as left out, and with how many files.
TEST(UnreadLanguages, OnlyFilesNoChosenLanguageReads) {
  const PluginTables js = tables_reading("js", toml::array{"js", "jsx", "mjs", "cjs"});
  const PluginTables ts_reads_js = tables_reading("ts", toml::array{"ts", "js"});
  // Three .js files and one .jsx.
  const UnmarkedFiles js_files{"js", {"js", "jsx", "mjs", "cjs"}, {3, 1, 0, 0}, {"package.json"}, false, {}};
  struct Case {
    std::vector<UnmarkedFiles> unmarked;
    Names chosen;
    const PluginTables* tables;
    std::vector<UnreadLanguage> unread;
  };
  // Worked: 5+2+0+1 gives ts 8 files, none of which js reads. All-zero counts list nothing, and a
  // chosen ts is not listed. When ts reads .js, only the one .jsx is left to js. With nothing
  // chosen, both are listed in input order.
  const Case cases[] = {
      {{unmarked_ts({5, 2, 0, 1})}, {"js"}, &js, {{"ts", 8, false}}},
      {{unmarked_ts({0, 0, 0, 0})}, {"js"}, &js, {}},  // none there
      {{unmarked_ts({5, 0, 0, 0})}, {"ts"}, &js, {}},  // named on the command line
      {{js_files}, {"ts"}, &ts_reads_js, {{"js", 1, false}}},  // the .js files are TypeScript's
      {{js_files, unmarked_ts({1, 0, 0, 0})}, {}, &js, {{"js", 4, false}, {"ts", 1, false}}},
  };
  for (const Case& c : cases) EXPECT_EQ(unread_languages(c.unmarked, c.chosen, *c.tables), c.unread);
}

TEST(UnreadLanguages, WarningNamesCountsMarkersFoldersAndTheWayIn) {
  const PluginTables js = tables_reading("js", toml::array{"js", "jsx", "mjs", "cjs"});
  // Rust reads a tree only from its manifest's folder: it is never named
  // for --plugins.
  const std::vector<UnreadLanguage> unread = {{"rust", 2, true}, {"ts", 8, false}};
  const Names chosen = {"js", "md"};
  struct Case {
    UnmarkedFiles files;
    std::string warning;
  };
  // Extensions with no files are left out of the brackets, and one file is written singular. One
  // marker folder is named to analyse, while two or more send the reader to the folders that hold
  // the marker, naming three at most. A required marker advises only analysing a folder, or, with
  // no folder, where Rust is read from. The Go entries, whose last field is set, advise analysing
  // each folder and give --plugins as a caveat.
  const Case cases[] = {
      {unmarked_ts({5, 2, 0, 1}, {"packages/a"}),
       "⚠ ts: 8 files left out (5 .ts, 2 .tsx, 1 .cts): ts is detected by a tsconfig.json in the analysed folder "
       "/p, which holds none; packages/a holds one → run with `--plugins js,md,ts`, or analyse packages/a"},
      {unmarked_ts({1, 0, 0, 0}, {"a", "b"}),
       "⚠ ts: 1 file left out (1 .ts): ts is detected by a tsconfig.json in the analysed folder /p, which holds "
       "none; a and b hold one → run with `--plugins js,md,ts`, or analyse one of the folders that hold a "
       "tsconfig.json"},
      {unmarked_ts({1, 0, 0, 0}, {"a", "b", "c", "d", "e"}),
       "⚠ ts: 1 file left out (1 .ts): ts is detected by a tsconfig.json in the analysed folder /p, which holds "
       "none; a, b, c and 2 more folders hold one → run with `--plugins js,md,ts`, or analyse one of the folders "
       "that hold a tsconfig.json"},
      {{"python", {"py"}, {2}, {"pyproject.toml", "setup.py", "setup.cfg"}, false, {}},
       "⚠ python: 2 files left out (2 .py): python is detected by a pyproject.toml, setup.py or setup.cfg in the "
       "analysed folder /p, which holds none → run with `--plugins js,md,ts`"},
      {{"rust", {"rs"}, {2}, {"Cargo.toml"}, true, {"crates/c"}},
       "⚠ rust: 2 files left out (2 .rs): rust is detected by a Cargo.toml in the analysed folder /p, which holds "
       "none; crates/c holds one → analyse crates/c"},
      // Go resolves imports from the analysed folder's go.mod alone: each
      // module is to be analysed from its folder, and --plugins said for
      // what it is.
      {{"go", {"go"}, {3}, {"go.mod"}, false, {"a", "b"}, 0, true},
       "⚠ go: 3 files left out (3 .go): go is detected by a go.mod in the analysed folder /p, which holds none; a "
       "and b hold one → analyse each of the folders that hold a go.mod (`--plugins js,md,ts` reads the files too, "
       "but with no go.mod in the analysed folder every import becomes an external node)"},
      {{"go", {"go"}, {1}, {"go.mod"}, false, {"a"}, 0, true},
       "⚠ go: 1 file left out (1 .go): go is detected by a go.mod in the analysed folder /p, which holds none; a "
       "holds one → analyse a (`--plugins js,md,ts` reads the files too, but with no go.mod in the analysed folder "
       "every import becomes an external node)"},
      {{"go", {"go"}, {1}, {"go.mod"}, false, {}, 0, true},
       "⚠ go: 1 file left out (1 .go): go is detected by a go.mod in the analysed folder /p, which holds none → run "
       "with `--plugins js,md,ts`"},
      {{"rust", {"rs"}, {2}, {"Cargo.toml"}, true, {}},
       "⚠ rust: 2 files left out (2 .rs): rust is detected by a Cargo.toml in the analysed folder /p, which holds "
       "none → rust is analysed from the folder of a Cargo.toml"},
  };
  // /p is the analysed folder as the warning prints it.
  for (const Case& c : cases) EXPECT_EQ(unread_warning(c.files, chosen, unread, js, "/p"), c.warning);
}

}  // namespace
}  // namespace cli::config
