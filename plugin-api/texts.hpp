// The texts compiled into the program: TOML layers, the metric catalogue, the
// prompt template, documents and viewer assets, keyed by their path in the
// source tree ("metrics/builtin.toml").
#pragma once

#include <span>
#include <string_view>

#include "platform/embed/embed.hpp"

namespace api {

// The generated table of every embedded text.
const embed::Table& texts_table();

// The embedded text at `path`. A missing text is a fault of the build, not of
// the input: the program stops with a message naming the path.
std::string_view embedded_text(std::string_view path);

// Stops the program because an embedded text is faulty: prints "`what`"
// (for example "metrics/builtin.toml parses") and the detail, then aborts.
[[noreturn]] void embedded_fault(std::string_view what, std::string_view detail);

}  // namespace api
