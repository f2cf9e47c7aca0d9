/*
 * Looks up a rule's title, why and fix in the specs of the snapshot's "files" levels.
 * collect_rule_specs gathers them into shared maps and per-language maps. rule_doc then picks a
 * cycle-kind or metric spec by the rule id, preferring the language's own, turns "<br>" into line
 * feeds, fills "{lang}" in remediation texts and bounds every text.
 */
#include "cli/check/rule_docs.hpp"

#include "graph/builtin/specs.hpp"
#include "graph/checks/text.hpp"

namespace cli::check {
namespace {

std::string replace_lang(std::string text, std::string_view language) {
  static constexpr std::string_view kToken = "{lang}";
  std::size_t at = 0;
  while ((at = text.find(kToken, at)) != std::string::npos) {
    text.replace(at, kToken.size(), language);
    // Resuming past the inserted text keeps a language name that itself holds "{lang}" from being
    // replaced again; "{lang}/{lang}" with "py" gives "py/py".
    at += language.size();
  }
  return text;
}

// A text of the page as plain text.
std::optional<std::string> plain(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return graph::builtin::br_to_lines(*text);
}

// The same, "{lang}" filled in.
std::optional<std::string> plain_with_lang(const std::optional<std::string>& text, std::string_view language) {
  if (!text) return std::nullopt;
  return replace_lang(graph::builtin::br_to_lines(*text), language);
}

// The spec of `key` in the language's own map, else in the map of every
// language; null when neither has one.
template <typename Spec>
const Spec* find_spec(const std::map<std::string, Spec>& own, const std::map<std::string, Spec>& all,
                      const std::string& key) {
  if (const auto found = own.find(key); found != own.end()) return &found->second;
  if (const auto found = all.find(key); found != all.end()) return &found->second;
  return nullptr;
}

// The doc with each text cut at the bound of a finding's texts.
RuleDoc bounded(RuleDoc doc) {
  // Absent texts are skipped; a true result of bound_text for any one of the three marks the whole
  // doc as cut.
  for (std::optional<std::string>* text : {&doc.title, &doc.why, &doc.fix}) {
    if (*text && graph::checks::bound_text(**text)) doc.cut = true;
  }
  return doc;
}

}  // namespace

RuleSpecs collect_rule_specs(const std::map<std::string, graph::LanguageSnapshot>& languages) {
  RuleSpecs specs;
  for (const auto& [id, language] : languages) {
    const auto files = language.graphs.find("files");
    // A language without a "files" level adds no entry to `languages`, so rule_doc falls back to
    // the shared maps for it.
    if (files == language.graphs.end()) continue;
    for (const auto& [key, spec] : files->second.node_attributes) specs.metrics.insert_or_assign(key, spec);
    for (const auto& [kind, spec] : files->second.cycle_kinds) specs.cycle_kinds.insert_or_assign(kind, spec);
    specs.languages.insert_or_assign(id, LanguageRuleSpecs{files->second.node_attributes, files->second.cycle_kinds});
  }
  return specs;
}

std::optional<RuleDoc> rule_doc(std::string_view rule, std::string_view language, const RuleSpecs& specs) {
  static constexpr std::string_view kCycle = "cycle.";
  // An empty static stands in for a language with no entry, so both lookups fall through to the
  // shared maps.
  static const LanguageRuleSpecs kNone;
  const auto own_entry = specs.languages.find(language);
  const LanguageRuleSpecs& own = own_entry == specs.languages.end() ? kNone : own_entry->second;
  if (rule.starts_with(kCycle)) {
    const api::CycleKindSpec* spec =
        find_spec(own.cycle_kinds, specs.cycle_kinds, std::string(rule.substr(kCycle.size())));
    if (spec == nullptr) return std::nullopt;
    return bounded(RuleDoc{spec->label, plain(spec->description), plain_with_lang(spec->remediation, language)});
  }
  const std::size_t dot = rule.rfind('.');
  // The metric key is the id's last segment: "threshold.files.cyclomatic" gives "cyclomatic", and
  // an id without a dot is the key itself.
  const std::string key(dot == std::string_view::npos ? rule : rule.substr(dot + 1));
  const api::AttributeSpec* found = find_spec(own.metrics, specs.metrics, key);
  if (found == nullptr) return std::nullopt;
  const api::AttributeSpec& spec = *found;
  RuleDoc doc;
  doc.title = spec.name ? spec.name : spec.label;
  doc.why = plain(spec.description);
  if (spec.remediation) {
    doc.fix = plain_with_lang(spec.remediation, language);
  } else {
    // With no remediation text the fix points at the report command's prompt for this key; this
    // text is not "{lang}"-filled, as it already names the language.
    doc.fix = "Run `vorlix report --plugins " + std::string(language) + " --prompt " + key +
              "` to generate an AI fix-prompt.";
  }
  return bounded(std::move(doc));
}

}  // namespace cli::check
