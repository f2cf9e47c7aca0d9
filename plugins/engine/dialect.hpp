// The record every language dialect builds on, and the hooks the engine asks
// of a dialect.
//
// A dialect is a type of its own per language (c::Dialect, rust::Dialect, …)
// deriving from `engine::Dialect`: the grammar, the node-kind tables resolved
// against it, and the language's kind ids, field ids and kind strings. The
// engine's walks are templates over the dialect type, so every hook is bound
// at compile time. A dialect is immutable once built.
//
// Hooks a dialect type supplies (the base supplies the defaults marked *):
//   bool is_unit(TSSymbol)                      a function unit's kind
//   std::string_view fn_kind(const Path&)        kind string of the unit at the path's end
//   std::optional<TSNode> fn_name(const Path&)   node whose text names the unit
//   FnClass fn_or_closure(const Path&)           function, closure or neither
//   std::uint32_t args(const Path&)              argument count of a function or closure
//   std::uint32_t extra_branches(const Path&)  * branches beyond `branch_kinds` (0)
//   std::uint32_t extra_exits(const Path&)     * exits beyond `exit_kinds` (0)
//   bool loc_node(const Path&, LineState&)     * line rule of its own; true when handled (false)
//   HalClass hal_classify(const Path&)         * operators, then operands
//   CogNesting cog_step(const Path&, CogNesting, CogTally&)   the cognitive rules, within the
//                                                two bounds cognitive.hpp sets
//   std::uint32_t carry(const Path&)           * facts about the node and its ancestors
//                                                that its children read from the
//                                                parent's frame instead of walking up (0)
//   static constexpr std::uint32_t kFileSpaces * spaces a file starts with (1)
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string_view>

#include <tree_sitter/api.h>

#include "plugins/config/roles.hpp"
#include "plugins/engine/cognitive.hpp"
#include "plugins/engine/lines.hpp"
#include "plugins/engine/nodes.hpp"
#include "plugins/engine/path.hpp"

namespace plugins::engine {

enum class FnClass : std::uint8_t { Neither, Function, Closure };
enum class HalClass : std::uint8_t { Neither, Operator, Operand };

struct Dialect {
  const TSLanguage* language = nullptr;
  config::Roles roles;

  static constexpr std::uint32_t kFileSpaces = 1;

  std::uint32_t carry(const Path&) const { return 0; }
  std::uint32_t extra_branches(const Path&) const { return 0; }
  std::uint32_t extra_exits(const Path&) const { return 0; }
  bool loc_node(const Path&, LineState&) const { return false; }

  // An operator when the kind is in `operators` (also when it is in
  // `operands` too), else an operand when in `operands`, else neither.
  HalClass hal_classify(const Path& path) const {
    const TSSymbol kind = path.symbol();
    if (roles.operators.contains(kind)) return HalClass::Operator;
    if (roles.operands.contains(kind)) return HalClass::Operand;
    return HalClass::Neither;
  }
};

// A dialect whose units carry their name in the grammar's `name` field and
// their parameters in its `parameters` field: the `fn_name` and `args` hooks
// over those two fields. `dialect_over` (builder.hpp) sets their ids.
struct FieldNamedDialect : Dialect {
  TSFieldId name_field = 0;
  TSFieldId parameters_field = 0;

  std::optional<TSNode> fn_name(const Path& path) const { return field_child(path.node(), name_field); }
  std::uint32_t args(const Path& path) const { return count_params(path, parameters_field, roles.non_arg_kinds); }
};

template <class D>
concept MeasuringDialect = std::derived_from<D, Dialect> &&
    requires(const D& d, const Path& path, LineState& lines, CogNesting in, CogTally& tally, TSSymbol kind) {
      { d.is_unit(kind) } -> std::same_as<bool>;
      { d.fn_kind(path) } -> std::convertible_to<std::string_view>;
      { d.fn_name(path) } -> std::same_as<std::optional<TSNode>>;
      { d.fn_or_closure(path) } -> std::same_as<FnClass>;
      { d.args(path) } -> std::same_as<std::uint32_t>;
      { d.carry(path) } -> std::same_as<std::uint32_t>;
      { d.extra_branches(path) } -> std::same_as<std::uint32_t>;
      { d.extra_exits(path) } -> std::same_as<std::uint32_t>;
      { d.loc_node(path, lines) } -> std::same_as<bool>;
      { d.hal_classify(path) } -> std::same_as<HalClass>;
      { d.cog_step(path, in, tally) } -> std::same_as<CogNesting>;
      { D::kFileSpaces } -> std::convertible_to<std::uint32_t>;
    };

}  // namespace plugins::engine
