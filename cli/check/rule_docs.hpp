// The documentation of a rule (title, why, fix), taken from the metric and
// cycle-kind specifications that the analysed snapshot carries. Cycle and
// threshold violations carry no such texts themselves; check rules may.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "graph/snapshot.hpp"
#include "plugin-api/attribute_spec.hpp"
#include "plugin-api/kind_spec.hpp"

namespace cli::check {

// The specifications of one language's "files" level.
struct LanguageRuleSpecs {
  api::AttributeSpecs metrics;  // metric key → spec
  api::CycleKinds cycle_kinds;  // cycle kind → spec

  friend bool operator==(const LanguageRuleSpecs&, const LanguageRuleSpecs&) = default;
};

struct RuleSpecs {
  api::AttributeSpecs metrics;  // metric key → spec, of every language
  api::CycleKinds cycle_kinds;  // cycle kind → spec, of every language
  // Each language's own, whose texts say what a metric counts in that
  // language (the decision points of `cyclomatic`, say).
  std::map<std::string, LanguageRuleSpecs, std::less<>> languages;

  friend bool operator==(const RuleSpecs&, const RuleSpecs&) = default;
};

struct RuleDoc {
  std::optional<std::string> title;
  std::optional<std::string> why;
  std::optional<std::string> fix;
  // Whether a text was cut at the bound of a finding's texts
  // (graph/checks/text.hpp): a finding repeats them.
  bool cut = false;

  friend bool operator==(const RuleDoc&, const RuleDoc&) = default;
};

// Every "files" level's node attributes and cycle kinds, languages in
// ascending id order; a later language replaces an entry of the same key
// among those of every language, and each language keeps its own.
RuleSpecs collect_rule_specs(const std::map<std::string, graph::LanguageSnapshot>& languages);

// The documentation of `rule` for `language`: a cycle rule ("cycle.KIND")
// from its cycle-kind spec, any other rule from the metric spec named by the
// last dot-separated segment of the id; the language's own spec, else the
// one of every language; nothing when there is no spec. The texts are
// plain: the page's "<br>" line breaks are line feeds, and each is cut at
// the bound of a finding's texts.
std::optional<RuleDoc> rule_doc(std::string_view rule, std::string_view language, const RuleSpecs& specs);

}  // namespace cli::check
