// The violations of a run: every language's "files" level judged by that
// language's rules (cycle budgets, per-file metric limits, check rules),
// and the removal of the cycle kinds the rules switch off.
//
// Rule ids and groups: "cycle.mutual", "cycle.chain", "cycle.unknown"
// (group "CYC"); "threshold.file.<metric>" (the metric's category: "CPX",
// "SIZ" or "CPL"); "check.<name>" (the check's group, else "LNT").
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "cli/check/attribute_names.hpp"
#include "cli/config/rules.hpp"
#include "graph/checks/checks.hpp"
#include "graph/snapshot.hpp"
#include "graph/violation.hpp"

namespace cli::check {

// Language id → its effective rules.
using RulesByLanguage = std::map<std::string, config::RulesConfig>;

// Removes the cycles of every kind whose budget is off, and the `cycle`
// attribute of the nodes that names such a kind.
void drop_disabled_cycle_kinds(std::vector<graph::CycleGroup>& cycles, std::vector<api::Node>& nodes,
                               const config::CycleRules& rules);

// A check rule that judged no file of a run: its predicate failed on some
// (an evaluation error, or a value of another type than bool) and gave
// true or false on none. A file that lacks a value the predicate reads
// tells nothing either way: the rule does not hold there, as on a file
// without the attribute it compares; what the names a rule reads are is
// judged from the predicate itself (UnwrittenName).
struct FailingRule {
  std::string id;
  // The files it failed on, and the first of them with what it failed with
  // there.
  std::size_t files = 0;
  std::string first_file;
  std::string first_failure;

  friend bool operator==(const FailingRule&, const FailingRule&) = default;
};

// Names a check rule's predicate reads, on any branch, that no file where
// the rule is set can hold (attribute_names.hpp): names nothing defines (a
// misspelling), or one only other languages write, read by a rule set for
// one language alone. The predicate fails on every file where it comes to
// read such a name, and the gate checks nothing by that part of it.
struct UnwrittenName {
  std::string id;
  // The names, in order: all those nothing defines, or the one name only
  // other languages write.
  std::vector<std::string> names;
  // For a name only other languages write: the language the rule is set
  // for, and those languages (empty otherwise).
  std::string own_language;
  std::vector<std::string> writers;

  friend bool operator==(const UnwrittenName&, const UnwrittenName&) = default;
};

// A check rule whose findings had a text cut at its bound
// (graph/checks/text.hpp): how many had one written past it, whose rest
// was not read, and how many had one that renders past it (a finding may
// have both).
struct CutRule {
  std::string id;
  std::size_t written = 0;
  std::size_t rendered = 0;

  friend bool operator==(const CutRule&, const CutRule&) = default;
};

// What the judging of a run's check rules tells beside its violations, a
// rule by its id whatever the languages it was judged in, ids in order.
struct CheckNotes {
  std::vector<FailingRule> failing;
  std::vector<CutRule> cut;
  std::vector<UnwrittenName> unwritten;
};

struct Judgement {
  std::vector<graph::Violation> violations;
  CheckNotes notes;
};

// The violations of every language's "files" level, languages in id order;
// within one: cycles (list order), check rules that do not compile (name
// order), then per node its threshold and check violations, then one for
// each check rule a budget kept from judging some files (name order). The
// check rules of all languages share one budget of `check_steps`. A
// language without rules is judged by empty ones. What the project's
// configuration defines (`project`) tells a value a file lacks from a name
// a rule cannot read where it stands. Never fails.
Judgement judge_rules(const std::map<std::string, graph::LanguageSnapshot>& languages, const RulesByLanguage& rules,
                      const ProjectNames& project, std::uint64_t check_steps = graph::checks::kCheckRuleSteps);

// Takes each violation as it is found.
using ViolationSink = std::function<void(graph::Violation&&)>;

// judge_rules handing each violation to `take` as it is found, in the same
// order, rather than holding them: a baseline's are kept by their keys.
CheckNotes judge_each(const std::map<std::string, graph::LanguageSnapshot>& languages, const RulesByLanguage& rules,
                      const ProjectNames& project, const ViolationSink& take, std::uint64_t check_steps = graph::checks::kCheckRuleSteps);

// "CYC" for a "cycle." rule id, else the category of the file metric its
// last segment names, else "?".
std::string cycle_rule_group(std::string_view rule);

}  // namespace cli::check
