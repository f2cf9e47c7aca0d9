#include "cli/config/shared_headers.hpp"

#include <fstream>

#include <gtest/gtest.h>

namespace cli::config {
namespace {

class HeaderOwner : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("vorlix-headers-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "src");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  void files(std::initializer_list<const char*> names) {
    for (const char* name : names) std::ofstream(dir_ / "src" / name) << "";
  }

  // The C and C++ tables as built in, with a third language beside them.
  static PluginTables builtin_tables() {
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
    settle_shared_headers(tables, project, dir_, {});
    EXPECT_EQ(*tables.at("go")["extensions"].as_array(), toml::array{"go"});
    return {*tables.at("c")["extensions"].as_array(), *tables.at("cpp")["extensions"].as_array()};
  }

  std::filesystem::path dir_;
};

TEST_F(HeaderOwner, ATreeWrittenInCppGivesItsHeadersToCpp) {
  files({"a.cpp", "b.cc", "x.h", "y.h", "z.h", "only.c"});
  EXPECT_EQ(settled(), std::make_pair(toml::array{"c"}, toml::array{"cpp", "hpp", "h"}));
}

TEST_F(HeaderOwner, ATreeWrittenInCKeepsItsHeadersC) {
  for (auto names : {std::initializer_list<const char*>{"a.c", "b.c", "c.cpp", "x.h"},
                     std::initializer_list<const char*>{"a.c", "b.cpp"},  // a tie
                     std::initializer_list<const char*>{"x.h", "y.hpp"}}) {
    std::filesystem::remove_all(dir_ / "src");
    std::filesystem::create_directories(dir_ / "src");
    files(names);
    EXPECT_EQ(settled(), std::make_pair(toml::array{"c", "h"}, toml::array{"cpp", "hpp"}));
  }
}

// A project that lists `extensions` for either language, or for every
// language, decides alone, whatever the tree holds.
TEST_F(HeaderOwner, ProjectExtensionsDecideAlone) {
  files({"a.cpp", "b.cpp", "x.h"});
  for (const char* lang : {"base", "c", "cpp"}) {
    const std::map<std::string, toml::table> project = {{lang, toml::table{{"extensions", toml::array{"c"}}}}};
    EXPECT_EQ(settled(project), std::make_pair(toml::array{"c", "h"}, toml::array{"cpp", "hpp"})) << lang;
  }
  const std::map<std::string, toml::table> other = {{"go", toml::table{{"extensions", toml::array{"go"}}}},
                                                    {"c", toml::table{{"skip_dirs", toml::array{}}}}};
  EXPECT_EQ(settled(other), std::make_pair(toml::array{"c"}, toml::array{"cpp", "hpp", "h"}));
}

TEST_F(HeaderOwner, WithoutBothTablesNothingMoves) {
  files({"a.cpp", "x.h"});
  PluginTables tables = builtin_tables();
  tables.erase("c");
  const PluginTables before = tables;
  settle_shared_headers(tables, {}, dir_, {});
  EXPECT_EQ(tables, before);
}

}  // namespace
}  // namespace cli::config
