// The rule reference the findings link to: a section for every group a
// finding can belong to, anchored as the links name it, that names every
// metric a limit of that group can be set on.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <variant>

#include "cli/check/links.hpp"
#include "cli/check/violations.hpp"
#include "cli/config/file_metrics.hpp"
#include "graph/checks/checks.hpp"

namespace {

// The reference as the repository holds it, where the documentation base
// publishes docs/plugins/: the file a link names, below that base.
std::string reference_text() {
  const std::string& base = cli::check::doc_base();
  const std::string url = cli::check::rule_reference_url();
  EXPECT_TRUE(url.starts_with(base + "/")) << url;
  const std::string file = std::string(VORLIX_SOURCE_DIR) + "/docs/plugins" + url.substr(base.size());
  std::ifstream in(file, std::ios::binary);
  EXPECT_TRUE(in.good()) << "no rule reference at " << file;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The anchor the usual renderers give a heading: its text in lower case,
// each space a "-", punctuation but "-" and "_" dropped.
std::string reference_anchor(std::string_view heading) {
  std::string anchor;
  for (const char c : heading) {
    if (c >= 'A' && c <= 'Z') {
      anchor.push_back(static_cast<char>(c - 'A' + 'a'));
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
      anchor.push_back(c);
    } else if (c == ' ') {
      anchor.push_back('-');
    }
  }
  return anchor;
}

// Each section of the reference by the anchor of its heading -> its text.
std::map<std::string, std::string> reference_sections(const std::string& text) {
  std::map<std::string, std::string> sections;
  std::string* current = nullptr;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("#")) {
      const std::size_t start = line.find_first_not_of('#');
      current = &sections[reference_anchor(line.substr(line.find_first_not_of(' ', start)))];
      continue;
    }
    if (current != nullptr) current->append(line).push_back('\n');
  }
  return sections;
}

// The group a check rule that names none is given.
std::string reference_default_check_group() {
  auto compiled = graph::checks::compile_check("any", graph::builtin::CheckDef{"true", "m", {}, {}, {}, {}}, {});
  const auto* check = std::get_if<graph::checks::CompiledCheck>(&compiled);
  if (check == nullptr) return "";
  api::Node node;
  node.id = "a.py";
  node.kind = "file";
  graph::LevelGraph level;
  level.nodes.push_back(node);
  const graph::checks::CheckEnv env = graph::checks::CheckEnv::build(level);
  const std::optional<graph::checks::CheckHit> hit = graph::checks::check_context(*check, node, env);
  return hit ? hit->group : "";
}

TEST(RuleReference, EveryGroupAFindingLinksHasItsSection) {
  const std::map<std::string, std::string> sections = reference_sections(reference_text());
  std::set<std::string> groups{cli::check::cycle_rule_group("cycle.mutual"),
                               cli::check::cycle_rule_group("cycle.chain"), reference_default_check_group()};
  for (const cli::config::FileMetric& metric : cli::config::file_metrics()) groups.insert(metric.category);
  EXPECT_EQ(groups, (std::set<std::string>{"CPL", "CPX", "CYC", "LNT", "SIZ"}));
  const std::string prefix = cli::check::rule_reference_url() + "#";
  for (const std::string& group : groups) {
    const std::string link = cli::check::group_reference_url(group);
    ASSERT_TRUE(link.starts_with(prefix)) << link;
    EXPECT_TRUE(sections.contains(link.substr(prefix.size()))) << group << ": no section for " << link;
  }
}

TEST(RuleReference, EachMetricWithALimitIsNamedInItsGroupsSection) {
  const std::map<std::string, std::string> sections = reference_sections(reference_text());
  for (const cli::config::FileMetric& metric : cli::config::file_metrics()) {
    const std::string link = cli::check::group_reference_url(metric.category);
    const auto section = sections.find(link.substr(link.find('#') + 1));
    ASSERT_NE(section, sections.end()) << metric.category;
    EXPECT_NE(section->second.find("`" + metric.name + "`"), std::string::npos)
        << metric.name << " is not named in the section of " << metric.category;
  }
}

}  // namespace
