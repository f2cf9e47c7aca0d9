// The Markdown fix prompt of `report --prompt ID`: the principle's framing
// from the language's prompt template, the modules that violate it most (or
// the members of a dependency cycle), and their dependency connections.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/check/focus.hpp"
#include "graph/level_graph.hpp"
#include "platform/error/error.hpp"
#include "plugin-api/principle.hpp"

namespace cli::recommend {

// The prompt for the principle `focus_id` of `principles` over the "files"
// level; ends with one line feed. Fails only when no principle has that id.
error::Result<std::string> render_fix_prompt(const graph::LevelGraph& level,
                                             std::span<const api::Principle> principles,
                                             const api::PromptTemplate& prompt_template, std::string_view focus_id,
                                             std::string_view language, std::optional<std::uint64_t> top,
                                             const check::FocusFilter& filter);

}  // namespace cli::recommend
