// Generated source files for the engine benchmark: one module template per
// language (functions, methods, closures, conditionals, loops, boolean
// expressions, comments and strings), repeated with fresh names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bench {

// Files of about `file_bytes` each, `total_bytes` in all, for the language
// ("c", "cpp", "csharp", "go", "js", "ts", "tsx", "python", "rust").
std::vector<std::string> generated_corpus(std::string_view language, std::size_t total_bytes,
                                          std::size_t file_bytes);

}  // namespace bench
