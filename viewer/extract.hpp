// Reading a snapshot back out of a report page. The page carries each
// snapshot as JSON text inside an element `<script … id="<id>">…</script>`,
// with every "</" of the JSON written "<\/"; the element ids are
// "cs-current" and "cs-baseline", and a page without a baseline holds
// `null` under "cs-baseline". The page is searched as plain text: no HTML
// is parsed and no script runs.
#pragma once

#include <optional>
#include <string_view>

#include "graph/snapshot.hpp"
#include "platform/error/error.hpp"

namespace viewer {

// The snapshot under `id`; nothing when the page has no such element, it
// is not closed, or it holds only white space or `null`. A body that does
// not decode fails with "parsing embedded snapshot `<id>`" over the
// reader's message. The schema version is not checked here.
error::Result<std::optional<graph::Snapshot>> extract_embedded_snapshot(std::string_view html, std::string_view id);

// One snapshot document: a JSON value followed by nothing but white space.
error::Result<graph::Snapshot> parse_snapshot(std::string_view json);

}  // namespace viewer
