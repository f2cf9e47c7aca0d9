// What each language's texts of `cyclomatic` and `branches` say it counts,
// against what its configuration counts: a branch kind added to a layer, or
// a text reworded, must keep the two together.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "cli/docs/catalog.hpp"
#include "cli/docs/tests/docs_testing.hpp"
#include "plugins/config/layers.hpp"

namespace cli::docs {
namespace {

// How the texts name each branch kind of the shipped layers: the token the
// source shows for it. A token kind is its own word.
const std::map<std::string_view, std::string_view>& branch_kind_words() {
  static const std::map<std::string_view, std::string_view> words = {
      {"if", "`if`"},
      {"elif", "`elif`"},
      {"for", "`for`"},
      {"while", "`while`"},
      {"case", "`case`"},
      {"catch", "`catch`"},
      {"except", "`except`"},
      {"with", "`with`"},
      {"assert", "`assert`"},
      {"and", "`and`"},
      {"or", "`or`"},
      {"&&", "`&&`"},
      {"||", "`||`"},
      {"if_statement", "`if`"},
      {"if_expression", "`if`"},
      {"for_statement", "`for`"},
      {"for_range_loop", "`for`"},
      {"for_expression", "`for`"},
      {"foreach_statement", "`foreach`"},
      {"while_statement", "`while`"},
      {"while_expression", "`while`"},
      {"do_statement", "`do`"},
      {"loop_expression", "`loop`"},
      {"case_statement", "`case`"},
      {"switch_section", "`case`"},
      {"expression_case", "`switch`"},
      {"type_case", "type `switch`"},
      {"communication_case", "`select`"},
      {"switch_expression_arm", "arm of a `switch` expression"},
      {"match_arm", "arm of a `match`"},
      {"conditional_expression", "`? :`"},
      {"ternary_expression", "`? :`"},
      {"catch_clause", "`catch`"},
      {"try_expression", "`?`"},
  };
  return words;
}

// The branches a dialect counts beyond its layer's `branch_kinds`.
const std::map<std::string_view, std::vector<std::string_view>>& dialect_branch_words() {
  static const std::map<std::string_view, std::vector<std::string_view>> words = {
      {"python", {"the `else` of a `for` or `while` loop"}},
  };
  return words;
}

// The words a language's texts must hold: one per branch kind of its
// built-in configuration, and its dialect's own.
std::vector<std::string> expected_words(std::string_view lang) {
  std::vector<std::string> out;
  const toml::table& table = plugins::config::builtin(*plugins::config::chain_of_plugin(lang));
  for (const char* side : {"named", "anon"}) {
    const toml::array* kinds = table["roles"]["branch_kinds"][side].as_array();
    if (kinds == nullptr) continue;
    for (const toml::node& kind : *kinds) {
      const std::string name = kind.value_or(std::string());
      const auto word = branch_kind_words().find(name);
      if (word == branch_kind_words().end()) {
        ADD_FAILURE() << lang << " counts `" << name << "` as a branch: say how its texts name it";
        continue;
      }
      out.emplace_back(word->second);
    }
  }
  if (const auto extra = dialect_branch_words().find(lang); extra != dialect_branch_words().end()) {
    out.insert(out.end(), extra->second.begin(), extra->second.end());
  }
  return out;
}

class DecisionPoints : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::register_test_plugins(); }
};

TEST_F(DecisionPoints, EachLanguagesTextsNameWhatItsConfigurationCounts) {
  for (std::string_view lang : testing::kLanguages) {
    const DocsCatalog catalog = build_docs_catalog(lang, std::nullopt);
    const std::vector<std::string> words = expected_words(lang);
    for (const char* metric : {"cyclomatic", "branches"}) {
      const std::string text = catalog.metrics.at(metric).description.value_or("");
      // A language's own text, not the catalogue's, which names none.
      EXPECT_EQ(text.find("names one language's"), std::string::npos) << lang << " " << metric;
      if (words.empty()) {
        EXPECT_NE(text.find("no decision points"), std::string::npos) << lang << " " << metric << ": " << text;
      }
      for (const std::string& word : words) {
        EXPECT_NE(text.find(word), std::string::npos) << lang << " " << metric << " names no " << word << ": " << text;
      }
    }
  }
}

// The catalogue's own texts name no language's list: `docs base` says that
// each language counts its own.
TEST_F(DecisionPoints, TheLanguageNeutralTextsPointToEachLanguages) {
  const DocsCatalog catalog = build_docs_catalog("base", std::nullopt);
  for (const char* metric : {"cyclomatic", "branches"}) {
    const std::string text = catalog.metrics.at(metric).description.value_or("");
    EXPECT_NE(text.find("`vorlix docs <language> " + std::string(metric) + "` names one language's"),
              std::string::npos)
        << text;
  }
}

}  // namespace
}  // namespace cli::docs
