#include "plugins/languages/csharp/plugin.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "plugins/languages/csharp/dialect.hpp"
#include "plugins/languages/csharp/graph.hpp"
#include "plugins/languages/csharp/settings.hpp"
#include "plugins/languages/csharp/test_files.hpp"
#include "plugins/languages/shared/plugin.hpp"
#include "plugins/walker/source_files.hpp"

namespace plugins::csharp {
namespace {

class CSharpPlugin final : public shared::BuiltinTablePlugin<Dialect, structure::build> {
 public:
  std::string_view name() const override { return "csharp"; }

  // C# has no project manifest: any C# source found by the walk counts. The
  // built-in table decides where to look, never the project's.
  bool detect(const toml::table&, const std::filesystem::path& root, const api::WalkOptions& walk) const override {
    const structure::Settings& s = structure::config();
    const std::vector<std::string> files =
        walker::source_files(root, s.skip_dirs, shared::walker_switches(walk), s.extensions);
    if (!walk.tests) return !files.empty();
    TestFiles tests(root);
    return std::any_of(files.begin(), files.end(), [&](const std::string& file) { return !tests.contains(file); });
  }

 protected:
  config::Chain chain() const override { return config::Chain::CSharp; }
  // `detect` and `structure` read the built-in table alone.
  std::vector<std::string_view> own_project_keys() const override { return {}; }
  const Dialect& dialect() const override { return dialect::build(); }
};

}  // namespace

const api::LanguagePlugin& plugin() {
  static constinit const CSharpPlugin instance;
  return instance;
}

}  // namespace plugins::csharp
