// The Go language plugin: detection by the module manifest (go.mod), the
// package import graph of graph.hpp, and the engine with the once-built Go
// dialect for files and functions.
#pragma once

#include "plugin-api/plugin.hpp"

namespace plugins::go {

// The plugin's static instance.
const api::LanguagePlugin& plugin();

}  // namespace plugins::go
