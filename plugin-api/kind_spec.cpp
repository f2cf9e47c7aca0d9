/*
 * Builds the default node and cycle kind maps; only the library kind sets `external`, while the
 * file kind leaves it absent.
 */
#include "plugin-api/kind_spec.hpp"

namespace api {

NodeKinds default_node_kinds() {
  NodeKinds kinds;
  kinds["external"] = NodeKindSpec{"Library", "Libraries", "#f6e2c0", "#b3801f", true};
  kinds["file"] = NodeKindSpec{"File", "Files", "#dbe9f4", "#4d6f9c", std::nullopt};
  return kinds;
}

CycleKinds default_cycle_kinds() {
  CycleKinds kinds;
  kinds["chain"] = CycleKindSpec{};
  kinds["mutual"] = CycleKindSpec{};
  return kinds;
}

}  // namespace api
