// The C# language plugin: detection by a walk for C# sources (test files left
// out while the skip-tests switch is set), the namespace graph of graph.hpp,
// and the engine with the once-built C# dialect for files and functions.
#pragma once

#include "plugin-api/plugin.hpp"

namespace plugins::csharp {

// The plugin's static instance.
const api::LanguagePlugin& plugin();

}  // namespace plugins::csharp
