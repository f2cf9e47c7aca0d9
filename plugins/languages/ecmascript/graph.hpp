// The file graph of a JavaScript or TypeScript project: one `file` node per
// kept source file, one `external` node per package, one `uses` edge per
// import that names a project file or a package.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "platform/error/error.hpp"
#include "plugin-api/plugin.hpp"
#include "plugins/walker/walk.hpp"

namespace plugins::ecmascript::structure {

struct Options {
  // Extensions of the walk and candidate extensions of resolution, without
  // dots.
  std::span<const std::string> walk_extensions;
  std::span<const std::string> candidate_extensions;
  // Drop test files.
  bool skip_tests = true;
  walker::Switches switches;
  // The project's ignore globs: the imports of the files they match are
  // not counted among those that name no file.
  std::span<const std::string> ignore_paths = {};
  // The language's markers (`detect_markers`) and the suffixes of its
  // declaration files: what the warning of files passed over outside the
  // source root reads (outside_source.hpp).
  std::span<const std::string> markers = {};
  std::span<const std::string> declaration_suffixes = {};
};

// The graph of the project at `root`. The source root (find_source_root) is
// walked with the `skip_dirs` list; files with a skip suffix, and test files
// when `skip_tests` is set, are dropped; the rest are indexed by module key
// and read one by one. A source root that leads out of the tree (a `src`
// that is a symbolic link to a folder elsewhere) is not walked: the graph is
// empty, and one warning names it. A source root other than `root` that
// holds no file of the language leaves the graph empty too: the files of
// the language elsewhere in the tree are counted, in one warning that says
// how to read them (outside_source.hpp).
//
// File node: id = the listed path as text, kind "file", name = its last
// component, attributes `loc` (line feeds plus one) and `visibility`
// ("public"). Each import resolves to a kept file (an edge unless it is the
// importing file itself) or names a package: the node "ext:" + the package
// (attribute `external` true), made once, and an edge. A relative or alias
// import of a file of the tree that the graph leaves out (a test file, one
// skipped for its suffix, one of the other ECMAScript graph, one the walk
// leaves out, a stylesheet or an image) is an edge to that file, which is no
// node: the analysis run drops it and says why. Those of a module where the
// walk never goes, whatever the settings (beside the source root, in a
// folder it skips), are counted here too, in one warning per cause that says
// where the example's module lies. Anything else (a relative import of no file, an
// absolute path, a URL) gives nothing; the imports of no file are counted
// in warnings (lost_imports.hpp). An import of the analysed folder's own
// package or of another the tree's manifests declare, by its name, or under
// a prefix its tsconfig.json files map, is counted, each kind in one
// warning (package_imports.hpp). The files left out
// go into the graph's `left_out`. Duplicate edges stay; the pipeline
// removes them.
//
// A file that cannot be read, is not UTF-8 or yields no tree gets no node;
// all such files are named in one warning. Fails only when the parser
// refuses the grammar. A tree with syntax errors is read as it stands.
//
// build_js reads every file with the JavaScript grammar; build_ts with the
// TSX grammar for ".tsx" files and the TypeScript grammar for the rest.
error::Result<api::FileGraph> build_js(const std::filesystem::path& root, const Options& options);
error::Result<api::FileGraph> build_ts(const std::filesystem::path& root, const Options& options);

}  // namespace plugins::ecmascript::structure
