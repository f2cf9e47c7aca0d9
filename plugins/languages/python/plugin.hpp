// The Python language plugin: detection by project markers (pyproject.toml,
// setup.py, setup.cfg), the import graph of graph.hpp, and the engine with the
// once-built Python dialect for files and functions.
#pragma once

#include "plugin-api/plugin.hpp"

namespace plugins::python {

// The plugin's static instance.
const api::LanguagePlugin& plugin();

}  // namespace plugins::python
