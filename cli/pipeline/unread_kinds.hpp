// The kinds of file a language's imports lead to that its graph does not
// read, as the verbose line of the edges a run dropped names them.
#pragma once

#include <string_view>

namespace cli::pipeline {

// What the imports of `lang` (a plugin's name) may name that the language
// does not read: for C and C++ a header of the other one and a file such as
// a .def that a source includes; for JavaScript and TypeScript a stylesheet,
// an image, a JSON file or a component of another framework. Empty for a
// language whose imports name no such file (Python, Go, C#, Rust, Markdown:
// an import or a link that names no file of the graph is no edge there).
std::string_view unread_kinds(std::string_view lang);

}  // namespace cli::pipeline
