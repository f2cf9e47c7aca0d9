// The TypeScript language plugin ("ts"): detection by tsconfig.json, the
// module graph of ecmascript/graph.hpp over the `extensions` of the effective
// table with its `resolution_order` as the candidate extensions, and the
// engine with the TSX dialect for ".tsx" files and the TypeScript dialect
// for the rest.
#pragma once

#include "plugin-api/plugin.hpp"

namespace plugins::typescript {

// The plugin's static instance.
const api::LanguagePlugin& plugin();

}  // namespace plugins::typescript
