// The `metrics` and `functions` operations every grammar-based plugin shares:
// each node of kind "file" is read again, as raw bytes, and handed to the
// language's measuring hook; nodes of other kinds ("external") are never
// read, and a file that cannot be read is passed over without a message.
// Nothing is kept from one file to the next.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plugin-api/plugin.hpp"

namespace plugins::shared {

// Where a file node's file is read from: the path it was found at when its
// id is a repaired path (`found_path`), else its id.
std::string_view source_path(const api::Node& file);

// A file node's id and found path for a path the walker listed: the path
// repaired as UTF-8 is the id; the raw path is kept only when the two differ.
void set_file_path(api::Node& file, std::string_view path);

// Calls `visit(file_node, bytes)` for every readable node of kind "file", in
// order, each read from its `source_path` (through one reader, from the
// folder held nearest: source.hpp). The bytes live until `visit`
// returns. An exception `visit` throws stops the walk with an error that
// names the file (guard.hpp).
error::Result<void> for_each_source(std::span<const api::Node> nodes,
                                    const std::function<void(const api::Node&, std::string_view)>& visit);

// Measures one file: its counts, or nothing when the grammar cannot be set or
// the parse fails, and then `over_budget` is set when the parse failed for
// running out of its budget of work.
using MeasureFile =
    std::function<std::optional<api::AstMetrics>(const api::Node& file, std::string_view bytes, bool& over_budget)>;

// (node id, counts) for every file node measured, in node order, and the
// file nodes whose parse ran out of its budget, with the reason.
error::Result<api::Measurements> measure_files(std::span<const api::Node> nodes, const MeasureFile& measure);

// The id of a function unit: the file node's id, "#", the unit's name, "@"
// and its first line (1-based), as in "/w/src/a.c#parse@12".
std::string unit_id(std::string_view file_id, std::string_view name, std::uint32_t first_line);

// The functions-level node of a unit: that id, the unit's kind and name, the
// file node as parent, no attributes.
api::Node unit_node(const api::Node& file, std::string_view kind, std::string_view name,
                    std::uint32_t first_line);

}  // namespace plugins::shared
