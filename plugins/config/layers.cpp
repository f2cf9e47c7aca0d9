/*
 * Maps each chain to its embedded layer paths, maps each plugin name to its chain, and keeps one
 * merged table per chain. `builtin` turns a runtime chain into a call to the template
 * `kept<chain>`. The static inside `kept` is built on the first call by `load`, which fetches each
 * layer's embedded text and passes the texts to `load_chain` to merge over the defaults base.
 * `builtin_copy` returns a copy of that kept table, so callers can change it freely.
 */
#include "plugins/config/layers.hpp"

#include <array>
#include <vector>

#include "plugin-api/texts.hpp"
#include "plugins/config/parse.hpp"

namespace plugins::config {
namespace {

// These paths are keys into the embedded texts, not file system paths.
constexpr std::string_view kCFamily = "plugins/languages/cfamily/config.toml";
constexpr std::string_view kC = "plugins/languages/c/config.toml";
constexpr std::string_view kCpp = "plugins/languages/cpp/config.toml";
constexpr std::string_view kECMAScript = "plugins/languages/ecmascript/config.toml";
constexpr std::string_view kJavaScript = "plugins/languages/javascript/config.toml";
constexpr std::string_view kTypeScript = "plugins/languages/typescript/config.toml";
constexpr std::string_view kCSharp = "plugins/languages/csharp/config.toml";
constexpr std::string_view kPython = "plugins/languages/python/config.toml";
constexpr std::string_view kGo = "plugins/languages/go/config.toml";
constexpr std::string_view kMarkdown = "plugins/languages/md/config.toml";
constexpr std::string_view kRust = "plugins/languages/rust/config.toml";

// Layers are listed lowest first: the shared layer comes before the language layer, so the
// language layer's values win in the merge.
constexpr std::array<std::string_view, 2> kCChain{kCFamily, kC};
constexpr std::array<std::string_view, 2> kCppChain{kCFamily, kCpp};
constexpr std::array<std::string_view, 2> kJavaScriptChain{kECMAScript, kJavaScript};
constexpr std::array<std::string_view, 2> kTypeScriptChain{kECMAScript, kTypeScript};
constexpr std::array<std::string_view, 1> kECMAScriptChain{kECMAScript};
constexpr std::array<std::string_view, 1> kCSharpChain{kCSharp};
constexpr std::array<std::string_view, 1> kPythonChain{kPython};
constexpr std::array<std::string_view, 1> kGoChain{kGo};
constexpr std::array<std::string_view, 1> kMarkdownChain{kMarkdown};
constexpr std::array<std::string_view, 1> kRustChain{kRust};

// One entry per enumerator, in enum order, which `all_chains` hands out as is.
constexpr std::array<Chain, 11> kChains{
    Chain::Base,   Chain::C,      Chain::Cpp, Chain::JavaScript, Chain::TypeScript, Chain::ECMAScript,
    Chain::CSharp, Chain::Python, Chain::Go,  Chain::Markdown,   Chain::Rust};

// For `Base` the path list is empty, so the result is the defaults layer alone.
toml::table load(Chain chain) {
  std::vector<std::string_view> texts;
  for (std::string_view path : layer_paths(chain)) texts.push_back(api::embedded_text(path));
  return load_chain(texts);
}

// The merged table of one chain, built on its first use and kept.
template <Chain chain>
const toml::table& kept() {
  // Each template instance has its own function-local static, so each chain is loaded at most once
  // per process. A layer that does not parse stops the program inside `load_chain`.
  static const toml::table table = load(chain);
  return table;
}

}  // namespace

std::span<const Chain> all_chains() { return kChains; }

// The returned spans view constexpr arrays with static storage, so they stay valid after the call.
// `Base` has no layers.
std::span<const std::string_view> layer_paths(Chain chain) {
  switch (chain) {
    case Chain::Base: return {};
    case Chain::C: return kCChain;
    case Chain::Cpp: return kCppChain;
    case Chain::JavaScript: return kJavaScriptChain;
    case Chain::TypeScript: return kTypeScriptChain;
    case Chain::ECMAScript: return kECMAScriptChain;
    case Chain::CSharp: return kCSharpChain;
    case Chain::Python: return kPythonChain;
    case Chain::Go: return kGoChain;
    case Chain::Markdown: return kMarkdownChain;
    case Chain::Rust: return kRustChain;
  }
  // Reached only for a value outside the enumerators.
  return {};
}

std::optional<Chain> chain_of_plugin(std::string_view plugin) {
  struct Entry {
    std::string_view name;
    Chain chain;
  };
  // `Base` and `ECMAScript` have no plugin name. The lookup is a linear, exact, case-sensitive
  // match.
  static constexpr std::array<Entry, 9> kPlugins{{{"c", Chain::C},
                                                  {"cpp", Chain::Cpp},
                                                  {"js", Chain::JavaScript},
                                                  {"ts", Chain::TypeScript},
                                                  {"csharp", Chain::CSharp},
                                                  {"python", Chain::Python},
                                                  {"go", Chain::Go},
                                                  {"md", Chain::Markdown},
                                                  {"rust", Chain::Rust}}};
  for (const Entry& entry : kPlugins) {
    if (entry.name == plugin) return entry.chain;
  }
  return std::nullopt;
}

// The switch turns the runtime value into a template argument, since `kept` needs the chain at
// compile time.
const toml::table& builtin(Chain chain) {
  switch (chain) {
    case Chain::Base: return kept<Chain::Base>();
    case Chain::C: return kept<Chain::C>();
    case Chain::Cpp: return kept<Chain::Cpp>();
    case Chain::JavaScript: return kept<Chain::JavaScript>();
    case Chain::TypeScript: return kept<Chain::TypeScript>();
    case Chain::ECMAScript: return kept<Chain::ECMAScript>();
    case Chain::CSharp: return kept<Chain::CSharp>();
    case Chain::Python: return kept<Chain::Python>();
    case Chain::Go: return kept<Chain::Go>();
    case Chain::Markdown: return kept<Chain::Markdown>();
    case Chain::Rust: return kept<Chain::Rust>();
  }
  // Reached only for a value outside the enumerators; it falls back to the base table.
  return kept<Chain::Base>();
}

// The copy is made from the kept table, so changing the result never changes what `builtin`
// returns.
toml::table builtin_copy(Chain chain) { return builtin(chain); }

}  // namespace plugins::config
