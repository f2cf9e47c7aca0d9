// The texts of a check finding: `message`, `why` and `fix` with `{name}`
// placeholders filled from the node.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "plugin-api/node.hpp"

namespace graph::checks {

// The most bytes a rendered text takes, and the most of its template that
// is read. A real message, why or fix is a sentence or a paragraph; one
// past this is a configuration that repeats a placeholder or a value
// without end (400,000 `{path}` in 2.4 MB made a gigabyte a file), which
// would otherwise pass on to every finding and every format that prints it.
inline constexpr std::size_t kRenderedTextLimit = 8192;

// Whether a text was cut at its limit, and why.
enum class Cut : std::uint8_t {
  kNone,
  kWritten,   // the template as written runs past the limit: the rest of it is not read
  kRendered,  // the template lies within the limit, what it renders to runs past it
};

struct RenderedText {
  std::string text;
  // `text` ends in "…" where it was cut, when it was.
  Cut cut = Cut::kNone;
};

// Fills every placeholder, "{" up to the next "}": {path} is the node's path,
// {name}, {stem}, {ext} and {dir} the parts of that path; any other name is
// the node's attribute of that name (an integer in digits, a whole float as
// a whole number, any other float with two decimals, a string as it is, a
// boolean as true or false). A name that matches nothing, and a "{" without
// a "}", are copied unchanged; there is no escape for braces.
//
// Of the template only its first `limit` bytes are read, and the text is
// cut at a character boundary to at most `limit` bytes, "…" included: the
// work and the memory of one rendering are bounded by the limit, whatever
// the template holds.
RenderedText render_check_text(std::string_view text, const api::Node& node,
                               std::size_t limit = kRenderedTextLimit);

// Cuts a text of a finding taken whole from elsewhere (a metric's
// description a rule shows as its why) to the same bound, as
// render_check_text cuts its own; true when it cut.
bool bound_text(std::string& text, std::size_t limit = kRenderedTextLimit);

}  // namespace graph::checks
