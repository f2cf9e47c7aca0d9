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
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "platform/toml/toml.hpp"
#include "plugins/walker/walk.hpp"

namespace plugins::cfamily {

// The extension C and C++ share.
inline constexpr std::string_view kSharedHeader = "h";

struct SourceCounts {
  std::size_t c = 0;    // .c files
  std::size_t cpp = 0;  // .cpp, .cc and .cxx files
};

// The C and C++ sources of one walk of `root` (the walker switches applied;
// headers are not counted). A file below a directory named in `c_skip_dirs`
// is no C source here, below one named in `cpp_skip_dirs` no C++ source, as
// for each language's own walk; a directory named in both is not entered.
SourceCounts count_sources(const std::filesystem::path& root, std::span<const std::string> c_skip_dirs,
                           std::span<const std::string> cpp_skip_dirs, const walker::Switches& switches);

// Whether a tree with these sources writes its `.h` headers in C++.
constexpr bool headers_are_cpp(const SourceCounts& counts) { return counts.cpp > counts.c; }

// Takes the shared extension out of the C table's `extensions` and appends
// it to the C++ table's (once). A table whose `extensions` is no array is
// left as it is.
void give_headers_to_cpp(toml::table& c, toml::table& cpp);

}  // namespace plugins::cfamily
