/*
 * Runs the gate over violations already read: with a baseline only the new ones go on, then the
 * path and rule focus filters, weight ranking and `--top`, which cuts what is shown but not what
 * is counted. Warnings reach `warn` before any piece reaches `put`, and the failure text is built
 * last from the count and what the baseline judged that this run left out.
 */
#include "cli/check/gate.hpp"

#include <algorithm>
#include <compare>
#include <set>
#include <utility>

#include "cli/check/baseline.hpp"
#include "cli/check/codequality.hpp"
#include "cli/check/findings.hpp"
#include "cli/check/focus.hpp"
#include "cli/check/rule_docs.hpp"
#include "cli/check/sarif.hpp"
#include "graph/checks/text.hpp"
#include "platform/text/escape.hpp"
#include "platform/text/lists.hpp"
#include "platform/text/utf8.hpp"

namespace cli::check {

void rank_violations(std::vector<graph::Violation>& violations) {
  const auto heavier = [](const graph::Violation& a, const graph::Violation& b) {
    // std::strong_order is the IEEE total order on floating weights, so +infinity ranks before
    // every finite weight and even NaN weights keep the strict order the sort needs.
    return std::strong_order(a.weight, b.weight) == std::strong_ordering::greater;
  };
  // Violations ranked already (all of one weight, as a check rule's often
  // are) are not moved through every pass of the sort.
  if (std::is_sorted(violations.begin(), violations.end(), heavier)) return;
  // Stable, so equal weights keep their order: weights 2, 5, 2 become 5, 2, 2 with the two 2s
  // unswapped.
  std::stable_sort(violations.begin(), violations.end(), heavier);
}

std::string target_name(std::string_view target) {
  while (target.ends_with('/')) target.remove_suffix(1);
  const std::size_t slash = target.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? target : target.substr(slash + 1);
  // "proj/.." ends in "..", so it gives "workspace", not "proj".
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

namespace {

// How many rules whose documentation was cut the warning names before it
// counts the rest.
constexpr std::size_t kNamedCutDocs = 5;

// The warning of the rules whose findings, as `human` and `prompt` print
// them, show a title, why or fix of the rule's documentation cut at the
// bound of a finding's texts; none when no such text was cut.
std::optional<std::string> cut_docs_warning(std::span<const graph::Violation> shown, const RuleSpecs& specs) {
  // Each rule and language pair is looked up once; the views point into `shown`. A rule cut in two
  // languages is still named once, by its escaped id, in order of first appearance.
  std::set<std::pair<std::string_view, std::string_view>> seen;
  std::vector<std::string> rules;
  for (const graph::Violation& v : shown) {
    if (!seen.emplace(v.rule, v.language).second) continue;
    const std::optional<RuleDoc> doc = rule_doc(v.rule, v.language, specs);
    if (!doc || !doc->cut) continue;
    const std::string rule = "`" + text::escape_controls(v.rule) + "`";
    if (std::find(rules.begin(), rules.end(), rule) == rules.end()) rules.push_back(rule);
  }
  if (rules.empty()) return std::nullopt;
  const std::string bound = std::to_string(graph::checks::kRenderedTextLimit);
  if (rules.size() == 1) {
    return "⚠ rule " + rules.front() + " shows a title, why or fix past " + bound +
           " bytes from the documentation of what it measures, cut there in each finding (it ends in \"…\")";
  }
  const std::size_t total = rules.size();
  // With 7 cut rules the first five are kept by name and the full total of 7 is passed on for the
  // two not named.
  rules.resize(std::min(total, kNamedCutDocs));
  return "⚠ " + std::to_string(total) + " rules show a title, why or fix past " + bound +
         " bytes from the documentation of what they measure, cut there in each finding (it ends in \"…\"): " +
         text::listed(rules, total, " and ");
}

// The section of `human` that names what the baseline judged and this run
// leaves out.
std::string left_out_section(const LeftOut& left_out) {
  std::string out = "\nLeft out of this run, though the baseline judged it (the gate fails on each):\n";
  for (const std::string& line : left_out_lines(left_out)) out.append("  ").append(line).push_back('\n');
  return out;
}

}  // namespace

GateOutcome run_gate(const graph::Snapshot& snapshot, const RulesByLanguage& rules,
                     std::vector<graph::Violation> current,
                     const std::optional<std::vector<graph::Violation>>& baseline, const GateOptions& options) {
  std::string output;
  std::vector<std::string> warnings;
  // Collects every piece into one string and every warning into a list, then returns both in the
  // outcome.
  GateOutcome outcome = run_gate(
      snapshot, rules, std::move(current), baseline, options, [&](std::string_view piece) { output.append(piece); },
      [&](std::string_view warning) { warnings.emplace_back(warning); });
  outcome.output = std::move(output);
  outcome.warnings = std::move(warnings);
  return outcome;
}

GateOutcome run_gate(const graph::Snapshot& snapshot, const RulesByLanguage& rules,
                     std::vector<graph::Violation> current,
                     const std::optional<std::vector<graph::Violation>>& baseline, const GateOptions& options,
                     const TextSink& put, const TextSink& warn) {
  // Without a baseline the verdict stays empty and nothing counts as held.
  std::optional<Verdict> verdict;
  std::size_t held = 0;
  std::vector<graph::Violation> violations;
  const bool left_out = !options.left_out.empty();
  if (baseline) {
    BaselineComparison comparison = compare_with_baseline(current, *baseline);
    // Anything left out makes the verdict degraded, even when the comparison found nothing new.
    verdict = left_out ? Verdict::degraded : comparison.verdict;
    held = comparison.held;
    violations = std::move(comparison.new_violations);
  } else {
    violations = std::move(current);
  }

  // Filtering before ranking means the sort sees only what is kept.
  apply_path_focus(options.path_filter, violations);
  apply_rule_focus(options.focus, violations);
  rank_violations(violations);

  const std::size_t count = violations.size();
  // `count` is taken before `--top`: 12 kept with `--top 5` shows 5 and fails on 12. The min is
  // taken in 64 bits, so a top wider than size_t is not cut short before the comparison.
  const std::size_t shown_count =
      options.top ? static_cast<std::size_t>(std::min<std::uint64_t>(*options.top, count)) : count;
  const std::span<const graph::Violation> shown(violations.data(), shown_count);

  // The context keeps only the address of `specs`, so it must outlive the writers.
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
  if (read_by_people(options.format)) {
    if (auto warning = cut_docs_warning(shown, specs)) warn(*warning);
  }
  switch (options.format) {
    case OutputFormat::human:
      write_human(shown, context, put);
      // Only `human` and `github` print what was left out: a section after the findings, or
      // annotations.
      if (left_out) put(left_out_section(options.left_out));
      break;
    case OutputFormat::github:
      write_github(shown, options.tree, options.checkout_prefix, put);
      if (left_out) write_github(left_out_findings(options.left_out), options.tree, options.checkout_prefix, put);
      break;
    case OutputFormat::json: write_json(shown, verdict, put); break;
    case OutputFormat::prompt: write_prompt(shown, context, put); break;
    case OutputFormat::sarif:
      sarif::write_log(shown, specs, options.tree, options.checkout_prefix, put);
      put("\n");
      break;
    case OutputFormat::codequality:
      codequality::write_report(shown, options.checkout_prefix, options.tree, put);
      put("\n");
      break;
  }
  if (options.format == OutputFormat::human && options.suggest_config) {
    put(suggested_config(snapshot.languages, rules));
  }
  // `--exit-zero` drops the failure; otherwise 3 new violations with files left out give "3 new
  // violation(s) vs baseline; " and left_out_failure's text, and no violation gives that text
  // alone.
  if ((count > 0 || left_out) && !options.exit_zero) {
    std::string failure;
    if (count > 0) {
      failure = std::to_string(count) + (baseline ? " new violation(s) vs baseline" : " violation(s) found");
    }
    if (left_out) failure += (failure.empty() ? "" : "; ") + left_out_failure(options.left_out);
    outcome.failure = std::move(failure);
  }
  return outcome;
}

}  // namespace cli::check
