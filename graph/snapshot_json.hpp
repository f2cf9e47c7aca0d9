// The snapshot as JSON, schema version "5.0".
//
// Writing: snapshot_to_value gives the generic value (keys in byte order,
// lists as stored); canonicalize_snapshot_json (canonical.hpp) then sorts
// its "nodes" and "edges"; jsonio::write makes the text. write_snapshot
// produces the same bytes in one pass, straight from the records, without
// the generic value: use it for the JSON artifact (Style::Pretty) and the
// copy in the HTML page (Style::Compact).
//
// Reading: snapshot_from_text decodes JSON text directly (a .json file, the
// copy in an HTML page), snapshot_from_value a parsed value; both apply the
// same rules, the text route adding positions to its messages and refusing
// a key given twice in any record or map (the value route holds only the
// last). A level's nodes, edges and cycles are judged as they are read
// (read_places.hpp): what no run writes is refused, naming the language,
// the level and the place.
//
// The record tables below also let jsonio::from_value, from_text, to_value
// and to_text handle any of these records on its own.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "graph/level_graph.hpp"
#include "graph/run_facts.hpp"
#include "graph/snapshot.hpp"
#include "graph/violation.hpp"
#include "platform/error/error.hpp"
#include "platform/json/codec.hpp"
#include "platform/json/writer.hpp"
#include "platform/time/time.hpp"
#include "plugin-api/record_codec.hpp"

namespace graph {

jsonio::Value snapshot_to_value(const Snapshot& snapshot);
error::Result<Snapshot> snapshot_from_value(const jsonio::Value& value);
error::Result<Snapshot> snapshot_from_text(std::string_view text);

// The written snapshot: canonical order, keys in byte order.
std::string write_snapshot(const Snapshot& snapshot, jsonio::Style style);
// The same text handed to `put` in pieces of about a mebibyte, in order;
// each piece ends between two tokens.
void write_snapshot(const Snapshot& snapshot, jsonio::Style style, const std::function<void(std::string_view)>& put);

const jsonio::RecordTable<GitInfo>& record_table(std::type_identity<GitInfo>);
const jsonio::RecordTable<StageTime>& record_table(std::type_identity<StageTime>);
const jsonio::RecordTable<CycleGroup>& record_table(std::type_identity<CycleGroup>);
const jsonio::RecordTable<LevelUi>& record_table(std::type_identity<LevelUi>);
const jsonio::RecordTable<LevelGraph>& record_table(std::type_identity<LevelGraph>);
const jsonio::RecordTable<LanguageSnapshot>& record_table(std::type_identity<LanguageSnapshot>);
const jsonio::RecordTable<Snapshot>& record_table(std::type_identity<Snapshot>);
const jsonio::RecordTable<Violation>& record_table(std::type_identity<Violation>);

}  // namespace graph

namespace jsonio {

// The time of generation: an RFC 3339 string, any offset, held in UTC and
// written with "Z".
template <>
struct Codec<datetime::UtcTime> {
  static bool read(Input& in, datetime::UtcTime& out);
  static void write(Emitter& e, const datetime::UtcTime& t);
};

}  // namespace jsonio
