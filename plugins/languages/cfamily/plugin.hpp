// What the C and C++ plugins share: no project markers, so `detect` looks for
// a source file of the language; `structure` is the include graph. Both read
// the C-family settings record from the effective table on every call, so a
// project's [plugins.c] or [plugins.cpp] table changes which files they see
// (its `extensions`, `skip_dirs`, test names) but never how files are
// measured: the dialect reads the built-in table only.
#pragma once

#include "plugins/languages/cfamily/config.hpp"
#include "plugins/languages/cfamily/detect.hpp"
#include "plugins/languages/cfamily/include_graph.hpp"
#include "plugins/languages/shared/detect.hpp"
#include "plugins/languages/shared/plugin.hpp"

namespace plugins::cfamily {

template <class D>
class Plugin : public shared::OnceBuiltDialect<D> {
 public:
  bool detect(const toml::table& lang, const std::filesystem::path& root,
              const api::WalkOptions& walk) const override {
    return cfamily::detect(root, cfamily::config(lang), walk.tests, shared::walker_switches(walk));
  }

  error::Result<api::FileGraph> structure(const toml::table& lang, const std::filesystem::path& root,
                                          const api::WalkOptions& walk) const override {
    return include_graph(root, walk.tests, cfamily::config(lang), shared::walker_switches(walk), walk.paths,
                         this->name());
  }

 protected:
  // What `config` reads; no markers.
  std::vector<std::string_view> own_project_keys() const override {
    return {std::begin(kProjectKeys), std::end(kProjectKeys)};
  }
};

}  // namespace plugins::cfamily
