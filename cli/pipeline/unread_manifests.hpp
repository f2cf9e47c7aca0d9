// What a run says of the manifests of the tree its plugins could not read
// (plugin-api/walk_context.hpp): one line each, once a run, however many
// plugin operations read the file (the JavaScript and TypeScript runs both
// read the tree's tsconfig.json files), when the languages are done:
//
//   ⚠ tsconfig.json cannot be read: EOF while parsing an object at line 2
//   column 13; its `compilerOptions.paths` do not apply
//
// the first kNamedManifests by the bytes of their paths, and one line that
// counts the others and names a few.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "plugin-api/walk_context.hpp"

namespace cli::pipeline {

// How many manifests have a line of their own.
inline constexpr std::size_t kNamedManifests = 5;

// The warnings, none when every manifest read was read. Paths below `dir`
// (the analysed folder) are shown relative to it.
std::vector<std::string> unread_manifest_warnings(const api::UnreadManifests& manifests,
                                                  const std::filesystem::path& dir);

}  // namespace cli::pipeline
