/*
 * Checks settle_shared_headers, which decides whether the .h extension stays in C's list or moves
 * to C++'s, going by what a tree holds and what the project sets. Each test writes empty files
 * under a fresh temporary folder and builds C, C++ and Go tables. It then reads back the two
 * C-family lists through settled(), which also checks on every call that Go's list is left as it
 * was. The cases cover source counts, project lists and a missing table.
 */
#include "cli/config/shared_headers.hpp"

#include <fstream>

#include <gtest/gtest.h>

namespace cli::config {
namespace {

// Each test gets its own folder, named by the process id and the test name, so runs in parallel
// processes or one after another do not share files.
class HeaderOwner : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("vorlix-headers-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Cleared first, so files left by an earlier run with the same id and name are not counted.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "src");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Each name becomes an empty file under src; the cases depend only on the names' extensions.
  void files(std::initializer_list<const char*> names) {
    for (const char* name : names) std::ofstream(dir_ / "src" / name) << "";
  }

  // The C and C++ tables as built in, with a third language beside them.
  static PluginTables builtin_tables() {
    // C reads .c and .h, and C++ reads .cpp and .hpp and counts .cpp and .cc as sources. Go is
    // here only to show that a third table stays as it is.
    PluginTables tables;
    tables.emplace("c", toml::table{{"extensions", toml::array{"c", "h"}},
                                    {"source_extensions", toml::array{"c"}},
                                    {"skip_dirs", toml::array{"build"}}});
    tables.emplace("cpp", toml::table{{"extensions", toml::array{"cpp", "hpp"}},
                                      {"source_extensions", toml::array{"cpp", "cc"}},
                                      {"skip_dirs", toml::array{"build"}}});
    tables.emplace("go", toml::table{{"extensions", toml::array{"go"}}});
    return tables;
  }

  // The extensions of C and of C++ once the headers are settled.
  std::pair<toml::array, toml::array> settled(const std::map<std::string, toml::table>& project = {},
                                              PluginTables tables = builtin_tables()) {
    // The tables are taken by value, so every call settles a fresh copy and the caller's tables
    // stay as they were.
    settle_shared_headers(tables, project, dir_, {});
    EXPECT_EQ(*tables.at("go")["extensions"].as_array(), toml::array{"go"});
    return {*tables.at("c")["extensions"].as_array(), *tables.at("cpp")["extensions"].as_array()};
  }

  std::filesystem::path dir_;
};

TEST_F(HeaderOwner, ATreeWrittenInCppGivesItsHeadersToCpp) {
  files({"a.cpp", "b.cc", "x.h", "y.h", "z.h", "only.c"});
  // Worked: a.cpp and b.cc are 2 C++ sources and only.c is 1 C source, while the headers count for
  // neither. Since 2 beats 1, h leaves C's list and is appended to C++'s.
  EXPECT_EQ(settled(), std::make_pair(toml::array{"c"}, toml::array{"cpp", "hpp", "h"}));
}

TEST_F(HeaderOwner, ATreeWrittenInCKeepsItsHeadersC) {
  // The cases are two C sources against one C++, a 1-to-1 tie, and no sources at all. In each, h
  // stays with C, so it moves only when C++ sources are more.
  for (auto names : {std::initializer_list<const char*>{"a.c", "b.c", "c.cpp", "x.h"},
                     std::initializer_list<const char*>{"a.c", "b.cpp"},  // a tie
                     std::initializer_list<const char*>{"x.h", "y.hpp"}}) {
    // The folder is emptied between cases, because files() only adds.
    std::filesystem::remove_all(dir_ / "src");
    std::filesystem::create_directories(dir_ / "src");
    files(names);
    EXPECT_EQ(settled(), std::make_pair(toml::array{"c", "h"}, toml::array{"cpp", "hpp"}));
  }
}

// A list of extensions the project sets for one language is that
// language's, whatever the tree holds, and takes its extensions from the
// other language's built-in list; lists it sets for both (or for every
// language) stand as written, to be refused where they claim one extension.
TEST_F(HeaderOwner, ProjectExtensionsTakeFromTheOthersBuiltInList) {
  // Two C++ sources and a header: left alone, h would go to C++, so each case shows what a project
  // list changes.
  files({"a.cpp", "b.cpp", "x.h"});
  using Lists = std::map<std::string, toml::array>;
  struct Case {
    Lists project;
    toml::array c;
    toml::array cpp;
  };
  // Worked: C++ set to {cpp, h} leaves C its built-in list minus h, which is {c}. C set to {c, h,
  // hpp} takes hpp from C++, leaving {cpp}. With base set, or both set, the lists stand as written
  // even where both claim h.
  const Case cases[] = {
      {{{"cpp", toml::array{"cpp", "h"}}}, toml::array{"c"}, toml::array{"cpp", "h"}},
      {{{"c", toml::array{"c", "h", "hpp"}}}, toml::array{"c", "h", "hpp"}, toml::array{"cpp"}},
      // .h given to neither: no count gives it back.
      {{{"c", toml::array{"c"}}}, toml::array{"c"}, toml::array{"cpp", "hpp"}},
      {{{"cpp", toml::array{"cc"}}}, toml::array{"c", "h"}, toml::array{"cc"}},
      {{{"base", toml::array{"c", "h"}}}, toml::array{"c", "h"}, toml::array{"c", "h"}},
      {{{"c", toml::array{"c", "h"}}, {"cpp", toml::array{"cpp", "h"}}}, toml::array{"c", "h"},
       toml::array{"cpp", "h"}},
  };
  for (const Case& each : cases) {
    std::map<std::string, toml::table> project;
    PluginTables tables = builtin_tables();
    for (const auto& [lang, list] : each.project) {
      project[lang].insert_or_assign("extensions", list);
      for (const char* own : {"c", "cpp"}) {
        // A base list is written into C and into C++ unless the project also sets that language's
        // own list; a language's own list is written only into its own table.
        if (lang == "base" ? !each.project.contains(own) : lang == own) {
          tables.at(own).insert_or_assign("extensions", list);
        }
      }
    }
    // The first project key is printed to name a failing case.
    EXPECT_EQ(settled(project, tables), std::make_pair(each.c, each.cpp)) << project.begin()->first;
  }
  // Project tables that set no C or C++ extensions (Go's list, C's skip_dirs) do not count as
  // setting one. The count therefore decides, and h goes to C++.
  const std::map<std::string, toml::table> other = {{"go", toml::table{{"extensions", toml::array{"go"}}}},
                                                    {"c", toml::table{{"skip_dirs", toml::array{}}}}};
  EXPECT_EQ(settled(other), std::make_pair(toml::array{"c"}, toml::array{"cpp", "hpp", "h"}));
}

TEST_F(HeaderOwner, WithoutBothTablesNothingMoves) {
  files({"a.cpp", "x.h"});
  PluginTables tables = builtin_tables();
  tables.erase("c");
  // A copy from before, compared whole: with no C table, even a C++ tree changes nothing, not even
  // C++'s own list.
  const PluginTables before = tables;
  settle_shared_headers(tables, {}, dir_, {});
  EXPECT_EQ(tables, before);
}

}  // namespace
}  // namespace cli::config
