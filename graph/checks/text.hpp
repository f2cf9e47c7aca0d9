// The texts of a check finding: `message`, `why` and `fix` with `{name}`
// placeholders filled from the node.
#pragma once

#include <string>
#include <string_view>

#include "plugin-api/node.hpp"

namespace graph::checks {

// Fills every placeholder, "{" up to the next "}": {path} is the node's path,
// {name}, {stem}, {ext} and {dir} the parts of that path; any other name is
// the node's attribute of that name (an integer in digits, a whole float as
// a whole number, any other float with two decimals, a string as it is, a
// boolean as true or false). A name that matches nothing, and a "{" without
// a "}", are copied unchanged; there is no escape for braces.
std::string render_check_text(std::string_view text, const api::Node& node);

}  // namespace graph::checks
