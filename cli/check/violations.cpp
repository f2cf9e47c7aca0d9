#include "cli/check/violations.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "cli/check/attribute_names.hpp"
#include "cli/config/file_metrics.hpp"
#include "graph/checks/checks.hpp"
#include "graph/nodepath.hpp"
#include "platform/text/lists.hpp"

namespace cli::check {

namespace {

constexpr size_t kShownMembers = 4;

// Where the violations of one language go as they are found: each is
// handed on at once, with the language set.
class LanguageSink {
 public:
  LanguageSink(std::string_view language, const ViolationSink& take) : language_(language), take_(take) {}
  void take(graph::Violation&& v) {
    v.language = language_;
    take_(std::move(v));
  }

 private:
  std::string_view language_;
  const ViolationSink& take_;
};

std::string fixed(double value, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return buf;
}

// A positive amount with at least `decimals` decimals, and more where those
// would write it as nothing but zeros: a breach never reads "by 0.00".
std::string fixed_positive(double value, int decimals) {
  std::string out = fixed(value, decimals);
  while (decimals < 20 && out.find_first_not_of("0.") == std::string::npos) out = fixed(value, ++decimals);
  return out;
}

// How far a value lies over its limit: " by {excess}", and, for a limit
// above 0, the excess as a share of the limit, " (+{percent}%)", with one
// decimal below 100 % and none from there on (more where those would read
// as 0).
std::string overshoot(double value, double limit, int decimals) {
  std::string out = " by " + fixed_positive(value - limit, decimals);
  if (limit > 0) {
    const double percent = (value - limit) / limit * 100;
    out += " (+" + fixed_positive(percent, percent < 100 ? 1 : 0) + "%)";
  }
  return out;
}

std::string join(const std::vector<std::string>& members, size_t count, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    if (i) out += sep;
    out += members[i];
  }
  return out;
}

// A mutual cycle's two members import each other, which " ↔ " says. A
// chain is a group of three or more in which each member reaches every
// other, not one loop: its members need not lie on a path of imports in
// any order (a ↔ b ↔ c has none through all three), and the order they come
// in is the order they were found. So they are listed with no sign of
// direction; the location and its line name one import inside the group.
std::string cycle_message(const graph::CycleGroup& cycle) {
  const size_t total = cycle.nodes.size();
  const size_t shown = std::min(total, kShownMembers);
  const bool cut = shown < total;
  if (cycle.kind == "mutual") return "mutual cycle between " + join(cycle.nodes, shown, " ↔ ");
  if (cycle.kind == "chain") {
    return "chain cycle among " + text::listed(std::span(cycle.nodes).first(shown), total) +
           (cut ? " (" + std::to_string(total) + " nodes total)" : "");
  }
  return "cycle: " + join(cycle.nodes, shown, " ↔ ") + (cut ? " (+" + std::to_string(total - shown) + " more)" : "");
}

std::uint32_t allowance(std::string_view kind, const config::CycleRules& rules) {
  if (kind == "mutual" && rules.mutual.on) return rules.mutual.max;
  if (kind == "chain" && rules.chain.on) return rules.chain.max;
  return 0;
}

std::string cycle_rule(std::string_view kind) {
  if (kind == "mutual") return "cycle.mutual";
  if (kind == "chain") return "cycle.chain";
  return "cycle.unknown";
}

// Where each cycle group of `wanted` is placed: the first edge of the level,
// in edge order, whose two ends are both members of the group; none where
// no edge lies inside it.
//
// One pass over the edges: each node is filed with the groups it is a
// member of (in the order of the groups), and an edge places the groups its
// two ends share, found by looking up each group of the end in fewer groups
// among those of the other. In a run's own snapshot the groups share no
// node, so an edge costs two look-ups; a baseline may hold any groups, and
// a pair of ends looked at once is passed over when it comes again, so that
// nodes in many groups cost no more than the pairs of them the edges name.
std::vector<const api::Edge*> first_inner_edges(const graph::LevelGraph& level, const std::vector<bool>& wanted) {
  std::vector<const api::Edge*> inner(level.cycles.size(), nullptr);
  std::unordered_map<std::string_view, std::uint32_t> slot_of;
  std::vector<std::vector<std::uint32_t>> groups_of;  // by slot, each in ascending order
  size_t unplaced = 0;
  for (size_t g = 0; g < level.cycles.size(); ++g) {
    if (!wanted[g] || level.cycles[g].nodes.empty()) continue;
    ++unplaced;
    for (const std::string& member : level.cycles[g].nodes) {
      const auto [it, added] = slot_of.try_emplace(member, static_cast<std::uint32_t>(groups_of.size()));
      if (added) groups_of.emplace_back();
      std::vector<std::uint32_t>& groups = groups_of[it->second];
      if (groups.empty() || groups.back() != g) groups.push_back(static_cast<std::uint32_t>(g));
    }
  }
  constexpr size_t kPairsRemembered = 4;  // fewer groups at one end: looked at again, cheaper than remembered
  std::unordered_set<std::uint64_t> pairs_seen;
  const auto slot = [&](std::string_view id) -> const std::uint32_t* {
    const auto it = slot_of.find(id);
    return it == slot_of.end() ? nullptr : &it->second;
  };
  const api::Edge* previous = nullptr;
  const std::uint32_t* source_slot = nullptr;
  for (const api::Edge& edge : level.edges) {
    if (unplaced == 0) break;
    // The edges of one file come together and share its id.
    if (!previous || !edge.source.same(previous->source)) source_slot = slot(edge.source);
    previous = &edge;
    if (!source_slot) continue;
    const std::uint32_t* target_slot = slot(edge.target);
    if (!target_slot) continue;
    const std::vector<std::uint32_t>* fewer = &groups_of[*source_slot];
    const std::vector<std::uint32_t>* more = &groups_of[*target_slot];
    if (fewer->size() > more->size()) std::swap(fewer, more);
    if (fewer->size() > kPairsRemembered &&
        !pairs_seen.insert(std::uint64_t{*source_slot} << 32 | *target_slot).second) {
      continue;
    }
    for (const std::uint32_t g : *fewer) {
      if (inner[g] || !std::binary_search(more->begin(), more->end(), g)) continue;
      inner[g] = &edge;
      --unplaced;
    }
  }
  return inner;
}

void cycle_violations(const graph::LevelGraph& level, const config::CycleRules& rules,
                      LanguageSink& out) {
  std::map<std::string_view, size_t> per_kind;
  for (const auto& cycle : level.cycles) ++per_kind[cycle.kind];
  std::vector<bool> reported(level.cycles.size());
  for (size_t i = 0; i < level.cycles.size(); ++i) {
    const auto& cycle = level.cycles[i];
    reported[i] = allowance(cycle.kind, rules) < per_kind[cycle.kind];
  }
  const std::vector<const api::Edge*> inner = first_inner_edges(level, reported);
  for (size_t i = 0; i < level.cycles.size(); ++i) {
    if (!reported[i]) continue;
    const auto& cycle = level.cycles[i];
    const std::uint32_t allowed = allowance(cycle.kind, rules);
    const size_t count = per_kind[cycle.kind];
    graph::Violation v;
    v.rule = cycle_rule(cycle.kind);
    v.group = cycle_rule_group(v.rule);
    v.graph = "files";
    v.message = cycle_message(cycle);
    if (allowed != 0) {
      v.message += "  (over budget: " + std::to_string(count) + " > " + std::to_string(allowed) + ")";
    }
    if (const api::Edge* edge = inner[i]) {
      v.location = edge->source;
      v.line = edge->line;
    } else if (!cycle.nodes.empty()) {
      v.location = cycle.nodes.front();
    }
    v.weight = static_cast<double>(cycle.nodes.size());
    out.take(std::move(v));
  }
}

bool is_external(const api::Node& node) {
  if (node.kind == "external") return true;
  const auto it = node.attributes.find("external");
  return it != node.attributes.end() && std::holds_alternative<bool>(it->second) && std::get<bool>(it->second);
}

std::optional<double> number(const api::AttrMap& attrs, const std::string& key) {
  const auto it = attrs.find(key);
  if (it == attrs.end()) return std::nullopt;
  if (const auto* d = std::get_if<double>(&it->second)) return *d;
  if (const auto* i = std::get_if<std::int64_t>(&it->second)) return static_cast<double>(*i);
  return std::nullopt;
}

// What a threshold violation of `metric` says and where it belongs.
struct MetricFacts {
  std::string label;
  std::string group;
};

MetricFacts metric_facts(const std::string& metric, const api::AttributeSpecs& specs) {
  if (auto file_metric = config::find_file_metric(metric)) return {file_metric->label, file_metric->category};
  std::string group = "CPX";
  if (const auto spec = specs.find(metric); spec != specs.end() && spec->second.group) {
    if (*spec->second.group == "coupling") group = "CPL";
    if (*spec->second.group == "loc") group = "SIZ";
  }
  return {metric, group};
}

bool whole(double x) { return x == std::trunc(x); }

void threshold_violations(const api::Node& node, const config::ThresholdRules& thresholds,
                          const std::map<std::string, MetricFacts>& facts, LanguageSink& out) {
  for (const auto& [metric, limit] : thresholds.file) {
    const std::optional<double> value = number(node.attributes, metric);
    if (!value || !(*value > limit)) continue;
    const double ratio = limit > 0 ? *value / limit : std::numeric_limits<double>::infinity();
    const int decimals = whole(*value) && whole(limit) ? 0 : 2;
    const MetricFacts& f = facts.at(metric);
    graph::Violation v;
    v.rule = "threshold.file." + metric;
    v.group = f.group;
    v.graph = "files";
    v.location = node.id;
    v.message = f.label + " " + fixed(*value, decimals) + " exceeds limit " + fixed(limit, decimals) +
                overshoot(*value, limit, decimals);
    v.weight = ratio;
    out.take(std::move(v));
  }
}

// Compiles the checks in name order; one that does not compile is at once a
// violation without a place.
std::vector<graph::checks::CompiledCheck> compile_checks(const config::RulesConfig& rules, cel::StepBudget& steps,
                                                         LanguageSink& out) {
  std::vector<graph::checks::CompiledCheck> compiled;
  for (const auto& [name, def] : rules.checks) {
    auto result = graph::checks::compile_check(name, def, rules.defs, &steps);
    if (auto* check = std::get_if<graph::checks::CompiledCheck>(&result)) {
      compiled.push_back(std::move(*check));
      continue;
    }
    graph::Violation v;
    v.rule = "check." + name;
    v.group = "LNT";
    v.graph = "files";
    v.message = std::get<graph::checks::CheckError>(result).text();
    v.weight = std::numeric_limits<double>::infinity();
    out.take(std::move(v));
  }
  return compiled;
}

// The files a budget or a bound kept one check from judging: how many each
// stopped it on, and the first of each.
struct Unjudged {
  size_t by_iterations = 0;
  size_t by_steps = 0;
  size_t by_memory = 0;
  std::string first_by_iterations;
  std::string first_by_steps;
  std::string first_by_memory;

  void note(cel::Stop why, const api::Node& node) {
    size_t& count = why == cel::Stop::kIterations ? by_iterations : why == cel::Stop::kMemory ? by_memory : by_steps;
    std::string& first = why == cel::Stop::kIterations ? first_by_iterations
                         : why == cel::Stop::kMemory   ? first_by_memory
                                                       : first_by_steps;
    if (count++ == 0) first = graph::nodepath::node_path(node);
  }
};

// How one check fared over the files of a run, by its id, whatever the
// languages it was judged in.
struct Tally {
  size_t judged = 0;  // files it gave true or false on
  size_t failed = 0;  // files it failed on
  size_t cut_written = 0;   // findings with a text cut for being written past its bound
  size_t cut_rendered = 0;  // findings with a text cut for rendering past it
  std::string first_file;
  std::string first_failure;
  // The names it reads that nothing defines, and those only other
  // languages write, by the language it is set for alone.
  NameSet unknown;
  std::map<std::string, std::string, std::less<>> foreign;
};
using Tallies = std::map<std::string, Tally, std::less<>>;

// Judges the names each check reads where it is set for `lang`, once per
// rule and language.
void judge_read_names(std::span<const graph::checks::CompiledCheck> checks, std::span<Tally* const> tallies,
                      std::string_view lang, UnboundNames& names) {
  for (size_t i = 0; i < checks.size(); ++i) {
    for (const std::string_view name : graph::checks::read_names(checks[i])) {
      switch (names.judge(lang, checks[i].id, name)) {
        case Unread::kLacked: break;
        case Unread::kUnknown: tallies[i]->unknown.emplace(name); break;
        case Unread::kElsewhere: tallies[i]->foreign.try_emplace(std::string(name), lang); break;
      }
    }
  }
}

// `unjudged` and `tallies` hold one entry per check, in the order of
// `checks`.
void check_violations(const api::Node& node, std::span<const graph::checks::CompiledCheck> checks,
                      const graph::checks::CheckEnv& env, cel::StepBudget& steps, std::span<Unjudged> unjudged,
                      std::span<Tally* const> tallies, LanguageSink& out) {
  for (size_t i = 0; i < checks.size(); ++i) {
    const graph::checks::CompiledCheck& check = checks[i];
    graph::checks::CheckOutcome outcome = graph::checks::judge_node(check, node, env, &steps);
    if (outcome.stopped != cel::Stop::kNone) {
      unjudged[i].note(outcome.stopped, node);
      continue;
    }
    Tally& tally = *tallies[i];
    if (outcome.failure) {
      // Once a rule is judged somewhere, how it fails elsewhere is told of
      // nowhere: its failures are looked at no more. A name read unbound
      // is a value the file lacks, or one judged from the predicate itself.
      if (tally.judged > 0 || outcome.unbound) continue;
      if (tally.failed++ == 0) {
        tally.first_file = graph::nodepath::node_path(node);
        tally.first_failure = outcome.failure->message();
      }
      continue;
    }
    ++tally.judged;
    std::optional<graph::checks::CheckHit>& hit = outcome.hit;
    if (!hit) continue;
    if (hit->cut_written) ++tally.cut_written;
    if (hit->cut_rendered) ++tally.cut_rendered;
    graph::Violation v;
    v.rule = "check." + check.id;
    v.group = std::move(hit->group);
    v.graph = "files";
    v.location = node.id;
    v.message = std::move(hit->message);
    v.weight = 1.0;
    v.why = std::move(hit->why);
    v.fix = std::move(hit->fix);
    out.take(std::move(v));
  }
}

// A check a budget stopped on some files is a finding of its own, without
// a place, ranked first as one that does not compile: a gate never passes
// a rule it could not judge.
void unjudged_violations(std::span<const graph::checks::CompiledCheck> checks, std::span<const Unjudged> unjudged,
                         const cel::StepBudget& steps, LanguageSink& out) {
  for (size_t i = 0; i < checks.size(); ++i) {
    const Unjudged& u = unjudged[i];
    const size_t total = u.by_iterations + u.by_steps + u.by_memory;
    if (total == 0) continue;
    // With one cause, it "stopped it"; with more, each is counted.
    const int causes = (u.by_iterations > 0) + (u.by_steps > 0) + (u.by_memory > 0);
    std::string message = "check `" + checks[i].id + "` was not judged on " + std::to_string(total) +
                          (total == 1 ? " file: " : " files: ");
    const auto cause = [&](const std::string& budget, std::string_view verb, size_t count, const std::string& first) {
      if (count == 0) return;
      if (message.back() != ' ') message += ", ";
      message += budget + (causes > 1 ? " on " + std::to_string(count) : std::string(verb)) + " (the first " + first + ")";
    };
    cause("the budget of " + std::to_string(cel::kDefaultIterationLimit) +
              " comprehension iterations an evaluation may take stopped it",
          "", u.by_iterations, u.first_by_iterations);
    cause("the budget of " + std::to_string(steps.limit()) + " steps the check rules share", " stopped it", u.by_steps,
          u.first_by_steps);
    cause("the bound of " + std::to_string(cel::kDefaultMemoryLimit) + " bytes of memory an evaluation may take",
          " stopped it", u.by_memory, u.first_by_memory);
    graph::Violation v;
    v.rule = "check." + checks[i].id;
    v.group = checks[i].group.value_or("LNT");
    v.graph = "files";
    v.message = std::move(message);
    v.weight = std::numeric_limits<double>::infinity();
    out.take(std::move(v));
  }
}

}  // namespace

std::string cycle_rule_group(std::string_view rule) {
  if (rule.starts_with("cycle.")) return "CYC";
  const size_t dot = rule.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? rule : rule.substr(dot + 1);
  if (auto metric = config::find_file_metric(last)) return metric->category;
  return "?";
}

void drop_disabled_cycle_kinds(std::vector<graph::CycleGroup>& cycles, std::vector<api::Node>& nodes,
                               const config::CycleRules& rules) {
  const bool mutual_off = !rules.mutual.on;
  const bool chain_off = !rules.chain.on;
  if (!mutual_off && !chain_off) return;
  const auto disabled = [&](std::string_view kind) {
    return (mutual_off && kind == "mutual") || (chain_off && kind == "chain");
  };
  std::erase_if(cycles, [&](const graph::CycleGroup& c) { return disabled(c.kind); });
  for (api::Node& node : nodes) {
    const auto it = node.attributes.find("cycle");
    if (it == node.attributes.end()) continue;
    if (const auto* kind = std::get_if<std::string>(&it->second); kind && disabled(*kind)) {
      node.attributes.erase(it);
    }
  }
}

Judgement judge_rules(const std::map<std::string, graph::LanguageSnapshot>& languages, const RulesByLanguage& rules,
                      const ProjectNames& project, std::uint64_t check_steps) {
  std::vector<graph::Violation> violations;
  CheckNotes notes = judge_each(
      languages, rules, project, [&](graph::Violation&& v) { violations.push_back(std::move(v)); }, check_steps);
  return Judgement{std::move(violations), std::move(notes)};
}

CheckNotes judge_each(const std::map<std::string, graph::LanguageSnapshot>& languages, const RulesByLanguage& rules,
                      const ProjectNames& project, const ViolationSink& take, std::uint64_t check_steps) {
  Tallies tallies;
  UnboundNames names(languages, project);
  const config::RulesConfig no_rules;
  cel::StepBudget steps(check_steps);
  for (const auto& [lang, snapshot] : languages) {
    const auto level_it = snapshot.graphs.find("files");
    if (level_it == snapshot.graphs.end()) continue;
    const graph::LevelGraph& level = level_it->second;
    const auto rules_it = rules.find(lang);
    const config::RulesConfig& r = rules_it != rules.end() ? rules_it->second : no_rules;

    LanguageSink found(lang, take);
    cycle_violations(level, r.cycles, found);
    const std::vector<graph::checks::CompiledCheck> checks = compile_checks(r, steps, found);
    std::optional<graph::checks::CheckEnv> env;
    if (!checks.empty()) env = graph::checks::CheckEnv::build(level);
    std::vector<Unjudged> unjudged(checks.size());
    std::vector<Tally*> tally_of;
    tally_of.reserve(checks.size());
    for (const auto& check : checks) tally_of.push_back(&tallies[check.id]);
    judge_read_names(checks, tally_of, lang, names);

    std::map<std::string, MetricFacts> facts;
    for (const auto& [metric, limit] : r.thresholds.file) facts.emplace(metric, metric_facts(metric, level.node_attributes));
    for (const api::Node& node : level.nodes) {
      if (is_external(node)) continue;
      threshold_violations(node, r.thresholds, facts, found);
      if (env) check_violations(node, checks, *env, steps, unjudged, tally_of, found);
    }
    unjudged_violations(checks, unjudged, steps, found);
  }
  CheckNotes notes;
  for (auto& [id, tally] : tallies) {
    if (!tally.unknown.empty()) {
      notes.unwritten.push_back(UnwrittenName{id, {tally.unknown.begin(), tally.unknown.end()}, {}, {}});
    }
    for (const auto& [name, lang] : tally.foreign) {
      notes.unwritten.push_back(UnwrittenName{id, {name}, lang, names.writers(name, lang)});
    }
    if (tally.failed > 0 && tally.judged == 0) {
      notes.failing.push_back({id, tally.failed, std::move(tally.first_file), std::move(tally.first_failure)});
    }
    if (tally.cut_written + tally.cut_rendered > 0) notes.cut.push_back({id, tally.cut_written, tally.cut_rendered});
  }
  return notes;
}

}  // namespace cli::check
