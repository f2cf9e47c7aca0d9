// The C++ language plugin: detected by its sources (.cpp, .hpp and the rest
// of its extensions; .h belongs to C), the include graph of
// cfamily/include_graph.hpp, and the engine with the once-built C++ dialect
// for files and functions.
#pragma once

#include "plugin-api/plugin.hpp"

namespace plugins::cpp {

// The plugin's static instance.
const api::LanguagePlugin& plugin();

}  // namespace plugins::cpp
