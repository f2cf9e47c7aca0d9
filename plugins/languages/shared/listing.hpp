// The source files a language's graph is built from, as the walker lists them
// (plugins/walker/source_files.hpp), with a warning for each of the first
// kNamedTwins files the walker leaves out because its name reads as
// another's once repaired as UTF-8 (by the bytes of their paths):
// "⚠ bad\xffx.py is left out: its name reads as that of bad\xfex.py
// (bad\u{fffd}x.py) once its bytes that are no UTF-8 are repaired", and one
// line that counts the others ("⚠ 16378 more files are left out: each name
// reads as that of another once …"). The detection's walks list them
// without a word, so that one run warns once.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "plugins/walker/source_files.hpp"

namespace plugins::shared {

// How many files left out for their names are named one by one.
inline constexpr std::size_t kNamedTwins = 5;

std::vector<std::string> graph_source_files(const std::filesystem::path& root, std::span<const std::string> skip_dirs,
                                            const walker::Switches& switches, std::span<const std::string> extensions);

walker::SourcesAndFolders graph_sources_and_folders(const std::filesystem::path& root,
                                                    std::span<const std::string> skip_dirs,
                                                    const walker::Switches& switches,
                                                    std::span<const std::string> extensions,
                                                    std::span<const std::string> folder_names);

}  // namespace plugins::shared
