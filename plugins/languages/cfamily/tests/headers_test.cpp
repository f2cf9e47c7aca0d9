// Which language a tree's `.h` headers belong to.
#include "plugins/languages/cfamily/headers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "plugins/config/layers.hpp"
#include "plugins/languages/shared/table.hpp"

namespace plugins::cfamily {
namespace {

using Names = std::vector<std::string>;

// The sources counted are each layer's own: all of them among its
// extensions, and never the header the two share.
TEST(SharedHeaders, SourcesAreTheLayersOwnExtensionsBarHeaders) {
  for (const auto chain : {config::Chain::C, config::Chain::Cpp}) {
    const toml::table& table = config::builtin(chain);
    const Names sources = source_extensions(table);
    const Names extensions = shared::string_list(table, "extensions");
    EXPECT_FALSE(sources.empty());
    for (const std::string& source : sources) {
      EXPECT_NE(std::find(extensions.begin(), extensions.end(), source), extensions.end()) << source;
      EXPECT_NE(source, kSharedHeader);
    }
  }
  EXPECT_EQ(source_extensions(config::builtin(config::Chain::Cpp)), (Names{"cpp", "cc", "cxx"}));
  EXPECT_TRUE(source_extensions(toml::table{{"source_extensions", "c"}}).empty());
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
