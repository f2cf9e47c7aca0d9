// The C language plugin: detected by its sources (.c, .h), the include graph
// of cfamily/include_graph.hpp, and the engine with the once-built C dialect
// for files and functions.
#pragma once

#include "plugin-api/plugin.hpp"

namespace plugins::c {

// The plugin's static instance.
const api::LanguagePlugin& plugin();

}  // namespace plugins::c
