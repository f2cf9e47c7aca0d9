// The Markdown file graph: one node per readable document, one `uses` edge
// per link to another local document.
#pragma once

#include <filesystem>

#include "platform/error/error.hpp"
#include "plugin-api/plugin.hpp"
#include "plugins/walker/walk.hpp"

namespace plugins::md::structure {

// Builds the graph of the documents under `root` (the built-in table's
// `extensions` and `skip_dirs`, walked with `switches`).
//
// Document node: id = the listed path as text, kind "file", name = its last
// component; attribute `loc` (its lines, at least 1), and `headings`,
// `max_depth`, `code_lines`, `links`, `broken_links` (scan.hpp, links.hpp)
// when above 0. Each document's edges come right before its node, in the
// order of its links; an edge has no line. Links to URLs and mail addresses
// leave only their count: there are no external nodes.
//
// A document that cannot be read, or is not valid UTF-8, gets no node and
// no edges, and a warning names it; it stays a link target, as does a
// document the walk leaves out: an edge to either ends at no node, and the
// analysis run drops it (cli/pipeline/language_run.cpp), while the link
// still counts and is not broken. Fails only when the analysis of a
// document throws, naming it (shared/guard.hpp).
error::Result<api::FileGraph> build(const std::filesystem::path& root, const walker::Switches& switches);

}  // namespace plugins::md::structure
