// The contract between the core and the language plugins: the twelve
// operations every plugin offers, and the plain records they pass.
//
// A plugin is a stateless singleton with static storage duration, one per
// language, never copied or destroyed before the process ends; every
// operation is const. What a plugin caches (its parsed configuration,
// resolved grammar tables) lives in function-local statics of its own code.
// The core reaches plugins through the registry (registry.hpp) and calls them
// by language id through the dispatch functions of cli/dispatch.hpp.
//
// The "language table" every operation takes is the effective configuration
// of the language: the plugin's own `config()`, with the project's
// [plugins.base] and then [plugins.<lang>] tables merged over it
// (`deep_merge`). A caller that holds no table for a language passes an empty
// table.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/error/error.hpp"
#include "platform/toml/toml.hpp"
#include "plugin-api/attribute_spec.hpp"
#include "plugin-api/kind_spec.hpp"
#include "plugin-api/list_patch.hpp"
#include "plugin-api/node.hpp"
#include "plugin-api/principle.hpp"
#include "plugin-api/walk_context.hpp"

namespace api {

// The measured counts of one file or one function: Halstead's distinct and
// total operators and operands, then the structural and line counts. The core
// hands them on to the metric engine unread; plugins fill them.
struct AstMetrics {
  double eta1 = 0;
  double eta2 = 0;
  double n1 = 0;
  double n2 = 0;
  double spaces = 0;
  double branches = 0;
  double cognitive = 0;
  double exits = 0;
  double args = 0;
  double closures = 0;
  double sloc = 0;
  double lloc = 0;
  double cloc = 0;
  double blank = 0;
  double tloc = 0;
  double span_sloc = 0;

  friend bool operator==(const AstMetrics&, const AstMetrics&) = default;
};

// The switches of a directory walk, from the language's [ignore] settings.
// The embedded project defaults hold the real defaults; these initialisers
// only mirror them for callers that build the record by hand.
struct WalkOptions {
  // The project's ignore globs, repository-relative. The run removes the
  // nodes they match; a plugin reads them only to count nothing of those
  // files' imports (plugins/languages/shared/ignored_files.hpp).
  std::vector<std::string> paths;
  bool tests = true;         // leave test files and test code out of the graph
  bool gitignore = true;     // honour .gitignore, info/exclude, global excludes
  bool ignore_files = true;  // honour .ignore files
  bool hidden = true;        // skip hidden files and directories
  // What every walk of the run shares (walk_context.hpp): the files git
  // tracks, walked whatever git's ignore rules say (none: the rules apply
  // to every file), and where the walks note what they cannot reach (none:
  // it is passed over without a word).
  std::shared_ptr<Tracked> tracked = nullptr;
  std::shared_ptr<Unreached> unreached = nullptr;
  // The ignore files the walks have read and compiled, taken by the walks
  // after (none: each walk reads its own).
  std::shared_ptr<KeptIgnoreFiles> kept_ignores = nullptr;
  // Where the plugins note the manifests they cannot read (none: they are
  // passed over without a word).
  std::shared_ptr<UnreadManifests> manifests = nullptr;

  friend bool operator==(const WalkOptions&, const WalkOptions&) = default;
};

// A file of the tree that the graph holds no node of, left out by a rule of
// the language.
struct LeftOutFile {
  enum class Why : std::uint8_t {
    test_file,    // a test file, while test files are left out
    skip_suffix,  // named as generated, configuration, minified or bundled
    warned,       // said already: too large, its parse ran out of its budget, or
                  // where the language's walk never goes, whatever the settings
    other_graph,  // a source of the language's sibling (JavaScript's for TypeScript)
  };
  std::string id;  // the path as a node id reads it
  Why why = Why::test_file;

  friend bool operator==(const LeftOutFile&, const LeftOutFile&) = default;
};

// What `structure` returns: nodes and edges in the order the plugin produced
// them (the pipeline sorts and filters them later), and the files it left
// out. An edge may lead to a file of the tree that is no node (an import of
// a test file): the analysis run drops every such edge, and says why by
// what `left_out` says of its end.
struct FileGraph {
  std::vector<Node> nodes;
  std::vector<Edge> edges;
  std::vector<LeftOutFile> left_out = {};

  friend bool operator==(const FileGraph&, const FileGraph&) = default;
};

// Whether a file that a walk lists is one the graph reads, asked with the
// file's path as the walk joins it onto its root.
using FileFilter = std::function<bool(std::string_view path)>;

// A per-file measurement: node id and its counts.
using FileMeasurement = std::pair<std::string, AstMetrics>;

// A file node that `metrics` found it cannot measure because the parse of
// its file ran out of its budget of work: the core leaves the node out of the
// graph, with every edge that touches it, after a warning that names the
// file and gives the reason ("parsing it takes more than …").
struct LeftOut {
  std::string id;
  std::string reason;

  friend bool operator==(const LeftOut&, const LeftOut&) = default;
};

// What `metrics` returns: one measurement per file node measured, in node
// order, and the file nodes left out.
struct Measurements {
  std::vector<FileMeasurement> measured;
  std::vector<LeftOut> left_out;

  friend bool operator==(const Measurements&, const Measurements&) = default;
};
// A function measurement: the function-level node and its counts.
using FunctionMeasurement = std::pair<Node, AstMetrics>;
// Takes function measurements one at a time: the node, to keep, and its
// counts, to read during the call.
using FunctionSink = std::function<void(Node&& node, const AstMetrics& counts)>;
// Tool name and version text, for the snapshot's versions map.
using ToolVersion = std::pair<std::string, std::string>;
// Root name and directory path, for the snapshot's roots map.
using NamedRoot = std::pair<std::string, std::string>;

// The static description of one level a language produces ("files" or
// "functions"): the half of a level graph that does not depend on the code.
struct LevelView {
  std::string name;
  // Default grouping of the nodes; set only where a language has one.
  std::optional<Grouping> grouping;
  EdgeKinds edge_kinds;
  AttributeSpecs node_attributes;
  AttributeSpecs edge_attributes;
  AttributeGroups attribute_groups;
  NodeKinds node_kinds;
  CycleKinds cycle_kinds;

  friend bool operator==(const LevelView&, const LevelView&) = default;
};

class LanguagePlugin {
 public:
  virtual ~LanguagePlugin() = default;

  // 1. The language id ("c", "js", "cpp", "csharp", "python", "ts", "rust",
  //    "go", "md"), matched byte for byte; points to static storage.
  virtual std::string_view name() const = 0;

  // 2. The plugin's built-in configuration, a fresh copy on every call.
  virtual toml::table config() const = 0;

  // 3. Whether the tree under `root` holds this language.
  virtual bool detect(const toml::table& lang, const std::filesystem::path& root,
                      const WalkOptions& walk) const = 0;

  // 4. The levels the language produces, "files" first.
  virtual std::vector<LevelView> levels(const toml::table& lang) const = 0;

  // 5. The file-level dependency graph. Nodes of kind "file" are the source
  //    files analysed, the ones measured later. An error ends this
  //    language's analysis.
  virtual error::Result<FileGraph> structure(const toml::table& lang,
                                             const std::filesystem::path& root,
                                             const WalkOptions& walk) const = 0;

  // 6. One measurement per node of kind "file" whose source could be read
  //    and measured; other nodes and unreadable files yield nothing, a file
  //    whose parse runs out of its budget is left out. An error (the
  //    analysis of one file that failed, the file named) ends this
  //    language's analysis.
  virtual error::Result<Measurements> metrics(const toml::table& lang, std::span<const Node> nodes) const = 0;

  // 7. One function-level node with its counts per function unit found in
  //    the source of each node of kind "file"; an error as for `metrics`.
  virtual error::Result<std::vector<FunctionMeasurement>> functions(const toml::table& lang,
                                                                    std::span<const Node> nodes) const = 0;

  //    The same measurements handed to `take` one at a time, in the same
  //    order, so that a caller keeps the nodes without a list of them all
  //    with their counts; by default the list of `functions` handed over.
  virtual error::Result<void> each_function(const toml::table& lang, std::span<const Node> nodes,
                                            const FunctionSink& take) const;

  // 8. Tool versions that belong in the snapshot; none by default.
  virtual std::vector<ToolVersion> versions(const toml::table& lang,
                                            const std::filesystem::path& root,
                                            const WalkOptions& walk) const;

  // 9. Extra named source roots; none by default.
  virtual std::vector<NamedRoot> roots(const toml::table& lang,
                                       const std::filesystem::path& root) const;

  // 10. The language's design principles with their links resolved.
  virtual std::vector<Principle> principles(const toml::table& lang,
                                            const WalkOptions& walk) const = 0;

  // 11. The metric specifications with the language's [specs] overrides of
  //     their descriptions applied.
  virtual AttributeSpecs apply_spec_overrides(const toml::table& lang,
                                              AttributeSpecs specs) const = 0;

  // 12. The language's [report] list patches; by default read from the
  //     language table's "report" key.
  virtual ReportOverride report_override(const toml::table& lang) const;

  //    Which of the files below `root` that the walk of `structure` lists
  //    (by extension, outside the folders it skips) its graph reads with
  //    `walk`: false for one the language leaves out by a rule of its own,
  //    a test file while test files are left out, one outside the folder it
  //    reads from, one it finds no module name for. By default no filter
  //    (an empty one): every listed file is read. The plugin's built-in
  //    table decides, never a project's.
  virtual FileFilter graph_reads(const std::filesystem::path& root, const WalkOptions& walk) const;

  //    The top-level keys of the language table that the operations read
  //    from the table they are handed, so that a project's setting of one
  //    changes the analysis; every other key of `config()` is read as built
  //    in, whatever a project sets (the configuration loader warns of such
  //    a setting). By default every key of `config()`.
  virtual std::vector<std::string> project_keys() const;
};

}  // namespace api
