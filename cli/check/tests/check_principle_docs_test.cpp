// The documents the principles link to: every language's principles, as
// the built-in configuration routes them, name a document the repository
// publishes below the documentation base, which is docs/plugins/.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli/check/links.hpp"
#include "plugins/config/layers.hpp"
#include "plugins/config/principles.hpp"

namespace {

TEST(PrincipleDocs, EveryLinkLeadsToADocumentOfTheTree) {
  const std::string& base = cli::check::doc_base();
  const std::filesystem::path library = std::filesystem::path(VORLIX_SOURCE_DIR) / "docs/plugins";
  std::size_t links = 0;
  for (const plugins::config::Chain chain : plugins::config::all_chains()) {
    for (const api::Principle& principle : plugins::config::principles(plugins::config::builtin(chain))) {
      ASSERT_TRUE(principle.doc_url.has_value()) << principle.id;
      const std::string& url = *principle.doc_url;
      ASSERT_TRUE(url.starts_with(base + "/")) << url;
      EXPECT_TRUE(std::filesystem::is_regular_file(library / url.substr(base.size() + 1)))
          << url << " leads to no document of docs/plugins/";
      ++links;
    }
  }
  EXPECT_GT(links, 13U * 9);
}

}  // namespace
