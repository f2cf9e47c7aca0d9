// Check rules of the gate: a CEL `when` predicate evaluated for every
// internal node of the "files" level, with the project's `[rules.defs]`
// helpers expanded into it, and the texts of a finding where it holds.
//
// The gate compiles every check (compile_check, in id order), builds one
// CheckEnv from the level, and calls check_context for each internal node
// with every compiled check.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "graph/builtin/definitions.hpp"
#include "graph/level_graph.hpp"
#include "graph/registry/registry.hpp"
#include "graph/stats/aggregate.hpp"
#include "platform/cel/cel.hpp"
#include "platform/error/error.hpp"
#include "plugin-api/node.hpp"

namespace graph::checks {

// Helper name → CEL text, visited in byte order of names.
using Helpers = std::map<std::string, std::string>;

struct CompiledCheck {
  std::string id;
  std::string when;  // as written, before expansion
  std::string message;
  std::optional<std::string> group;
  std::optional<std::string> why;
  std::optional<std::string> fix;
  std::optional<std::string> title;
  cel::Program program;  // the expanded predicate
  // Whether the expanded predicate mentions the list variables.
  bool uses_deps = false;
  bool uses_rdeps = false;
  bool uses_files = false;
  bool uses_siblings = false;

  // The environment the program was compiled in, with the math functions,
  // and the names the predicate reads (sorted) with their slots.
  cel::Environment environment;
  std::vector<registry::Input> inputs;
};

struct CheckError {
  std::string id;
  std::string message;

  // "check `{id}`: invalid `when` predicate: {message}"
  std::string text() const;

  friend bool operator==(const CheckError&, const CheckError&) = default;
};

// What a predicate that holds yields.
struct CheckHit {
  std::string id;
  std::string message;  // rendered for the node
  std::string group;    // the check's group, "LNT" when it has none
  std::optional<std::string> why;    // rendered
  std::optional<std::string> fix;    // rendered
  std::optional<std::string> title;  // as written
  // Whether a rendered text was cut at its bound (text.hpp) for being
  // written past it, and whether one was for rendering past it.
  bool cut_written = false;
  bool cut_rendered = false;

  friend bool operator==(const CheckHit&, const CheckHit&) = default;
};

// Expands the helpers into `when` (in passes, each visiting the helpers in
// name order and replacing each whole-word mention by "(" body ")"; at most
// one pass more than there are helpers), compiles the result and notes the
// list variables it mentions. Helpers that keep expanding into each other,
// or a text that does not parse, give a CheckError. The literal patterns of
// the predicate are compiled within `steps` when it is given (the budget
// the rules share: cel::Environment::compile), so that a rule whose
// patterns it cannot pay for is stopped by it when judged.
std::variant<CompiledCheck, CheckError> compile_check(std::string_view id, const builtin::CheckDef& def,
                                                      const Helpers& helpers, cel::StepBudget* steps = nullptr);

// The `agg` results of one CheckEnv, computed once per (metric, reducer,
// population).
struct AggMemo {
  // Orders keys of strings and of string views alike, so a look-up needs no
  // copy of its texts.
  struct KeyLess {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      return view(a) < view(b);
    }
    template <class K>
    static std::tuple<std::string_view, std::string_view, std::string_view> view(const K& key) {
      return {std::get<0>(key), std::get<1>(key), std::get<2>(key)};
    }
  };
  std::mutex mutex;
  std::map<std::tuple<std::string, std::string, std::string>, double, KeyLess> values;
};

// What every evaluation over one level shares. The check path of a node is
// its id when it is of kind "external" or its id starts with "ext:", else its
// node path. Every list is sorted and holds no duplicates.
struct CheckEnv {
  // Node id → check paths. A package's fan-out gives millions of entries
  // over a few thousand paths: each path is held once, and shared.
  using PathLists =
      std::unordered_map<std::string, std::vector<api::SharedText>, api::SharedTextHash, api::SharedTextEqual>;
  // Node id → the check paths of the targets of its edges (any kind).
  PathLists deps;
  // Node id → the check paths of the sources of the edges into it.
  PathLists rdeps;
  // The check paths of the nodes not of kind "external".
  std::shared_ptr<const std::vector<std::string>> files;
  std::shared_ptr<const std::unordered_set<std::string>> file_set;
  // Directory → the paths in `files` whose directory part it is.
  std::unordered_map<std::string, std::vector<std::string>> siblings;
  // `files` and each list of `siblings` as a CEL list, built once: an
  // evaluation binds these, never a copy (a node's siblings are its
  // directory's list less its own path, which shares the list's items).
  cel::Value files_list;
  std::unordered_map<std::string, cel::Value> sibling_lists;
  std::shared_ptr<const stats::Populations> populations;
  std::shared_ptr<AggMemo> agg_memo;

  // Built once per level graph; cannot fail. The omit floor of a metric's
  // population is the `omit_at` of its node attribute specification.
  static CheckEnv build(std::span<const api::Node> nodes, std::span<const api::Edge> edges,
                        const api::AttributeSpecs& node_attributes);
  static CheckEnv build(const LevelGraph& level) {
    return build(level.nodes, level.edges, level.node_attributes);
  }
};

// Evaluates a check against a node: its attributes and the texts path, name,
// stem, ext and dir are variables, the list variables deps, rdeps, files and
// siblings are bound when the predicate mentions them, and the host
// functions are the math functions, agg, depends_on, depended_on_by and
// file_exists. Only the boolean true is a hit; false, another type and an
// evaluation error are none. Never fails.
std::optional<CheckHit> check_context(const CompiledCheck& check, const api::Node& node, const CheckEnv& env);

// The steps the check rules of one judgement of a snapshot (every language)
// share: their own budget, apart from the metrics', so that what metric
// formulas cost never leaves a rule unjudged, and bounded all the same.
inline constexpr std::uint64_t kCheckRuleSteps = 1'000'000'000;

// A check on a node: its hit, if any, or what stopped it before it could
// tell (cel::Stop::kNone when it ran to its end), or why it ran to its end
// without telling.
struct CheckOutcome {
  std::optional<CheckHit> hit;
  cel::Stop stopped = cel::Stop::kNone;
  // Set when the predicate ran to its end and gave no boolean: the
  // evaluation error, or the type of the value it gave instead.
  std::optional<error::Error> failure;
  // The name the predicate read that the node holds no value of, when that
  // is what it failed on: a value the node lacks (a count of 0 is stored as
  // none) or a name nothing writes, which only the caller, knowing what
  // every language and the project define, tells apart.
  std::optional<std::string> unbound;
};

// check_context with the steps taken from `steps` (none: no budget but the
// iteration limit of each evaluation), telling a check a budget stopped
// apart from one that does not hold.
CheckOutcome judge_node(const CompiledCheck& check, const api::Node& node, const CheckEnv& env,
                        cel::StepBudget* steps);

// Whether every node is given a value of `name` by the check itself, whatever
// it holds: path, name, stem, ext and dir, and the lists deps, rdeps, files
// and siblings.
bool given_name(std::string_view name);

// The names of node values a compiled predicate reads, in byte order: the
// variables of its program (none a comprehension binds, a helper being
// expanded before it is compiled), on every branch, whatever `&&`, `||` or
// `?:` would evaluate, less the names every node is given. A name whose
// value a node lacks makes the predicate fail where it comes to read it.
std::vector<std::string_view> read_names(const CompiledCheck& check);

// The whole-word test and replacement of helper names (see registry/words).
bool references_word(std::string_view text, std::string_view word);
std::string replace_word(std::string_view text, std::string_view word, std::string_view replacement);

}  // namespace graph::checks
