// Loading the embedded layers: every chain parses and decodes, chains merge
// in order over the common base, and the built-in tables are handed out as
// independent copies.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "plugin-api/texts.hpp"
#include "platform/toml/document.hpp"
#include "plugins/config/check.hpp"
#include "plugins/config/layers.hpp"
#include "plugins/config/parse.hpp"
#include "plugins/config/role_cfg.hpp"

namespace plugins::config {
namespace {

// This collects the string array at `key`. A non-string element becomes a marker text, so it shows
// up in the comparison instead of being dropped. An absent or non-array key gives an empty list,
// which is how a chain with no extensions compares equal to `{}`.
std::vector<std::string> strings(const toml::table& table, std::string_view key) {
  std::vector<std::string> out;
  if (const auto* array = table.get_as<toml::array>(key)) {
    for (const auto& element : *array) out.push_back(element.value_or(std::string("<not a string>")));
  }
  return out;
}

// This reads the string at a dotted path, giving "<absent>" when the path is missing or not a
// string. Tests can therefore compare absence as plain text.
std::string text(const toml::table& table, std::string_view path) {
  return table.at_path(path).value_or(std::string("<absent>"));
}

TEST(Layers, EveryEmbeddedLayerParses) {
  // The set keeps distinct paths, so a layer shared by several chains counts once. The base is
  // inserted here so it is counted whether or not a chain lists it.
  std::set<std::string_view> paths{kDefaultsPath};
  for (Chain chain : all_chains()) {
    for (std::string_view path : layer_paths(chain)) paths.insert(path);
  }
  EXPECT_EQ(paths.size(), 12u);  // the base and eleven layers
  for (std::string_view path : paths) {
    auto parsed = tomlio::parse(api::embedded_text(path));
    EXPECT_TRUE(parsed) << path << ": " << parsed.error().message();
  }
}

// Every shipped chain must pass the language-table check, and every chain with node-kind tables
// must also decode its role tables. The failure output gives the chain's layer count to help tell
// the chains apart.
TEST(Layers, EveryChainDecodes) {
  for (Chain chain : all_chains()) {
    const toml::table& table = builtin(chain);
    auto checked = check_language_table(table);
    EXPECT_TRUE(checked) << layer_paths(chain).size() << " layers: " << checked.error().message();
    // Markdown and the bare base have no node-kind tables; every other chain has.
    if (chain == Chain::Base || chain == Chain::Markdown) continue;
    auto roles = RoleCfg::from_toml(table);
    EXPECT_TRUE(roles) << roles.error().message();
  }
  // The base layer's default namedness for one-entries reads as true.
  EXPECT_TRUE(default_one_named());
}

TEST(Layers, EmptyChainIsTheBaseLayer) {
  auto base = tomlio::parse(api::embedded_text(kDefaultsPath));
  ASSERT_TRUE(base);
  // Loading no layers gives exactly the parsed base, and the built-in Base chain equals it too.
  EXPECT_EQ(load_chain({}), *base);
  EXPECT_EQ(builtin(Chain::Base), *base);
}

// C's layer supplies the branch kinds and a default unit but no method unit. C++ keeps C's
// anonymous branch kinds, has eight named ones, and adds a method unit.
TEST(Layers, LanguageChainsMergeInOrder) {
  const toml::table& c = builtin(Chain::C);
  EXPECT_EQ(strings(*c.at_path("roles.branch_kinds").as_table(), "anon"),
            (std::vector<std::string>{"&&", "||"}));
  EXPECT_EQ(strings(*c.at_path("roles.branch_kinds").as_table(), "named").front(), "if_statement");
  EXPECT_EQ(text(c, "units.default"), "function");
  EXPECT_FALSE(c.at_path("units.method"));

  const toml::table& cpp = builtin(Chain::Cpp);
  EXPECT_EQ(strings(*cpp.at_path("roles.branch_kinds").as_table(), "anon"),
            (std::vector<std::string>{"&&", "||"}));
  EXPECT_EQ(strings(*cpp.at_path("roles.branch_kinds").as_table(), "named").size(), 8u);
  EXPECT_EQ(text(cpp, "units.default"), "function");
  EXPECT_EQ(text(cpp, "units.method"), "method");

  // The ECMAScript tables reach both languages; their own layer adds the rest.
  for (Chain chain : {Chain::JavaScript, Chain::TypeScript}) {
    const toml::table& table = builtin(chain);
    EXPECT_EQ(text(table, "index_file"), "index");
    EXPECT_TRUE(table.at_path("roles.one").is_table());
    EXPECT_EQ(text(table, "node_kinds.arrow.label"), "Arrow fn");
    EXPECT_EQ(text(table, "node_kinds.function.label"), "Function");
  }
  // Only TypeScript's own layer adds `resolution_order`. The shared ECMAScript layer sets no
  // extensions, so each language's layer supplies its own.
  EXPECT_EQ(strings(builtin(Chain::TypeScript), "resolution_order").size(), 6u);
  EXPECT_FALSE(builtin(Chain::JavaScript).contains("resolution_order"));
  EXPECT_FALSE(builtin(Chain::ECMAScript).contains("extensions"));
}

// The per-language settings, as merged from the chains.
TEST(Layers, SettingsPerLanguage) {
  using V = std::vector<std::string>;
  // The two doc fields are compared through `text`, so "<absent>" means the chain does not set
  // that key.
  struct Case {
    std::string_view plugin;
    V extensions, detect_markers, skip_dirs, aliases;
    std::string doc_lang, doc_overrides;
  };
  const V c_skip{"build", "cmake-build-debug", "node_modules"};
  const V es_skip{"node_modules", "dist", "target", "build", "out", ".venv", "__pycache__"};
  const std::vector<Case> cases{
      {"c", {"c", "h"}, {}, c_skip, {}, "c", "<absent>"},
      {"cpp", {"cpp", "cc", "cxx", "hpp", "hh", "hxx", "ipp"}, {}, c_skip, {"c++", "cxx"}, "cpp", "<absent>"},
      {"js", {"js", "jsx", "mjs", "cjs"}, {"package.json"}, es_skip, {"javascript"}, "ts", "*"},
      {"ts", {"ts", "tsx", "mts", "cts"}, {"tsconfig.json"}, es_skip, {"typescript"}, "ts", "*"},
      {"csharp", {"cs"}, {}, {"bin", "obj", "node_modules"}, {"cs", "c#"}, "csharp", "<absent>"},
      {"python",
       {"py"},
       {"pyproject.toml", "setup.py", "setup.cfg"},
       {"venv", "__pycache__", "node_modules"},
       {"py"},
       "python",
       "*"},
      {"go", {"go"}, {"go.mod"}, {"vendor", "testdata", "node_modules"}, {"golang"}, "go", "<absent>"},
      {"md", {"md", "markdown"}, {}, {"node_modules", "target", "vendor"}, {"markdown"}, "md", "<absent>"},
      {"rust", {}, {"Cargo.toml"}, {}, {"rs"}, "rust", "*"},
  };
  // Aliases are gathered across all plugins. An insert that reports a duplicate fails the test, so
  // no alias may name two plugins.
  std::set<std::string> aliases;
  for (const Case& expected : cases) {
    SCOPED_TRACE(expected.plugin);
    const auto chain = chain_of_plugin(expected.plugin);
    ASSERT_TRUE(chain);
    const toml::table& table = builtin(*chain);
    EXPECT_EQ(strings(table, "extensions"), expected.extensions);
    EXPECT_EQ(strings(table, "detect_markers"), expected.detect_markers);
    EXPECT_EQ(strings(table, "skip_dirs"), expected.skip_dirs);
    EXPECT_EQ(strings(table, "aliases"), expected.aliases);
    EXPECT_EQ(text(table, "doc_lang"), expected.doc_lang);
    EXPECT_EQ(text(table, "doc_overrides"), expected.doc_overrides);
    for (const auto& alias : expected.aliases) EXPECT_TRUE(aliases.insert(alias).second) << alias;
  }
  // "javascript" is an alias of the js plugin, not a plugin name, so it maps to no chain.
  EXPECT_FALSE(chain_of_plugin("javascript"));
}

// `builtin_copy` hands out a separate table. Editing a top-level key and a nested table in one
// copy leaves the other copy and the shared built-in unchanged, while `builtin` returns the same
// object on every call.
TEST(Layers, BuiltinCopiesAreIndependent) {
  toml::table first = builtin_copy(Chain::Go);
  const toml::table second = builtin_copy(Chain::Go);
  EXPECT_EQ(first, second);
  first.insert_or_assign("doc_lang", "changed");
  first.at_path("units").as_table()->insert_or_assign("method", "changed");
  EXPECT_EQ(second, builtin(Chain::Go));
  EXPECT_EQ(text(builtin(Chain::Go), "doc_lang"), "go");
  EXPECT_EQ(text(builtin(Chain::Go), "units.method"), "method");
  EXPECT_EQ(&builtin(Chain::Go), &builtin(Chain::Go));
}

// The test layer is merged over the C-family layer alone. Every key it sets already exists there,
// so the merge rule can be seen key by key.
TEST(LoadChain, UpperLayersWinKeyByKey) {
  constexpr std::string_view layer = R"(
skip_dirs = ["only"]
[edge_kinds.uses]
description = "changed"
[defaults]
one_named = false
[[principles]]
id = "SRP"
title = "replaced"
sort_metric = "sloc"
prompt = "p"
[[principles]]
id = "NEW"
title = "added"
sort_metric = "sloc"
prompt = "p"
)";
  const std::vector<std::string_view> texts{api::embedded_text("plugins/languages/cfamily/config.toml"),
                                            layer};
  const toml::table merged = load_chain(texts);

  // A table merges key by key; an array replaces the one below whole.
  EXPECT_EQ(text(merged, "edge_kinds.uses.description"), "changed");
  EXPECT_EQ(text(merged, "edge_kinds.uses.label"), "uses");
  EXPECT_EQ(merged.at_path("edge_kinds.uses.flow").value_or(false), true);
  EXPECT_EQ(strings(merged, "skip_dirs"), std::vector<std::string>{"only"});

  // Principles merge by id: SRP replaced in place, NEW appended after the 13.
  const auto* principles = merged.get_as<toml::array>("principles");
  ASSERT_NE(principles, nullptr);
  ASSERT_EQ(principles->size(), 14u);
  EXPECT_EQ(text(*principles->at(2).as_table(), "title"), "replaced");
  EXPECT_EQ(text(*principles->at(13).as_table(), "id"), "NEW");

  // Only the base layer sets the default namedness of one-entries.
  EXPECT_EQ(merged.at_path("defaults.one_named").value_or(true), false);
  EXPECT_TRUE(default_one_named());
}

// A layer that fails to parse aborts the program with a message containing "config layer parses";
// it does not return an error.
TEST(LoadChainDeathTest, ALayerThatDoesNotParseStopsTheProgram) {
  const std::vector<std::string_view> texts{"[roles\n"};
  EXPECT_DEATH(load_chain(texts), "config layer parses");
}

}  // namespace
}  // namespace plugins::config
