// The crate-and-module graph collapsed to the "files" level: one file node
// per source file that holds a module, one external node per outside package
// that an edge reaches, and the module edges between their files (no self
// edges, one per (source, target, kind)), all sorted by id.
#pragma once

#include "plugin-api/node.hpp"
#include "plugin-api/plugin.hpp"
#include "plugins/languages/rust/graph.hpp"

namespace plugins::rust::collapse {

api::FileGraph collapse(RustGraph graph);

// Writes the module's attributes into a file node's map, replacing keys
// already there.
void file_attributes(api::AttrMap& attributes, const RustNode& module);

}  // namespace plugins::rust::collapse
