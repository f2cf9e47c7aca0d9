// The file graph of a C or C++ tree: one node per source file, one node per
// distinct include that names no file, and one `uses` edge per `#include`
// directive, with the directive's line.
//
// File node: id = the listed path (the root joined with the path below it)
// as text, invalid UTF-8 replaced (the path as found is then kept beside it,
// to be measured from); kind "file"; name = its last component;
// attribute `loc` (count_lines of include_scan.hpp). A file that cannot be
// read or is not UTF-8 text gets no node and its includes are not read, but
// it stays a target for the includes of other files; one warning names every
// such file. A file larger than a source file may be
// (fileio::kMaxSourceBytes) is left out before any include is resolved, with
// a warning of its own that gives its size: it gets no node and is no
// target either, so an include of it is external, as one of a missing file.
//
// An angle-bracket include is looked up through the include folders, as a
// compiler given `-I` for each would: the root, then every folder the walk
// enters named as an entry of the record's `include_dirs` ("include"), the
// shallower first, then by path. The first folder under which the text
// (normalised lexically) names a listed file of the language gives the
// target; a test file left out answers too, so that the include of one
// ends, as one found beside the includer on disk (step 2 below), at no
// node of the graph and is dropped with it. Any other (<vector>,
// <stdio.h>, a header of the other language, a file the walk does not
// list) becomes the external node "ext:" + its text (name = the text after
// its last "/", attribute `external` true), one node per text and one edge
// per directive. Such an include whose text, with a folder in it, names a
// listed file other than the includer below some folder (<lib/x.hpp> is
// src/lib/x.hpp) is counted, and one warning names those folders and the
// names to add to `include_dirs`. A quoted include of file F resolves,
// by the first step that succeeds, to
//   1. the listed file at F's directory joined with the text, normalised
//      lexically ("src/../include/b.h" is "include/b.h");
//   2. that joined, normalised path itself, when it is an existing regular
//      file below the root (links followed while they stay below it) though
//      not listed: in a skipped directory, a test file left out, a file of
//      the other language, but not one of the language's own files left
//      out for its size (a text with a NUL byte never names a file on
//      disk); a joined path that leads out of the root, lexically or
//      through a link, names no file here, whatever lies there, and goes on
//      to the look-ups of the tree's own files;
//   3. the listed file the text names under the root or an include folder,
//      searched as for angle brackets (a compiler searches its `-I`
//      folders for a quoted include after the including file's folder:
//      "gtest/gtest.h" finds include/gtest/gtest.h though another gtest.h
//      lies in the tree);
//   4. the only listed file whose name is the text's last component;
//   5. else the external node, as for angle brackets.
// A file's include of itself makes no edge. Nothing is sorted or merged: the
// pipeline does that.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/error/error.hpp"
#include "plugin-api/plugin.hpp"
#include "plugins/languages/cfamily/config.hpp"
#include "plugins/walker/walk.hpp"

namespace plugins::cfamily {

// The graph of the files under `root` (canonical) with the record's
// `extensions` (`skip_dirs` pruned, the walker switches applied, test files
// dropped when `skip_tests` is set); `lang` names the language in warnings.
// The includes of a file that the project's ignore globs `ignore_paths`
// take out count in no warning.
// Fails only when the analysis of a file throws, naming the file
// (shared/guard.hpp).
error::Result<api::FileGraph> include_graph(const std::filesystem::path& root, bool skip_tests,
                                            const CFamilyConfig& cfg, const walker::Switches& switches,
                                            std::span<const std::string> ignore_paths, std::string_view lang);

// The external ids already given a node.
using ExternalIds = std::unordered_set<std::string>;

// Adds the edge from `source` to the external node of `text` (`line` its
// line), and the node itself the first time its id is met.
void external_include(std::string_view text, std::uint32_t line, const CFamilyConfig& cfg, const std::string& source,
                      std::vector<api::Node>& nodes, std::vector<api::Edge>& edges, ExternalIds& externals);

}  // namespace plugins::cfamily
