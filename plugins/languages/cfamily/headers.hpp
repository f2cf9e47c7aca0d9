// Which language a tree's `.h` headers belong to. C and C++ both write their
// headers as `.h`; a tree written in C++ (spdlog, fmt) means its `.h`
// headers for C++, a tree written in C (redis, lua) for C. So `.h` is C's
// extension, unless the tree's C++ sources (.cpp, .cc, .cxx) outnumber its C
// sources (.c): then it is C++'s. A project that lists `extensions` for
// either language decides alone (the caller checks that); the choice is
// made once per run and given to both languages' tables, so that each
// header has one language, in detection as in the graphs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toml/toml.hpp"

namespace plugins::cfamily {

// The extension C and C++ share.
inline constexpr std::string_view kSharedHeader = "h";

struct SourceCounts {
  std::size_t c = 0;    // C sources
  std::size_t cpp = 0;  // C++ sources
};

// The extensions of a C or C++ table's sources: its `source_extensions`
// (the layers list "c" for C, "cpp", "cc" and "cxx" for C++; the rest of
// `extensions` are headers). The count compares the files of one walk of
// the tree with these extensions, each language's below no folder of its
// own `skip_dirs` (walker/file_counts.hpp), the walker switches applied.
std::vector<std::string> source_extensions(const toml::table& lang);

// Whether a tree with these sources writes its `.h` headers in C++.
constexpr bool headers_are_cpp(const SourceCounts& counts) { return counts.cpp > counts.c; }

// Takes the shared extension out of the C table's `extensions` and appends
// it to the C++ table's (once). A table whose `extensions` is no array is
// left as it is.
void give_headers_to_cpp(toml::table& c, toml::table& cpp);

}  // namespace plugins::cfamily
