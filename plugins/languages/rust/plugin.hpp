// The Rust language plugin: the workspace from `cargo metadata --offline`,
// the module tree and use paths of every workspace target (module_graph.hpp)
// collapsed to files (collapse.hpp), files and functions measured on their
// production code (metrics.hpp), and the toolchain's version and source
// roots (toolchain.hpp).
#pragma once

#include "plugin-api/plugin.hpp"

namespace plugins::rust {

// The plugin's static instance.
const api::LanguagePlugin& plugin();

}  // namespace plugins::rust
