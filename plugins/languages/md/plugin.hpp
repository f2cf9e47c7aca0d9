// The Markdown language plugin: documentation as a graph of documents and
// the links between them. Markdown is read by a line scanner of its own, not
// by a grammar, so the plugin measures nothing and has no functions level:
// detection by a walk for documents, the link graph of graph.hpp, the files
// level alone, no metrics, units or principles.
#pragma once

#include "plugin-api/plugin.hpp"

namespace plugins::md {

// The plugin's static instance.
const api::LanguagePlugin& plugin();

}  // namespace plugins::md
