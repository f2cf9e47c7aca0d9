// Decoding the node-kind tables and resolving them against real grammars.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/toml/document.hpp"
#include "plugins/config/layers.hpp"
#include "plugins/config/roles.hpp"
#include "plugins/grammars/grammars.hpp"

namespace plugins::config {
namespace {

// This parses a role table; a parse failure is reported and gives an empty table.
toml::table parse_roles(std::string_view text) {
  auto table = tomlio::parse(text);
  EXPECT_TRUE(table) << table.error().message();
  return table ? std::move(table).value() : toml::table{};
}

// The ids the grammar gives `name` with the wanted namedness, ascending.
std::vector<TSSymbol> ids_of(const TSLanguage* grammar, std::string_view name, bool named) {
  std::vector<TSSymbol> ids;
  // Every symbol id is scanned, because a grammar may give one name to several ids. "Named" here
  // means the regular symbol type only, so anonymous, hidden and supertype symbols count as not
  // named.
  for (std::uint32_t id = 0; id < ts_language_symbol_count(grammar); ++id) {
    const auto symbol = static_cast<TSSymbol>(id);
    const char* found = ts_language_symbol_name(grammar, symbol);
    if (found && name == found &&
        (ts_language_symbol_type(grammar, symbol) == TSSymbolTypeRegular) == named) {
      ids.push_back(symbol);
    }
  }
  return ids;
}

// This decodes the shipped chain's role tables. A failure is reported and gives a default RoleCfg,
// so later checks fail on content instead of stopping.
RoleCfg shipped(Chain chain) {
  auto cfg = RoleCfg::from_toml(builtin(chain));
  EXPECT_TRUE(cfg) << cfg.error().message();
  return cfg ? std::move(cfg).value() : RoleCfg{};
}

// These are the three tables a role config requires; cases that test a deeper key append them.
constexpr std::string_view kTables = "[roles]\n[halstead]\n[loc]\n";

// A one-entry without `named` defaults to named, as `binary_expression` shows. Unknown keys such
// as `misspelt_kinds` and `extra` are passed over, and a set that is not given decodes as empty.
TEST(RoleCfg, DecodesNameSetsAndOneEntries) {
  auto cfg = RoleCfg::from_toml(parse_roles(R"(
[roles]
branch_kinds.named = ["if_statement"]
branch_kinds.anon = ["&&"]
misspelt_kinds.named = ["ignored"]
[roles.one]
amp_amp = { kind = "&&", named = false }
binary_expression = { kind = "binary_expression" }
[roles.group]
binary_expression.named = ["binary_expression"]
[halstead]
operands.named = ["identifier"]
[halstead.special]
s = { kind = "string" }
[loc]
comment_kinds = { named = ["comment"], extra = 1 }
token_kinds.named = ["string", "comment"]
[units]
default = "function"
)"));
  ASSERT_TRUE(cfg) << cfg.error().message();
  EXPECT_EQ(cfg->roles.branch_kinds, (NameSet{{"if_statement"}, {"&&"}}));
  EXPECT_EQ(cfg->roles.one.at("amp_amp"), (OneEntry{"&&", false}));
  EXPECT_EQ(cfg->roles.one.at("binary_expression"), (OneEntry{"binary_expression", true}));
  EXPECT_EQ(cfg->roles.group.at("binary_expression").named, std::vector<std::string>{"binary_expression"});
  EXPECT_EQ(cfg->halstead.special.at("s").named, true);
  EXPECT_EQ(cfg->loc.comment_kinds.named, std::vector<std::string>{"comment"});
  EXPECT_EQ(cfg->loc.token_kinds.named, (std::vector<std::string>{"string", "comment"}));
  EXPECT_TRUE(cfg->roles.space_kinds.named.empty());
}

// Each of roles, halstead and loc is required. A wrongly shaped value names the expected struct,
// sequence or map and the key path under it.
TEST(RoleCfg, FailuresNameTheKey) {
  struct Case {
    std::string text;
    std::string_view message;
  };
  const std::vector<Case> cases{
      {"[roles]\n[loc]\n", "missing field `halstead`"},
      {"[halstead]\n[loc]\n", "missing field `roles`"},
      {"[roles]\n[halstead]\n", "missing field `loc`"},
      {std::string(kTables) + "[roles.one]\nx = { named = false }", "missing field `kind`\nin `roles.one.x`"},
      {"roles = 1\n[halstead]\n[loc]\n", "expected struct RolesCfg\nin `roles`"},
      {"[roles]\nbranch_kinds = [\"if\"]\n[halstead]\n[loc]\n",
       "expected struct NameSet\nin `roles.branch_kinds`"},
      {"[roles]\nbranch_kinds.named = \"if\"\n[halstead]\n[loc]\n",
       "expected a sequence\nin `roles.branch_kinds.named`"},
      {"[roles]\n[halstead]\nspecial = [1]\n[loc]\n", "expected a map\nin `halstead.special`"},
  };
  for (const Case& c : cases) {
    auto cfg = RoleCfg::from_toml(parse_roles(c.text));
    ASSERT_FALSE(cfg) << c.text;
    EXPECT_NE(cfg.error().message().find(c.message), std::string::npos) << cfg.error().message();
  }
}

// Resolving an empty set against a null grammar gives an empty set. A default RoleCfg resolved
// against Go gives empty sets, unresolved specials and empty groups.
TEST(Resolve, EmptyNameSetsAreEmptyForAnyGrammar) {
  EXPECT_TRUE(resolve_names(nullptr, NameSet{}).empty());
  const Roles roles = Roles::resolve(grammars::by_name("go"), RoleCfg{});
  EXPECT_TRUE(roles.branch_kinds.empty());
  EXPECT_TRUE(roles.operators.empty());
  EXPECT_FALSE(roles.special("anything").resolved());
  EXPECT_TRUE(roles.group("anything").empty());
}

// C and C++ declare two named `binary_expression` symbols; the group set holds
// both, a singleton the lower one.
TEST(Resolve, KindsDeclaredTwiceAreSetUnderEveryId) {
  for (auto [chain, name] : {std::pair{Chain::C, "c"}, std::pair{Chain::Cpp, "cpp"}}) {
    const TSLanguage* grammar = grammars::by_name(name);
    const auto expected = ids_of(grammar, "binary_expression", true);
    ASSERT_EQ(expected.size(), 2u) << name;
    // The shipped C and C++ tables list `binary_expression` in both a group and a one-entry, so
    // the group and the singleton can be compared on the same two ids.
    const Roles roles = Roles::resolve(grammar, shipped(chain));
    EXPECT_EQ(roles.group("binary_expression").ids(), expected) << name;
    EXPECT_EQ(roles.one("binary_expression"), KindId(expected.front())) << name;
  }

  // One `primitive_type` symbol per Rust primitive: all count as operators.
  const TSLanguage* rust = grammars::by_name("rust");
  // More than one id is required here, so the check covers the case of one name mapping to several
  // ids.
  const auto primitives = ids_of(rust, "primitive_type", true);
  ASSERT_GT(primitives.size(), 1u);
  const Roles roles = Roles::resolve(rust, shipped(Chain::Rust));
  for (TSSymbol id : primitives) EXPECT_TRUE(roles.operators.contains(id)) << id;
}

TEST(Resolve, NamesListedNamedAndAnonymousMatchBoth) {
  const TSLanguage* grammar = grammars::by_name("typescript");
  const Roles roles = Roles::resolve(grammar, shipped(Chain::ECMAScript));
  // These four names appear under both `named` and `anon` in the ECMAScript operands, so every id
  // of either namedness must be an operand.
  for (std::string_view name : {"set", "get", "typeof", "instanceof"}) {
    for (bool named : {true, false}) {
      for (TSSymbol id : ids_of(grammar, name, named)) EXPECT_TRUE(roles.operands.contains(id)) << name;
    }
  }
  // Other operands are named only: TypeScript's anonymous `number` keyword is none.
  const auto anon_number = ids_of(grammar, "number", false);
  ASSERT_FALSE(anon_number.empty());
  for (TSSymbol id : anon_number) EXPECT_FALSE(roles.operands.contains(id));
  for (TSSymbol id : ids_of(grammar, "number", true)) EXPECT_TRUE(roles.operands.contains(id));
}

// The ECMAScript tables list `nested_identifier`, which only the TypeScript grammar has. Resolving
// against JavaScript must still succeed and keep the other operands.
TEST(Resolve, ANameTheGrammarLacksAddsNothing) {
  const RoleCfg cfg = shipped(Chain::ECMAScript);
  const TSLanguage* javascript = grammars::by_name("javascript");
  const TSLanguage* typescript = grammars::by_name("typescript");
  EXPECT_TRUE(ids_of(javascript, "nested_identifier", true).empty());
  const auto nested = ids_of(typescript, "nested_identifier", true);
  ASSERT_FALSE(nested.empty());
  EXPECT_TRUE(Roles::resolve(typescript, cfg).operands.contains(nested.front()));
  // The same tables resolve against the grammar that lacks it; its other
  // operands are all there.
  const Roles js = Roles::resolve(javascript, cfg);
  // Each of these names must exist as a named kind in the JavaScript grammar.
  for (std::string_view name : {"identifier", "member_expression", "property_identifier", "string", "this"}) {
    EXPECT_TRUE(js.operands.contains(ids_of(javascript, name, true).front())) << name;
  }
}

// Hidden and supertype symbols are not named: only an `anon` entry matches them.
TEST(Resolve, HiddenAndSupertypeSymbolsCountAsNotNamed) {
  const TSLanguage* grammar = grammars::by_name("javascript");
  std::string hidden;
  TSSymbol hidden_id = 0;
  // The loop stops at the first supertype or auxiliary symbol, once its name is recorded.
  for (std::uint32_t id = 0; id < ts_language_symbol_count(grammar) && hidden.empty(); ++id) {
    const auto symbol = static_cast<TSSymbol>(id);
    const TSSymbolType type = ts_language_symbol_type(grammar, symbol);
    if (type == TSSymbolTypeSupertype || type == TSSymbolTypeAuxiliary) {
      hidden = ts_language_symbol_name(grammar, symbol);
      hidden_id = symbol;
    }
  }
  ASSERT_FALSE(hidden.empty());
  // The same name matches through the anonymous list but not through the named list.
  EXPECT_TRUE(resolve_names(grammar, NameSet{{}, {hidden}}).contains(hidden_id)) << hidden;
  EXPECT_FALSE(resolve_names(grammar, NameSet{{hidden}, {}}).contains(hidden_id)) << hidden;
}

TEST(Resolve, SingletonsByKey) {
  const TSLanguage* grammar = grammars::by_name("c");
  // The key `both` is in both special tables, and it resolves to loc's kind (`while_statement`).
  // So the loc entry wins over the halstead entry for the same key.
  const Roles roles = Roles::resolve(grammar, *RoleCfg::from_toml(parse_roles(R"(
[roles]
[roles.one]
amp_amp = { kind = "&&", named = false }
if_statement = { kind = "no_such_kind" }
[halstead]
[halstead.special]
both = { kind = "if_statement" }
only_halstead = { kind = "comment" }
[loc]
[loc.special]
both = { kind = "while_statement" }
)")));
  EXPECT_EQ(roles.one("amp_amp"), KindId(ids_of(grammar, "&&", false).front()));
  // An entry whose kind the grammar lacks is none; the key is not tried as a kind.
  EXPECT_FALSE(roles.one("if_statement").resolved());
  EXPECT_EQ(roles.one("if_statement").value(), 0xFFFF);
  // Without an entry a named kind serves as its own key; a keyword does not.
  EXPECT_EQ(roles.one("else_clause"), KindId(ids_of(grammar, "else_clause", true).front()));
  EXPECT_FALSE(roles.one("else").resolved());
  EXPECT_FALSE(roles.one("no_such_kind").resolved());

  // `both` resolves through loc's entry, `only_halstead` falls back to halstead's, and a
  // `roles.one` key is never found as a special.
  EXPECT_EQ(roles.special("both"), KindId(ids_of(grammar, "while_statement", true).front()));
  EXPECT_EQ(roles.special("only_halstead"), KindId(ids_of(grammar, "comment", true).front()));
  EXPECT_FALSE(roles.special("amp_amp").resolved());
  EXPECT_EQ(roles.grammar, grammar);
}

// Tree-sitter gives error nodes the id 0xFFFF, the value of an unresolved
// singleton: neither a singleton nor a set ever matches it.
TEST(Resolve, NothingMatchesTheErrorSymbol) {
  constexpr TSSymbol kError = 0xFFFF;
  EXPECT_FALSE(KindId().matches(kError));
  EXPECT_FALSE(KindId(kError).matches(kError));
  EXPECT_TRUE(KindId(7).matches(7));
  EXPECT_FALSE(KindId(7).matches(8));

  // Inserting the error id is ignored, so the set holds only 3.
  KindSet set;
  set.insert(kError);
  set.insert(3);
  EXPECT_FALSE(set.contains(kError));
  EXPECT_EQ(set.ids(), std::vector<TSSymbol>{3});

  // A real tree: an ERROR node, tested against the shipped C tables.
  const TSLanguage* grammar = grammars::by_name("c");
  const Roles roles = Roles::resolve(grammar, shipped(Chain::C));
  TSParser* parser = ts_parser_new();
  ASSERT_TRUE(ts_parser_set_language(parser, grammar));
  // The source is malformed on purpose, so the parse yields at least one ERROR node.
  constexpr std::string_view source = "int f( { return 1 +; }";
  TSTree* tree = ts_parser_parse_string(parser, nullptr, source.data(), static_cast<uint32_t>(source.size()));
  // The walk is a depth-first traversal with an explicit stack that visits every node, anonymous
  // ones included.
  std::vector<TSNode> stack{ts_tree_root_node(tree)};
  int errors = 0;
  while (!stack.empty()) {
    const TSNode node = stack.back();
    stack.pop_back();
    if (ts_node_symbol(node) == kError) {
      ++errors;
      // Every resolved set of the shipped C tables is tested, together with an unresolved
      // singleton.
      for (const KindSet* kinds : {&roles.space_kinds, &roles.branch_kinds, &roles.operators, &roles.operands,
                                   &roles.statement_kinds, &roles.noop_kinds, &roles.comment_kinds,
                                   &roles.token_kinds}) {
        EXPECT_FALSE(kinds->contains(ts_node_symbol(node)));
      }
      EXPECT_FALSE(roles.one("no_such_kind").matches(ts_node_symbol(node)));
    }
    for (uint32_t i = 0; i < ts_node_child_count(node); ++i) stack.push_back(ts_node_child(node, i));
  }
  // At least one error node must be found, or the checks above tested nothing.
  EXPECT_GT(errors, 0);
  ts_tree_delete(tree);
  ts_parser_delete(parser);
}

// The one-pass resolution of a whole table and the set-by-set scan agree.
TEST(Resolve, WholeTablesAgreeWithSetBySetScans) {
  // The ECMAScript tables are resolved against both the javascript and tsx grammars, so one table
  // set is checked against two grammars.
  const std::vector<std::pair<Chain, std::string_view>> cases{
      {Chain::C, "c"},
      {Chain::Cpp, "cpp"},
      {Chain::ECMAScript, "javascript"},
      {Chain::ECMAScript, "tsx"},
      {Chain::CSharp, "c_sharp"},
      {Chain::Go, "go"},
      {Chain::Python, "python"},
      {Chain::Rust, "rust"},
  };
  for (const auto& [chain, name] : cases) {
    SCOPED_TRACE(name);
    const TSLanguage* grammar = grammars::by_name(name);
    const RoleCfg cfg = shipped(chain);
    const Roles roles = Roles::resolve(grammar, cfg);
    const std::vector<std::pair<const KindSet*, const NameSet*>> sets{
        {&roles.space_kinds, &cfg.roles.space_kinds},
        {&roles.closure_space_kinds, &cfg.roles.closure_space_kinds},
        {&roles.branch_kinds, &cfg.roles.branch_kinds},
        {&roles.exit_kinds, &cfg.roles.exit_kinds},
        {&roles.non_arg_kinds, &cfg.roles.non_arg_kinds},
        {&roles.cog_nest, &cfg.roles.cog_nest},
        {&roles.operators, &cfg.halstead.operators},
        {&roles.operands, &cfg.halstead.operands},
        {&roles.noop_kinds, &cfg.loc.noop_kinds},
        {&roles.comment_kinds, &cfg.loc.comment_kinds},
        {&roles.statement_kinds, &cfg.loc.statement_kinds},
        {&roles.token_kinds, &cfg.loc.token_kinds},
    };
    // Each whole-table set must equal a scan of its own name set alone.
    for (const auto& [kinds, names] : sets) EXPECT_EQ(*kinds, resolve_names(grammar, *names));
    for (const auto& [key, names] : cfg.roles.group)
      EXPECT_EQ(roles.group(key), resolve_names(grammar, names)) << key;
    for (const auto& [key, entry] : cfg.roles.one)
      EXPECT_EQ(roles.one(key), resolve_one(grammar, entry)) << key;
    // A loc special shadows a halstead special with the same key, so halstead entries are compared
    // only where loc has none.
    for (const auto& [key, entry] : cfg.halstead.special) {
      if (!cfg.loc.special.count(key)) {
        EXPECT_EQ(roles.special(key), resolve_one(grammar, entry)) << key;
      }
    }
    for (const auto& [key, entry] : cfg.loc.special)
      EXPECT_EQ(roles.special(key), resolve_one(grammar, entry)) << key;
  }
}

}  // namespace
}  // namespace plugins::config
