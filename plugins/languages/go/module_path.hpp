// The module path a Go module's manifest (go.mod) declares.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plugins::go::structure {

// The module path of a manifest's text, read as the go command reads it
// (mod_syntax.hpp): the first statement of `directive`'s word ("module"),
// on a line of its own or in a block of that word, gives the path, either
// quoted with '"' (its escapes read as Go reads them) or '`' (which the go
// command refuses there, but whose path is plain), or bare (up to white
// space or "//"). Nothing when no statement declares a module,
// when the declared path is empty or its quote is never closed, or when the
// go command refuses the manifest: a module path it refuses (a byte that is
// no UTF-8, a character but a letter, a digit and "-._~+/", an empty
// element, …), more than the path on the module line, a second module
// line, or a syntax fault anywhere in the text.
//
//   module example.com/shop // main   ->  example.com/shop
//   module "example.com/shop"         ->  example.com/shop
//
// With no path, `fault` says why, as a warning shows it after the
// manifest's path: " declares no module path: " and that no line
// is a module statement, or the line of one whose path is empty, has its
// quote never closed, or is refused; or " cannot be read: " and the line of
// the syntax fault or of the second module line the go command refuses.
// It is empty exactly when the text declares a path.
struct ModuleDeclaration {
  std::optional<std::string> path;
  std::string fault;
};
ModuleDeclaration declared_module(std::string_view manifest, std::string_view directive);

// The module path of the manifest `file` (GoStructureConfig::module_file)
// in the analysed directory `root` (canonical), or nothing when it cannot be
// read or declares none. The manifest is read only when it is a regular file
// inside the tree: a symbolic link that leads out of it is not followed. One
// larger than a source file may be is not read either, with a warning.
// When there is a manifest but no module path, `*fault`, when given, says
// why (ModuleDeclaration::fault, or " cannot be read: …" after the manifest's path);
// it is left empty when there is no manifest at all.
std::optional<std::string> read_module_path(const std::filesystem::path& root, std::string_view file,
                                            std::string_view directive, std::string* fault = nullptr);

}  // namespace plugins::go::structure
