// The built-in configuration of each language: its chain of embedded layers
// merged over the common base, computed once per process on first use.
//
//   plugin   chain after plugins/defaults.toml
//   c        cfamily, c
//   cpp      cfamily, cpp
//   js       ecmascript, javascript
//   ts       ecmascript, typescript
//   csharp   csharp          python  python          go    go
//   md       md              rust    rust
//
// Two more chains are read: `ECMAScript` (the ECMAScript layer alone, for the
// settings JavaScript and TypeScript share) and `Base` (no layer, for the
// language-neutral principle catalogue).
//
// The kept table is what the plugins' own readers (dialects, structure
// builders, lookups) read in place; `builtin_copy` is what a plugin's
// `config` operation hands out, an independent copy each time.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "platform/toml/toml.hpp"

namespace plugins::config {

enum class Chain { Base, C, Cpp, JavaScript, TypeScript, ECMAScript, CSharp, Python, Go, Markdown, Rust };

// Every chain, in the order above.
std::span<const Chain> all_chains();

// The embedded paths of the chain's layers after the base, lowest first
// ("plugins/languages/cfamily/config.toml", ...).
std::span<const std::string_view> layer_paths(Chain chain);

// The chain of a plugin name ("c", "cpp", "js", "ts", "csharp", "python",
// "go", "md", "rust"); nothing for any other name.
std::optional<Chain> chain_of_plugin(std::string_view plugin);

// The merged table of the chain, built on first use and kept for the life of
// the process. Stops the program when a layer does not parse.
const toml::table& builtin(Chain chain);

// A fresh copy of `builtin(chain)`, owned by the caller.
toml::table builtin_copy(Chain chain);

}  // namespace plugins::config
