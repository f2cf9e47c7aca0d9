// Which language a tree's `.h` headers belong to.
#include "plugins/languages/cfamily/headers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugins/languages/shared/tests/temp_tree.hpp"

namespace plugins::cfamily {
namespace {

using Names = std::vector<std::string>;

const Names kSkip = {"build", "cmake-build-debug", "node_modules"};

SourceCounts counts_of(const Names& files, const Names& c_skip = kSkip, const Names& cpp_skip = kSkip) {
  shared_test::TempTree tree;
  for (const std::string& file : files) tree.file(file);
  return count_sources(tree.root(), c_skip, cpp_skip, {});
}

TEST(SharedHeaders, CountsSourcesNotHeaders) {
  const SourceCounts counts = counts_of({"a.c", "b.cpp", "c.cc", "d.cxx", "e.h", "f.hpp", "g.C", "h.c++",
                                         "build/i.cpp", ".hidden/j.cpp", "k.ipp", ".c", "src/l.c"});
  EXPECT_EQ(counts.c, 2U);
  EXPECT_EQ(counts.cpp, 3U);
}

// Each language's own skip list holds for its sources; a folder both skip
// is pruned.
TEST(SharedHeaders, EachLanguageSkipsItsOwnFolders) {
  const SourceCounts counts = counts_of({"gen/a.c", "gen/b.cpp", "vendor/c.cpp", "both/d.c", "both/e.cpp"},
                                        Names{"gen", "both"}, Names{"vendor", "both"});
  EXPECT_EQ(counts.c, 0U);
  EXPECT_EQ(counts.cpp, 1U);  // gen/b.cpp
}

TEST(SharedHeaders, HeadersAreCppWhenCppSourcesOutnumberCSources) {
  struct Case {
    SourceCounts counts;
    bool cpp;
  };
  const Case cases[] = {
      {{0, 0}, false},    // headers alone stay C
      {{0, 37}, true},    // spdlog
      {{1, 46}, true},    // fmt
      {{424, 8}, false},  // redis
      {{3, 3}, false},    // a tie stays C
      {{3, 4}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(headers_are_cpp(c.counts), c.cpp) << c.counts.c << " " << c.counts.cpp;
}

TEST(SharedHeaders, HeadersMoveFromCToCppOnce) {
  toml::table c{{"extensions", toml::array{"c", "h", "h"}}};
  toml::table cpp{{"extensions", toml::array{"cpp", "hpp"}}};
  give_headers_to_cpp(c, cpp);
  give_headers_to_cpp(c, cpp);
  EXPECT_EQ(*c["extensions"].as_array(), (toml::array{"c"}));
  EXPECT_EQ(*cpp["extensions"].as_array(), (toml::array{"cpp", "hpp", "h"}));

  toml::table no_list{{"extensions", "c"}};
  toml::table none;
  give_headers_to_cpp(no_list, none);
  EXPECT_EQ(no_list, (toml::table{{"extensions", "c"}}));
  EXPECT_EQ(none, toml::table{});
}

}  // namespace
}  // namespace plugins::cfamily
