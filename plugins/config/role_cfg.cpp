/*
 * Tells the tomlio decoder how each struct of role_cfg.hpp maps to TOML keys, with one toml_record
 * overload per struct that its Tag parameter selects, so that RoleCfg::from_toml can decode a
 * language's three tables in one call. Each record is built once, in a function-local static, on
 * the first call of its overload. Every record skips keys it does not know instead of failing.
 * RoleCfg's record is the top one, and the others describe the values nested under its keys.
 */
#include "plugins/config/role_cfg.hpp"

#include "platform/toml/decode.hpp"
#include "plugins/config/parse.hpp"

namespace plugins::config {

// Both lists are optional, so a role that gives only `named` keeps an empty `anon` list.
static const tomlio::Record<NameSet>& toml_record(tomlio::Tag<NameSet>) {
  static const auto record = tomlio::Record<NameSet>("NameSet", tomlio::UnknownKeys::Skip)
                                 .field("named", &NameSet::named)
                                 .field("anon", &NameSet::anon);
  return record;
}

// `kind` must be given. An omitted `named` is filled by calling default_one_named() during the
// decode, so the common base's default decides it, not the struct's initializer.
static const tomlio::Record<OneEntry>& toml_record(tomlio::Tag<OneEntry>) {
  static const auto record = tomlio::Record<OneEntry>("OneEntry", tomlio::UnknownKeys::Skip)
                                 .required("kind", &OneEntry::kind)
                                 .defaulted("named", &OneEntry::named, [] { return default_one_named(); });
  return record;
}

static const tomlio::Record<RolesCfg>& toml_record(tomlio::Tag<RolesCfg>) {
  using R = RolesCfg;
  // Every role may be absent, the `one` and `group` maps included, and then decodes to an empty
  // set or map.
  static const auto record = tomlio::Record<R>("RolesCfg", tomlio::UnknownKeys::Skip)
                                 .field("space_kinds", &R::space_kinds)
                                 .field("closure_space_kinds", &R::closure_space_kinds)
                                 .field("branch_kinds", &R::branch_kinds)
                                 .field("exit_kinds", &R::exit_kinds)
                                 .field("non_arg_kinds", &R::non_arg_kinds)
                                 .field("cog_if", &R::cog_if)
                                 .field("cog_nest", &R::cog_nest)
                                 .field("cog_else", &R::cog_else)
                                 .field("unary", &R::unary)
                                 .field("binary", &R::binary)
                                 .field("and_or", &R::and_or)
                                 .field("one", &R::one)
                                 .field("group", &R::group);
  return record;
}

static const tomlio::Record<HalsteadCfg>& toml_record(tomlio::Tag<HalsteadCfg>) {
  using R = HalsteadCfg;
  static const auto record = tomlio::Record<R>("HalsteadCfg", tomlio::UnknownKeys::Skip)
                                 .field("operators", &R::operators)
                                 .field("operands", &R::operands)
                                 .field("special", &R::special);
  return record;
}

static const tomlio::Record<LocCfg>& toml_record(tomlio::Tag<LocCfg>) {
  using R = LocCfg;
  static const auto record = tomlio::Record<R>("LocCfg", tomlio::UnknownKeys::Skip)
                                 .field("noop_kinds", &R::noop_kinds)
                                 .field("comment_kinds", &R::comment_kinds)
                                 .field("statement_kinds", &R::statement_kinds)
                                 .field("token_kinds", &R::token_kinds)
                                 .field("special", &R::special);
  return record;
}

static const tomlio::Record<RoleCfg>& toml_record(tomlio::Tag<RoleCfg>) {
  static const auto record = tomlio::Record<RoleCfg>("RoleCfg", tomlio::UnknownKeys::Skip)
                                 .required("roles", &RoleCfg::roles)
                                 .required("halstead", &RoleCfg::halstead)
                                 .required("loc", &RoleCfg::loc);
  return record;
}

// All the work, including the key path of any failure, is tomlio::decode walking the RoleCfg
// record and the records of its fields.
error::Result<RoleCfg> RoleCfg::from_toml(const toml::table& table) { return tomlio::decode<RoleCfg>(table); }

}  // namespace plugins::config
