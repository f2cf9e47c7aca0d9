// Every node-kind name of every shipped language layer resolves against the
// grammar(s) it is used with, except the few reviewed below; and every
// singleton the dialects take by key is a real kind of the grammar.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "plugins/config/layers.hpp"
#include "plugins/config/roles.hpp"
#include "plugins/grammars/grammars.hpp"

namespace plugins::config {
namespace {

struct Language {
  Chain chain;
  std::vector<std::string_view> grammars;
  // The keys each dialect takes with `Roles::one` and `Roles::special`.
  std::vector<std::string_view> one_keys;
  std::vector<std::string_view> special_keys;
};

const std::vector<Language>& languages() {
  static const std::vector<Language> list{
      {Chain::C,
       {"c"},
       {"function_definition", "function_declarator", "if_statement", "for_statement", "while_statement",
        "do_statement", "switch_statement", "conditional_expression", "else_clause", "parameter_list",
        "parameter_declaration", "variadic_parameter", "amp_amp", "pipe_pipe"},
       {}},
      {Chain::Cpp,
       {"cpp"},
       {"function_definition",
        "function_declarator",
        "lambda_expression",
        "class_specifier",
        "struct_specifier",
        "if_statement",
        "for_statement",
        "for_range_loop",
        "while_statement",
        "do_statement",
        "switch_statement",
        "conditional_expression",
        "catch_clause",
        "else_clause",
        "parameter_list",
        "parameter_declaration",
        "optional_parameter_declaration",
        "variadic_parameter_declaration",
        "amp_amp",
        "pipe_pipe"},
       {}},
      {Chain::ECMAScript,
       {"javascript", "typescript", "tsx"},
       {"function_declaration", "method_definition", "function_expression", "arrow_function",
        "generator_function", "generator_function_declaration"},
       {}},
      {Chain::CSharp,
       {"c_sharp"},
       {"method_declaration", "constructor_declaration", "local_function_statement", "lambda_expression",
        "anonymous_method_expression", "if_statement", "for_statement", "foreach_statement",
        "while_statement", "do_statement", "switch_statement", "conditional_expression", "catch_clause",
        "binary_expression", "kw_else", "amp_amp", "pipe_pipe"},
       {}},
      {Chain::Go,
       {"go"},
       {"function_declaration", "method_declaration", "func_literal", "if_statement", "for_statement",
        "expression_switch_statement", "type_switch_statement", "select_statement", "expression_statement",
        "binary_expression", "kw_else", "amp_amp", "pipe_pipe"},
       {}},
      {Chain::Python,
       {"python"},
       {"function_definition", "class_definition", "lambda", "kw_else", "else_clause", "for_statement",
        "while_statement", "if_statement", "conditional_expression", "elif_clause", "finally_clause",
        "except_clause", "expression_statement", "expression_list", "tuple", "not_operator",
        "boolean_operator", "kw_and", "kw_or"},
       {"hal_string", "hal_expression_statement", "loc_string", "loc_expression_statement"}},
      {Chain::Rust,
       {"rust"},
       {"function_item", "closure_expression", "impl_item", "trait_item", "else_clause", "binary_expression",
        "unary_expression", "break_expression", "continue_expression", "label", "if_expression", "amp_amp",
        "pipe_pipe"},
       {"pipe_pipe", "slash", "bang", "binary_expression", "inner_doc_comment_marker", "line_comment",
        "doc_comment"}},
  };
  return list;
}

// (grammar, name, named) of the names that are absent from a grammar by
// design. The ECMAScript tables serve three grammars and keep the kinds of
// other grammar versions; a name listed named only to keep an anonymous
// keyword of the same spelling out of a set has no named symbol.
using Miss = std::tuple<std::string, std::string, bool>;
const std::set<Miss>& reviewed_misses() {
  static const std::set<Miss> misses = [] {
    std::set<Miss> list{
        {"javascript", "nested_identifier", true},  // TypeScript namespaces only
        {"c_sharp", "void", false},                 // part of predefined_type in this grammar
        {"python", "statement", true},              // hidden (_statement) in this grammar
        {"python", "simple_statements", true},      // hidden (_simple_statements) in this grammar
    };
    for (std::string grammar : {"javascript", "typescript", "tsx"}) {
      // `function` is now `function_expression`, which is listed too; `void`
      // is an anonymous keyword only; set, get, typeof and instanceof are
      // anonymous in these versions and listed both ways.
      for (std::string name : {"function", "void", "set", "get", "typeof", "instanceof"}) {
        list.emplace(grammar, name, true);
      }
    }
    return list;
  }();
  return misses;
}

bool resolves(const TSLanguage* grammar, const std::string& name, bool named) {
  return !resolve_names(grammar, named ? NameSet{{name}, {}} : NameSet{{}, {name}}).empty();
}

void collect(const NameSet& set, std::vector<std::pair<std::string, bool>>& out) {
  for (const auto& name : set.named) out.emplace_back(name, true);
  for (const auto& name : set.anon) out.emplace_back(name, false);
}

std::vector<std::pair<std::string, bool>> every_name(const RoleCfg& cfg) {
  std::vector<std::pair<std::string, bool>> names;
  const RolesCfg& r = cfg.roles;
  for (const NameSet* set :
       {&r.space_kinds, &r.closure_space_kinds, &r.branch_kinds, &r.exit_kinds, &r.non_arg_kinds, &r.cog_if,
        &r.cog_nest, &r.cog_else, &r.unary, &r.binary, &r.and_or, &cfg.halstead.operators,
        &cfg.halstead.operands, &cfg.loc.noop_kinds, &cfg.loc.comment_kinds, &cfg.loc.statement_kinds,
        &cfg.loc.token_kinds}) {
    collect(*set, names);
  }
  for (const auto& [key, set] : r.group) collect(set, names);
  for (const OneEntries* entries : {&r.one, &cfg.halstead.special, &cfg.loc.special}) {
    for (const auto& [key, entry] : *entries) names.emplace_back(entry.kind, entry.named);
  }
  return names;
}

TEST(ShippedKinds, EveryNameResolvesUnlessReviewed) {
  std::set<Miss> seen;
  for (const Language& language : languages()) {
    auto cfg = RoleCfg::from_toml(builtin(language.chain));
    ASSERT_TRUE(cfg) << cfg.error().message();
    const auto names = every_name(*cfg);
    for (std::string_view grammar_name : language.grammars) {
      const TSLanguage* grammar = grammars::by_name(grammar_name);
      ASSERT_NE(grammar, nullptr) << grammar_name;
      for (const auto& [name, named] : names) {
        if (resolves(grammar, name, named)) continue;
        const Miss miss{std::string(grammar_name), name, named};
        seen.insert(miss);
        EXPECT_TRUE(reviewed_misses().count(miss))
            << grammar_name << " lacks " << (named ? "named" : "anonymous") << " kind \"" << name << "\"";
      }
    }
  }
  // A reviewed miss that no longer misses is stale: take it off the list.
  for (const Miss& miss : reviewed_misses()) {
    EXPECT_TRUE(seen.count(miss)) << std::get<0>(miss) << " now has \"" << std::get<1>(miss) << "\"";
  }
}

TEST(ShippedKinds, EveryDialectSingletonIsARealKind) {
  for (const Language& language : languages()) {
    auto cfg = RoleCfg::from_toml(builtin(language.chain));
    ASSERT_TRUE(cfg) << cfg.error().message();
    for (std::string_view grammar_name : language.grammars) {
      const Roles roles = Roles::resolve(grammars::by_name(grammar_name), *cfg);
      for (std::string_view key : language.one_keys) {
        EXPECT_TRUE(roles.one(key).resolved()) << grammar_name << ": one " << key;
      }
      for (std::string_view key : language.special_keys) {
        EXPECT_TRUE(roles.special(key).resolved()) << grammar_name << ": special " << key;
      }
    }
  }
}

}  // namespace
}  // namespace plugins::config
