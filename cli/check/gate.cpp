#include "cli/check/gate.hpp"

#include <algorithm>
#include <compare>

#include "cli/check/baseline.hpp"
#include "cli/check/codequality.hpp"
#include "cli/check/findings.hpp"
#include "cli/check/focus.hpp"
#include "cli/check/rule_docs.hpp"
#include "cli/check/sarif.hpp"
#include "platform/text/utf8.hpp"

namespace cli::check {

void rank_violations(std::vector<graph::Violation>& violations) {
  if (violations.size() < 2) return;
  std::stable_sort(violations.begin(), violations.end(), [](const graph::Violation& a, const graph::Violation& b) {
    return std::strong_order(a.weight, b.weight) == std::strong_ordering::greater;
  });
}

std::string target_name(std::string_view target) {
  while (target.ends_with('/')) target.remove_suffix(1);
  const std::size_t slash = target.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? target : target.substr(slash + 1);
  if (last.empty() || last == "." || last == ".." || !text::is_valid_utf8(last)) return "workspace";
  return std::string(last);
}

std::string plugin_text(std::span<const std::string> plugins) {
  std::string out;
  for (std::size_t i = 0; i < plugins.size(); ++i) {
    if (i) out += ", ";
    out += plugins[i];
  }
  return out;
}

GateOutcome run_gate(const graph::Snapshot& snapshot, const RulesByLanguage& rules,
                     std::vector<graph::Violation> current,
                     const std::optional<std::vector<graph::Violation>>& baseline, const GateOptions& options) {
  std::optional<Verdict> verdict;
  std::size_t held = 0;
  std::vector<graph::Violation> violations;
  if (baseline) {
    BaselineComparison comparison = compare_with_baseline(current, *baseline);
    verdict = comparison.verdict;
    held = comparison.held;
    violations = std::move(comparison.new_violations);
  } else {
    violations = std::move(current);
  }

  apply_path_focus(options.path_filter, violations);
  apply_rule_focus(options.focus, violations);
  rank_violations(violations);

  const std::size_t count = violations.size();
  const std::size_t shown_count =
      options.top ? static_cast<std::size_t>(std::min<std::uint64_t>(*options.top, count)) : count;
  const std::span<const graph::Violation> shown(violations.data(), shown_count);

  const RuleSpecs specs = collect_rule_specs(snapshot.languages);
  FindingsContext context;
  context.count = count;
  context.project = target_name(snapshot.target);
  context.plugins = plugin_text(snapshot.plugins);
  context.focus = focus_text(options.focus_path, options.focus);
  context.verdict = verdict;
  context.baseline_held = held;
  context.specs = &specs;
  context.rule_sources = &options.rule_sources;

  GateOutcome outcome;
  outcome.count = count;
  switch (options.format) {
    case OutputFormat::human: outcome.output = render_human(shown, context); break;
    case OutputFormat::github: outcome.output = render_github(shown, options.tree, options.checkout_prefix); break;
    case OutputFormat::json: outcome.output = render_json(shown, verdict); break;
    case OutputFormat::prompt: outcome.output = render_prompt(shown, context); break;
    case OutputFormat::sarif: outcome.output = sarif::build_log(shown, specs, options.tree, options.checkout_prefix) + "\n"; break;
    case OutputFormat::codequality: outcome.output = codequality::render(shown, options.checkout_prefix) + "\n"; break;
  }
  if (options.format == OutputFormat::human && options.suggest_config) {
    outcome.output += suggested_config(snapshot.languages, rules);
  }
  if (count > 0 && !options.exit_zero) {
    outcome.failure = std::to_string(count) + (baseline ? " new violation(s) vs baseline" : " violation(s) found");
  }
  return outcome;
}

}  // namespace cli::check
