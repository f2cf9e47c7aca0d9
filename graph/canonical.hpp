// The canonical order of a written snapshot: in every object, at any depth,
// an array under the key "nodes" is sorted by its elements' "id", and one
// under "edges" by "source", then "target", then "kind". A key that is
// missing or not a string counts as the empty text; texts compare byte by
// byte; the sorts are stable, so a list of plain texts (the members of a
// cycle) keeps its order. Nothing else changes.
#pragma once

#include "platform/json/value.hpp"

namespace graph {

void canonicalize_snapshot_json(jsonio::Value& value);

}  // namespace graph
