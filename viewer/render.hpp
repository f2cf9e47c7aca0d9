// The HTML report page: one self-contained file holding the viewer's style
// sheets and scripts and the two snapshots as JSON. The page template and the
// viewer's own assets live under viewer/assets/; Graphviz and snarkdown come
// unchanged from the pinned browser packages.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "graph/snapshot.hpp"

namespace viewer {

// The snapshot schema version the page's scripts read.
inline constexpr std::string_view kViewerSchemaVersion = "5.0";
// The version shown when no snapshot names one.
inline constexpr std::string_view kProgramVersion = "5.0.4";

// `<script type="application/json" id="<id>">…</script>` holding the
// snapshot's JSON, or `null` without one. Inside the JSON "</" is written
// "<\/" and "<!--" is written "<\u0021--", so neither can end the element
// or open a comment; both are plain JSON escapes and read back unchanged.
std::string snapshot_script_tag(std::string_view id, const graph::Snapshot* snapshot);

// The whole page for a baseline and a current snapshot, either absent.
std::string render(const graph::Snapshot* baseline, const graph::Snapshot* current);
// The same page handed to `put` in pieces, in order, the snapshots as they
// are written: the page is never held whole.
void render(const graph::Snapshot* baseline, const graph::Snapshot* current,
            const std::function<void(std::string_view)>& put);

}  // namespace viewer
