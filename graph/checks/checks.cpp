/*
 * Turns a check's `when` text into a compiled CEL program, builds the CheckEnv that every
 * evaluation over one level shares, and judges one compiled check against one node. compile_check
 * expands the project's helpers into the predicate, compiles it, and records which program
 * variables have slots, as the check's inputs. CheckEnv::build turns nodes and edges into sorted,
 * duplicate-free dependency, file and sibling path lists, together with metric populations and an
 * empty agg memo. judge_node binds the host functions and only the inputs the predicate reads,
 * evaluates, and renders the finding texts when the result is true. The host functions hold
 * pointers into the env and the node's lists, not copies.
 */
#include "graph/checks/checks.hpp"

#include <algorithm>
#include <set>

#include "graph/checks/text.hpp"
#include "graph/nodepath.hpp"
#include "graph/registry/math.hpp"
#include "graph/registry/words.hpp"
#include "platform/text/affixes.hpp"

namespace graph::checks {
namespace {

using cel::HostArgs;

// Helpers that mention each other several times double the text at every
// step: thirty of them reach gigabytes. No real predicate comes near this.
constexpr std::size_t kMaxExpanded = 1 << 20;
// Returned as the CheckError message when an expansion would pass kMaxExpanded.
constexpr std::string_view kTooLong = "`[rules.defs]` helpers expand the predicate beyond 1 MiB";
using cel::Value;

// unique only drops adjacent repeats, so sorting comes first: {"b","a","b"} becomes {"a","b"}.
template <class Text>
void sort_unique(std::vector<Text>& list) {
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
}

std::string check_path(const api::Node& node) {
  if (node.kind == "external" || node.id.starts_with("ext:")) return node.id;
  return nodepath::node_path(node);
}

// The static empty vector gives a node without edges a reference that outlives the call, since
// contains_in keeps the address of the list.
const std::vector<api::SharedText>& list_of(const CheckEnv::PathLists& map, const std::string& key) {
  static const std::vector<api::SharedText> kNone;
  auto it = map.find(key);
  return it == map.end() ? kNone : it->second;
}

// Builds a fresh CEL list by copying each shared text. This happens on every evaluation, unlike
// files_list, which is built once.
Value string_list(std::span<const api::SharedText> texts) {
  std::vector<Value> items;
  items.reserve(texts.size());
  for (const api::SharedText& text : texts) items.push_back(Value::from_string(text.str()));
  return Value::from_list(std::move(items));
}

// depends_on / depended_on_by: whether an entry of the list contains the
// text (an empty text: whether the list has an entry).
cel::HostFunction contains_in(const std::vector<api::SharedText>& list) {
  return [list = &list](HostArgs& args) -> error::Result<Value> {
    auto needle = args.text();
    if (!needle) return std::move(needle).error();
    // A step for each entry and each byte searched, as `contains` takes.
    for (const api::SharedText& entry : *list) {
      // Each entry costs one step plus its length, and the loop stops at the first match. For
      // ["a/b.c", "d/e.f"] and the needle "e", the two entries cost 6 + 6 = 12 steps.
      args.charge(1 + entry.size());
      if (text::holds(entry, *needle)) return Value::from_bool(true);
    }
    return Value::from_bool(false);
  };
}

// Reads metric, reducer and population, in that order, and serves a repeated triple from the env's
// shared memo. On a miss the value is computed outside the lock so that a long aggregate does not
// hold it. Two evaluations missing at once may both compute it, and insert_or_assign keeps the
// last.
cel::HostFunction memo_agg(const CheckEnv& env) {
  return [env = &env](HostArgs& args) -> error::Result<Value> {
    auto metric = args.text();
    if (!metric) return std::move(metric).error();
    auto reducer = args.text();
    if (!reducer) return std::move(reducer).error();
    auto population = args.text();
    if (!population) return std::move(population).error();
    // A key of string views: KeyLess is transparent, so the look-up compares without copying the
    // texts.
    const auto key = std::make_tuple(*metric, *reducer, *population);
    // The look-up compares the texts; a result computed is charged below.
    args.charge(1 + metric->size() + reducer->size() + population->size());
    {
      std::lock_guard<std::mutex> lock(env->agg_memo->mutex);
      auto it = env->agg_memo->values.find(key);
      if (it != env->agg_memo->values.end()) return Value::from_double(it->second);
    }
    // Only a miss pays for the aggregate itself; a hit pays only the look-up charged above.
    args.charge(stats::agg_steps(*env->populations, *metric, *reducer, *population));
    const double value = stats::agg_value(*env->populations, *metric, *reducer, *population);
    {
      std::lock_guard<std::mutex> lock(env->agg_memo->mutex);
      // Stored with owned copies, since the views point into this call's arguments.
      env->agg_memo->values.insert_or_assign(
          std::make_tuple(std::string(*metric), std::string(*reducer), std::string(*population)), value);
    }
    return Value::from_double(value);
  };
}

// The paths of the directory `dir` but `path`: the directory's list, less
// the node's own entry when the list holds it; an empty list for a
// directory without one.
Value siblings_of(const CheckEnv& env, const std::string& dir, const std::string& path) {
  const auto list = env.sibling_lists.find(dir);
  if (list == env.sibling_lists.end()) return Value::from_list({});
  // build fills siblings and sibling_lists for the same directories, so at() finds the directory
  // once sibling_lists has.
  const std::vector<std::string>& paths = env.siblings.at(dir);
  // A binary search is valid because build sorts each list and removes its duplicates.
  const auto at = std::lower_bound(paths.begin(), paths.end(), path);
  if (at == paths.end() || *at != path) return list->second;
  // Drops the entry at the node's index. For ["a/x", "a/y", "a/z"] and "a/y", index 1 is dropped,
  // leaving ["a/x", "a/z"].
  return Value::list_without(list->second, static_cast<std::size_t>(at - paths.begin()));
}

Value to_value(const api::AttrValue& v) {
  if (const auto* b = std::get_if<bool>(&v)) return Value::from_bool(*b);
  if (const auto* i = std::get_if<std::int64_t>(&v)) return Value::from_int(*i);
  if (const auto* d = std::get_if<double>(&v)) return Value::from_double(*d);
  return Value::from_string(std::get<std::string>(v));
}

}  // namespace

bool references_word(std::string_view text, std::string_view word) { return registry::references_key(text, word); }

std::string replace_word(std::string_view text, std::string_view word, std::string_view replacement) {
  return registry::replace_word(text, word, replacement);
}

bool given_name(std::string_view name) {
  static constexpr std::string_view kGiven[] = {"path", "name", "stem", "ext", "dir",
                                                "deps", "rdeps", "files", "siblings"};
  return std::find(std::begin(kGiven), std::end(kGiven), name) != std::end(kGiven);
}

// The returned views point into the inputs of `check`, so they are valid only while the check is.
std::vector<std::string_view> read_names(const CompiledCheck& check) {
  std::vector<std::string_view> names;
  for (const registry::Input& in : check.inputs) {
    if (!given_name(in.name)) names.push_back(in.name);
  }
  return names;
}

std::string CheckError::text() const { return "check `" + id + "`: invalid `when` predicate: " + message; }

std::variant<CompiledCheck, CheckError> compile_check(std::string_view id, const builtin::CheckDef& def,
                                                      const Helpers& helpers, cel::StepBudget* steps) {
  // Expansion works on a copy, so CompiledCheck::when keeps the text as written.
  std::string text = def.when;
  if (!helpers.empty()) {
    // With no cycle, each pass replaces at least one more level of mentions, so helpers + 1 passes
    // are enough to reach a pass that changes nothing. With helpers a, whose body mentions b, and
    // b, whose body mentions neither: pass 1 expands a and then b, and pass 2 changes nothing and
    // stops the loop.
    const size_t passes = helpers.size() + 1;
    bool changed = false;
    for (size_t pass = 0; pass < passes; ++pass) {
      changed = false;
      for (const auto& [name, body] : helpers) {
        if (!references_word(text, name)) continue;
        // The parentheses keep the body's precedence: the helper h = "x + 1" used in "h * 2" gives
        // "(x + 1) * 2".
        std::optional<std::string> expanded = registry::replace_word_within(text, name, "(" + body + ")", kMaxExpanded);
        if (!expanded) return CheckError{std::string(id), std::string(kTooLong)};
        text = std::move(*expanded);
        changed = true;
      }
      if (!changed) break;
    }
    // The final pass still replaced something, so the helpers keep mentioning each other.
    if (changed) return CheckError{std::string(id), "`[rules.defs]` helpers reference each other in a cycle"};
  }
  CompiledCheck check;
  // The math functions are registered before compiling, so calls to them resolve in the program.
  registry::register_math_functions(check.environment);
  auto program = check.environment.compile(text, steps);
  if (!program) return CheckError{std::string(id), program.error().message()};
  check.id = std::string(id);
  check.when = def.when;
  check.message = def.message;
  check.group = def.group;
  check.why = def.why;
  check.fix = def.fix;
  check.title = def.title;
  check.program = std::move(*program);
  // These are tested on the expanded text, so a list variable that only a helper mentions still
  // counts.
  check.uses_deps = references_word(text, "deps");
  check.uses_rdeps = references_word(text, "rdeps");
  check.uses_files = references_word(text, "files");
  check.uses_siblings = references_word(text, "siblings");
  // Only variables with a slot in the environment become inputs. judge_node's single walk over the
  // node's attributes needs this list in byte order.
  for (const std::string& name : check.program.variables()) {
    if (auto slot = check.environment.find(name)) check.inputs.push_back({name, *slot});
  }
  return check;
}

CheckEnv CheckEnv::build(std::span<const api::Node> nodes, std::span<const api::Edge> edges,
                         const api::AttributeSpecs& node_attributes) {
  CheckEnv env;
  // Keys are views of the ids in `nodes`, which stay alive for the whole build.
  std::unordered_map<std::string_view, api::SharedText> path_of;
  std::vector<std::string> files;
  std::vector<stats::ValueMap> values;
  std::set<std::string> names;
  for (const api::Node& node : nodes) {
    std::string path = check_path(node);
    // External nodes get an entry in path_of, so edges to them resolve, but are left out of files,
    // siblings and the metric populations.
    if (node.kind != "external") {
      files.push_back(path);
      env.siblings[nodepath::split_node_path(path).dir].push_back(path);
      values.push_back(stats::numeric_values(node.attributes));
      for (const auto& [name, v] : values.back()) names.insert(name);
    }
    path_of.insert_or_assign(node.id, api::SharedText(path));
  }
  sort_unique(files);
  for (auto& [dir, list] : env.siblings) {
    sort_unique(list);
    env.sibling_lists.emplace(dir, Value::from_strings(list));
  }
  // files is sorted and de-duplicated first, then copied into the set and the CEL list, and moved
  // last.
  env.file_set = std::make_shared<const std::unordered_set<std::string>>(files.begin(), files.end());
  env.files_list = Value::from_strings(files);
  env.files = std::make_shared<const std::vector<std::string>>(std::move(files));

  stats::Floors floors;
  for (const std::string& name : names) {
    auto spec = node_attributes.find(name);
    // A metric with no node attribute spec gets the floor 0.0.
    floors.emplace(name, spec == node_attributes.end() ? 0.0 : spec->second.omit_at);
  }
  const std::vector<std::string> keys(names.begin(), names.end());
  env.populations = std::make_shared<const stats::Populations>(stats::collect_populations(values, keys, floors));

  // An edge end that is not among `nodes` has no path, so its id is used in place of one.
  auto path_or_id = [&](const api::SharedText& id) -> const api::SharedText& {
    auto it = path_of.find(id);
    return it == path_of.end() ? id : it->second;
  };
  // Finds the id's list or creates an empty one, copying the id text as its key.
  auto list = [](CheckEnv::PathLists& lists, const api::SharedText& id) -> std::vector<api::SharedText>& {
    auto it = lists.find(id);
    return it != lists.end() ? it->second : lists.try_emplace(id.str()).first->second;
  };
  // The edges of one source come together: its list and path are looked up once.
  const api::SharedText* source = nullptr;
  std::vector<api::SharedText>* source_deps = nullptr;
  const api::SharedText* source_path = nullptr;
  for (const api::Edge& e : edges) {
    if (source == nullptr || !e.source.same(*source)) {
      source = &e.source;
      source_deps = &list(env.deps, e.source);
      source_path = &path_or_id(e.source);
    }
    // deps collect the target paths of any kind of edge, and rdeps collect the source's path under
    // the target.
    source_deps->push_back(path_or_id(e.target));
    list(env.rdeps, e.target).push_back(*source_path);
  }
  // Parallel edges, such as two edges a→b of different kinds, collapse into one entry.
  for (auto& [id, list] : env.deps) sort_unique(list);
  for (auto& [id, list] : env.rdeps) sort_unique(list);
  // Each env starts with an empty memo, so no agg result carries over from another level.
  env.agg_memo = std::make_shared<AggMemo>();
  return env;
}

std::optional<CheckHit> check_context(const CompiledCheck& check, const api::Node& node, const CheckEnv& env) {
  return judge_node(check, node, env, nullptr).hit;
}

CheckOutcome judge_node(const CompiledCheck& check, const api::Node& node, const CheckEnv& env,
                        cel::StepBudget* steps) {
  // Steps are charged to `steps` when it is given. check_context passes none.
  cel::Activation act(check.environment);
  act.charge_to(steps);
  const std::vector<api::SharedText>& deps = list_of(env.deps, node.id);
  const std::vector<api::SharedText>& rdeps = list_of(env.rdeps, node.id);
  // Defined for each evaluation because depends_on and depended_on_by capture this node's lists.
  act.define("agg", memo_agg(env));
  act.define("depends_on", contains_in(deps));
  act.define("depended_on_by", contains_in(rdeps));
  act.define("file_exists", [files = env.file_set.get()](HostArgs& args) -> error::Result<Value> {
    auto path = args.text();
    if (!path) return std::move(path).error();
    args.charge(1 + path->size());  // copied and hashed
    return Value::from_bool(files->contains(std::string(*path)));
  });

  // Only the names the predicate reads are bound: both sequences are in
  // byte order, so the node's attributes are walked once.
  std::optional<std::string> path;
  // The node path is split at most once, on first need, and then shared by the text names and
  // siblings.
  std::optional<nodepath::PathParts> parts;
  auto attr = node.attributes.begin();
  for (const registry::Input& in : check.inputs) {
    const std::string& name = in.name;
    if (name == "path" || name == "name" || name == "stem" || name == "ext" || name == "dir") {
      if (!path) {
        path = nodepath::node_path(node);
        parts = nodepath::split_node_path(*path);
      }
      const std::string& text = name == "path"   ? *path
                                : name == "name" ? parts->name
                                : name == "stem" ? parts->stem
                                : name == "ext"  ? parts->ext
                                                 : parts->dir;
      act.set(in.slot, Value::from_string(text));
      continue;
    }
    if (name == "deps" && check.uses_deps) {
      act.set(in.slot, string_list(deps));
      continue;
    }
    if (name == "rdeps" && check.uses_rdeps) {
      act.set(in.slot, string_list(rdeps));
      continue;
    }
    if (name == "files" && check.uses_files) {
      act.set(in.slot, env.files_list);
      continue;
    }
    if (name == "siblings" && check.uses_siblings) {
      if (!path) {
        path = nodepath::node_path(node);
        parts = nodepath::split_node_path(*path);
      }
      act.set(in.slot, siblings_of(env, parts->dir, *path));
      continue;
    }
    while (attr != node.attributes.end() && attr->first < name) ++attr;
    if (attr != node.attributes.end() && attr->first == name) act.set(in.slot, to_value(attr->second));
  }

  auto result = check.program.evaluate(act);
  if (!result) {
    // A budget or limit stop is reported without a failure, so the caller can tell a check that
    // could not be judged from one that does not hold.
    if (act.stopped() != cel::Stop::kNone) {
      return CheckOutcome{std::nullopt, act.stopped(), std::nullopt, std::nullopt};
    }
    CheckOutcome outcome{std::nullopt, cel::Stop::kNone, std::move(result).error(), std::nullopt};
    // Names the variable when the failure was reading a value the node lacks.
    if (act.failure() && act.failure()->fault == cel::Fault::kUnboundVariable) outcome.unbound = act.failure()->name;
    return outcome;
  }
  if (!result->is_bool()) {
    return CheckOutcome{std::nullopt, cel::Stop::kNone,
                        error::Error("it gives a value of type " + std::string(cel::kind_name(result->kind())) +
                                     ", not a bool"),
                        std::nullopt};
  }
  // false yields an outcome with no hit, no stop and no failure.
  if (!result->as_bool()) return CheckOutcome{};
  CheckHit hit;
  hit.id = check.id;
  // Renders a text for the node and ORs its cut into the hit's flags, so a cut in any of message,
  // why or fix is kept.
  const auto render = [&](const std::string& text) {
    RenderedText rendered = render_check_text(text, node);
    hit.cut_written = hit.cut_written || rendered.cut == Cut::kWritten;
    hit.cut_rendered = hit.cut_rendered || rendered.cut == Cut::kRendered;
    return std::move(rendered.text);
  };
  hit.message = render(check.message);
  hit.group = check.group.value_or("LNT");
  if (check.why) hit.why = render(*check.why);
  if (check.fix) hit.fix = render(*check.fix);
  // The title is copied as written and is not rendered.
  hit.title = check.title;
  return CheckOutcome{std::move(hit), cel::Stop::kNone, std::nullopt, std::nullopt};
}

}  // namespace graph::checks
