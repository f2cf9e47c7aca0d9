// The keys each real language plugin says a project can change
// (`project_keys`) are exactly those of its built-in table whose change,
// made in the table its operations are handed, changes what they return:
// each key of every built-in table is changed in turn, and every operation
// is run on a small tree that holds something of each language.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "cli/config/export.hpp"
#include "graph/builtin/specs.hpp"
#include "plugin-api/plugin.hpp"
#include "plugins/languages/c/plugin.hpp"
#include "plugins/languages/cpp/plugin.hpp"
#include "plugins/languages/csharp/plugin.hpp"
#include "plugins/languages/go/plugin.hpp"
#include "plugins/languages/javascript/plugin.hpp"
#include "plugins/languages/md/plugin.hpp"
#include "plugins/languages/python/plugin.hpp"
#include "plugins/languages/rust/plugin.hpp"
#include "plugins/languages/shared/tests/temp_tree.hpp"
#include "plugins/languages/typescript/plugin.hpp"

namespace cli::config {
namespace {

// What the operations return for one table.
struct Returned {
  bool detected = false;
  std::vector<api::LevelView> levels;
  std::optional<api::FileGraph> graph;
  std::optional<api::Measurements> measured;
  std::optional<std::vector<api::FunctionMeasurement>> functions;
  std::vector<api::Principle> principles;
  api::AttributeSpecs specs;

  friend bool operator==(const Returned&, const Returned&) = default;
};

template <class T>
std::optional<T> value_of(error::Result<T> result) {
  if (!result.ok()) return std::nullopt;
  return std::move(result).value();
}

Returned run_operations(const api::LanguagePlugin& plugin, const toml::table& lang, const std::filesystem::path& root) {
  const api::WalkOptions walk;
  Returned out;
  out.detected = plugin.detect(lang, root, walk);
  out.levels = plugin.levels(lang);
  // The Rust structure runs cargo, and takes no table.
  if (plugin.name() != "rust") out.graph = value_of(plugin.structure(lang, root, walk));
  const std::vector<api::Node> nodes = out.graph ? out.graph->nodes : std::vector<api::Node>{};
  out.measured = value_of(plugin.metrics(lang, nodes));
  out.functions = value_of(plugin.functions(lang, nodes));
  out.principles = plugin.principles(lang, walk);
  out.specs = plugin.apply_spec_overrides(lang, graph::builtin::builtin_node_attributes().first);
  return out;
}

// `value` changed: a text lengthened, a list emptied (or given an item), a
// switch turned, a number raised, a table's values changed but for the
// names of a type or a direction, which a table must give right.
void changed(toml::node& value) {
  if (auto* text = value.as_string()) {
    text->get() += "~";
  } else if (auto* list = value.as_array()) {
    if (list->empty()) {
      list->push_back("~");
    } else {
      list->clear();
    }
  } else if (auto* flag = value.as_boolean()) {
    flag->get() = !flag->get();
  } else if (auto* number = value.as_integer()) {
    number->get() += 1;
  } else if (auto* real = value.as_floating_point()) {
    real->get() += 1;
  } else if (auto* table = value.as_table()) {
    for (auto&& [key, item] : *table) {
      if (key.str() != "value_type" && key.str() != "direction") changed(item);
    }
  }
}

TEST(ProjectKeys, EachListedKeyAndNoOtherChangesWhatTheOperationsReturn) {
  const shared_test::TempTree tree;
  for (const char* marker : {"package.json", "tsconfig.json", "pyproject.toml", "Cargo.toml"}) tree.file(marker, "");
  tree.file("go.mod", "module example.com/m\n");
  tree.file("a.c", "#include \"b.h\"\n#include <stdio.h>\n#include <lib.h>\nint f(int x) { return x ? 1 : 0; }\n");
  tree.file("b.h", "int f(int x);\n");
  tree.file("include/lib.h", "int lib(void);\n");
  tree.file("build/skipped.c", "int s(void) { return 0; }\n");
  tree.file("tests/t.c", "int t(void) { return 0; }\n");
  tree.file("a_test.c", "int u(void) { return 0; }\n");
  tree.file("a.cpp", "#include <vector>\n#include <lib.hpp>\nint g() { return 1; }\n");
  tree.file("include/lib.hpp", "int lib();\n");
  tree.file("build/skipped.cpp", "int s() { return 0; }\n");
  tree.file("tests/t.cpp", "int t() { return 0; }\n");
  tree.file("a_test.cpp", "int u() { return 0; }\n");
  tree.file("src/a.ts", "import { b } from \"./b\";\nexport const a = () => b;\n");
  tree.file("src/b.ts", "export const b = 1;\n");
  tree.file("src/c.js", "import d from \"./d\";\nexport function c() { return d; }\n");
  tree.file("src/d.js", "export default 1;\n");
  tree.file("a.py", "import b\ndef f():\n    return b\n");
  tree.file("b.py", "X = 1\n");
  tree.file("a.go", "package m\n\nimport \"fmt\"\n\nfunc F() { fmt.Println() }\n");
  tree.file("A.cs", "namespace App { class A { int F() { return 1; } } }\n");
  tree.file("README.md", "# Read me\n\n[a](docs/b.md)\n");
  tree.file("docs/b.md", "# B\n");

  const api::LanguagePlugin* plugins[] = {&plugins::c::plugin(),      &plugins::cpp::plugin(),
                                          &plugins::csharp::plugin(), &plugins::go::plugin(),
                                          &plugins::javascript::plugin(), &plugins::typescript::plugin(),
                                          &plugins::python::plugin(), &plugins::rust::plugin(),
                                          &plugins::md::plugin()};
  // The settings sections reach the core, never a plugin's table.
  const std::set<std::string> sections = {"ignore", "rules", "metrics", "levels", "report", "principles"};
  for (const api::LanguagePlugin* plugin : plugins) {
    const std::vector<std::string> listed = plugin->project_keys();
    toml::table builtin = plugin->config();
    // The documents of every principle in the language's own folder, as a
    // project may ask, so that the folder's name counts.
    if (!builtin.contains("doc_overrides")) builtin.insert("doc_overrides", "*");
    const Returned as_built = run_operations(*plugin, builtin, tree.root());
    EXPECT_TRUE(as_built.detected) << plugin->name();
    for (auto&& [key, value] : plugin->config()) {
      const std::string name(key.str());
      if (sections.contains(name)) continue;
      toml::table table = builtin;
      changed(*table.get(name));
      const bool changes = run_operations(*plugin, table, tree.root()) != as_built;
      const bool is_listed = std::find(listed.begin(), listed.end(), name) != listed.end();
      EXPECT_EQ(changes, is_listed) << plugin->name() << " " << name;
    }
  }
}

// The full-configuration dump's header names, per language, the keys a
// project overrides: those of `project_keys`.
TEST(ProjectKeys, TheDumpNamesTheKeysEachLanguageReads) {
  const auto text = full_config_text(toml::table{}, std::nullopt);
  ASSERT_TRUE(text.ok());
  const std::string& header = *text;
  const std::size_t start = header.find("it is ignored:\n");
  const std::size_t end = header.find("#                         (`extensions`");
  ASSERT_NE(start, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  const std::vector<std::string> all = {"c", "cpp", "csharp", "go", "js", "md", "python", "rust", "ts"};
  std::map<std::string, std::set<std::string>> noted;
  std::vector<std::string> langs;
  std::size_t at = header.find('\n', start) + 1;
  while (at < end) {
    const std::string line = header.substr(at, header.find('\n', at) - at);
    at += line.size() + 1;
    constexpr std::size_t kLangsColumn = 28, kKeysColumn = 47;
    ASSERT_GT(line.size(), kKeysColumn) << line;
    std::string who = line.substr(kLangsColumn, kKeysColumn - kLangsColumn);
    who.erase(who.find_last_not_of(' ') + 1);
    if (who == "every language") {
      langs = all;
    } else if (who == "all but md") {
      langs = all;
      std::erase(langs, "md");
    } else if (!who.empty()) {
      langs.clear();
      for (std::size_t from = 0; from < who.size();) {
        const std::size_t comma = std::min(who.find(", ", from), who.size());
        langs.push_back(who.substr(from, comma - from));
        from = comma + 2;
      }
    }
    // The keys, up to a remark in brackets.
    std::string keys = line.substr(kKeysColumn, line.find(" (", kKeysColumn) - kKeysColumn);
    if (keys.starts_with("outnumber") || keys.starts_with("a list") || keys.starts_with("other")) continue;
    for (std::size_t from = 0; from < keys.size();) {
      const std::size_t comma = std::min(keys.find(',', from), keys.size());
      std::string key = keys.substr(from, comma - from);
      key.erase(0, key.find_first_not_of(' '));
      if (!key.empty()) {
        for (const std::string& lang : langs) noted[lang].insert(key);
      }
      from = comma + 1;
    }
  }
  const api::LanguagePlugin* plugins[] = {&plugins::c::plugin(),      &plugins::cpp::plugin(),
                                          &plugins::csharp::plugin(), &plugins::go::plugin(),
                                          &plugins::javascript::plugin(), &plugins::typescript::plugin(),
                                          &plugins::python::plugin(), &plugins::rust::plugin(),
                                          &plugins::md::plugin()};
  for (const api::LanguagePlugin* plugin : plugins) {
    const std::vector<std::string> keys = plugin->project_keys();
    EXPECT_EQ(noted[std::string(plugin->name())], std::set<std::string>(keys.begin(), keys.end())) << plugin->name();
  }
}

}  // namespace
}  // namespace cli::config
