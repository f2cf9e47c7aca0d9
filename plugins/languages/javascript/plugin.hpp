// The JavaScript language plugin ("js"): detection by package.json, the
// module graph of ecmascript/graph.hpp over the `extensions` of the effective
// table (also the candidate extensions of resolution), and the engine with
// the JavaScript dialect for files and functions.
#pragma once

#include "plugin-api/plugin.hpp"

namespace plugins::javascript {

// The plugin's static instance.
const api::LanguagePlugin& plugin();

}  // namespace plugins::javascript
