// The module path a Go module's manifest (go.mod) declares.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plugins::go::structure {

// The module path of a manifest's text, read as the go command reads its
// module line: the first line (trimmed of white space) that is `directive`'s
// word ("module") followed by blanks or tabs gives the path after them,
// either quoted with '"' or '`' (the text up to the closing quote) or bare
// (the text up to the first white space or "//"). Lines end at a line feed;
// a carriage return is white space. Nothing when no line declares a module,
// or when the declared path is empty or its quote is never closed.
//
//   module example.com/shop // main   ->  example.com/shop
//   module "example.com/shop"         ->  example.com/shop
std::optional<std::string> module_path(std::string_view manifest, std::string_view directive);

// Why a manifest's text declares no module path: the line of a module
// directive whose path is empty or whose quote is never closed, or that no
// line is one.
std::string module_fault(std::string_view manifest, std::string_view directive);

// The module path of the manifest `file` (GoStructureConfig::module_file)
// in the analysed directory `root` (canonical), or nothing when it cannot be
// read or declares none. The manifest is read only when it is a regular file
// inside the tree: a symbolic link that leads out of it is not followed. One
// larger than a source file may be is not read either, with a warning.
// When there is a manifest but no module path, `*fault`, when given, says
// why (" declares no module path: …", " cannot be read: …", after the
// manifest's path); it is left empty when there is no manifest at all.
std::optional<std::string> read_module_path(const std::filesystem::path& root, std::string_view file,
                                            std::string_view directive, std::string* fault = nullptr);

}  // namespace plugins::go::structure
