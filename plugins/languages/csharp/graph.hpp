// The file graph of a C# project, made from namespaces: a `using` directive
// links its file to every project file that declares the namespace it names,
// or else to one external node for that name.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/error/error.hpp"
#include "plugin-api/plugin.hpp"
#include "plugins/walker/walk.hpp"

namespace plugins::csharp::structure {

// Builds the graph of the `.cs` files under `root` (the built-in table's
// `extensions` and `skip_dirs`, walked with `switches`; test files, by their
// paths and their projects' files (TestFiles), dropped when `skip_tests` is
// set, before anything is indexed).
//
// File node: id = the listed path as text, kind "file", name = its last
// component, attribute `loc` (line feeds plus one).
//
// A `using N;` standing in namespace A.B is resolved as the compiler looks
// it up: A.B.N, then A.N, then N; the first of these that a project file
// declares gives an edge to every file that declares it, other than the
// directive's own file. A name written with "global::" or an extern alias is
// looked up as written only. An alias or a `using static` may name a type:
// when no project file declares its whole name, the longest leading part
// that one declares and that can hold the type is the namespace it links
// to, the same way: a part followed by one segment (`using Assert =
// Acme.Tests.XAssert;` links to the files of Acme.Tests), or by a type that
// a project file declares in it, with the types nested in that
// (`Acme.Tests.Cases.User`). A name no project file declares, nor any such
// part of it, gives an edge to the external node "ext:" + N (name N,
// attribute `external` true), one node per name; a type written with type
// arguments (`Acme.Core.Box<int>`) gives none. A name that, so looked up,
// only test files left out declare (or hold the type of) gives no edge and
// no node: it names no library, and those files are no nodes of the graph. Every edge is of kind `uses`
// and carries the directive's line; duplicates stay (the pipeline removes
// them).
//
// A file that cannot be read or parsed is left out, and all such files are
// named in one warning on the log; one whose parse runs out of its budget is
// named in a warning of its own. Fails only when the analysis of a file
// throws, naming the file (shared/guard.hpp).
error::Result<api::FileGraph> build(const std::filesystem::path& root, bool skip_tests,
                                    const walker::Switches& switches);

// The graph of the listed files, as `build` makes it once it has listed them
// and taken out the test files left out (`tests`).
error::Result<api::FileGraph> graph_of(const std::filesystem::path& root, std::vector<std::string> files,
                                       std::span<const std::string> tests = {});

}  // namespace plugins::csharp::structure
