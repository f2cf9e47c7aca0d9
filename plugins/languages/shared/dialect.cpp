/*
 * Holds the cognitive step shared by the else-by-field dialects and the reading of their shared
 * configuration. `read_else_by_field` must run before `set_kinds`, because `set_kinds` adds the
 * `kw_else` and `binary_expression` ids it stored to `cognitive_kinds`. `cog_step` tests
 * `cognitive_kinds` first, then dispatches by kind in a fixed order.
 */
#include "plugins/languages/shared/dialect.hpp"

#include "plugins/engine/cognitive.hpp"

namespace plugins::shared {

engine::CogNesting ElseByFieldDialect::cog_step(const engine::Path& path, engine::CogNesting in,
                                                engine::CogTally& tally) const {
  const TSSymbol kind = path.symbol();
  // Most nodes are in no set, so this one lookup passes them through with their nesting unchanged.
  if (!cognitive_kinds.contains(kind)) return in;
  if (nesting_kinds.contains(kind)) return tally.nest(in);
  // This test comes after `nesting_kinds`, so a kind found in both sets is treated as nesting.
  if (kw_else.matches(kind)) {
    engine::else_via_alternative(path, tally, alternative_field.id, if_statement);
    return in;
  }
  if (run_ends.contains(kind)) {
    tally.reset_run();
    return in;
  }
  if (binary_expression.matches(kind)) {
    engine::boolean_scan(path, tally, [&](TSSymbol op) { return amp_amp.matches(op) || pipe_pipe.matches(op); });
    return in;
  }
  if (closure_kinds.contains(kind)) return engine::lambda_step(in);
  return in;
}

void read_else_by_field(ElseByFieldDialect& d, const toml::table& table, std::string_view method_stop,
                        std::string_view default_stop) {
  d.unit_kinds = engine::read_unit_kinds(table, method_stop, default_stop);
  d.alternative_field = engine::read_field(d.language, table, "alternative", "[fields].alternative");

  const config::Roles& r = d.roles;
  d.if_statement = r.one("if_statement");
  d.binary_expression = r.one("binary_expression");
  d.kw_else = r.one("kw_else");
  d.amp_amp = r.one("amp_amp");
  d.pipe_pipe = r.one("pipe_pipe");
}

void set_kinds(ElseByFieldDialect& d, const ElseByFieldKinds& kinds) {
  const auto fill = [](config::KindSet& set, const std::vector<config::KindId>& ids) {
    for (const config::KindId id : ids) {
      // Kind ids the grammar lacks are unresolved and skipped, so a set can hold fewer kinds than
      // its list.
      if (id.resolved()) set.insert(id.value());
    }
  };
  fill(d.function_kinds, kinds.functions);
  fill(d.closure_kinds, kinds.closures);
  fill(d.nesting_kinds, kinds.nesting);
  fill(d.run_ends, kinds.run_ends);
  // `function_kinds` is not added here, so `cog_step` passes function nodes through with their
  // nesting unchanged.
  for (const auto* ids : {&kinds.closures, &kinds.nesting, &kinds.run_ends}) fill(d.cognitive_kinds, *ids);
  fill(d.cognitive_kinds, {d.kw_else, d.binary_expression});
}

}  // namespace plugins::shared
