#include "plugins/languages/go/graph.hpp"

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "platform/file/tree.hpp"
#include "platform/text/escape.hpp"
#include "platform/text/utf8.hpp"
#include "plugins/grammars/grammars.hpp"
#include "plugins/languages/go/import_scan.hpp"
#include "plugins/languages/go/module_path.hpp"
#include "plugins/languages/go/nested_modules.hpp"
#include "plugins/languages/go/settings.hpp"
#include "plugins/languages/go/test_files.hpp"
#include "plugins/languages/shared/guard.hpp"
#include "plugins/languages/shared/held_imports.hpp"
#include "plugins/languages/shared/ignored_files.hpp"
#include "plugins/languages/shared/listing.hpp"
#include "plugins/languages/shared/lost_imports.hpp"
#include "plugins/languages/shared/measure.hpp"
#include "plugins/languages/shared/paths.hpp"
#include "plugins/languages/shared/source.hpp"
#include "plugins/languages/shared/syntax.hpp"
#include "plugins/walker/source_files.hpp"

namespace plugins::go::structure {
namespace {

// Import path of a package -> the ids of its files, in walk order. Each id is
// held once, and shared by every edge to its file.
using PackageIndex = std::unordered_map<std::string, std::vector<api::SharedText>, TextHash, std::equal_to<>>;

// The files of the graph; those left out go into `left_out`, by why. One
// too large to read is left out here, as one never listed: its package's
// other files stand for the package.
std::vector<std::string> list_files(const std::filesystem::path& root, bool skip_tests,
                                    const walker::Switches& switches, std::vector<api::LeftOutFile>& left_out) {
  const GoStructureConfig& s = config();
  std::vector<std::string> files = shared::graph_source_files(root, s.skip_dirs, switches, s.extensions);
  fileio::UnlinkedReader reader;
  std::erase_if(files, [&](const std::string& file) {
    using Why = api::LeftOutFile::Why;
    std::optional<Why> why;
    if (skip_tests && go_is_test_path(file, root)) {
      why = Why::test_file;
    } else if (shared::warn_if_over_limit(reader, file, root, "go")) {
      why = Why::warned;
    }
    if (why) left_out.push_back(api::LeftOutFile{text::repair_utf8(file), *why});
    return why.has_value();
  });
  return files;
}

// The import path of the package of `file`, when it lies below the root.
std::optional<std::string> package_of(std::string_view file, const std::filesystem::path& root,
                                      std::string_view module) {
  const std::optional<std::string> relative = shared::relative_text(file, root);
  if (!relative) return std::nullopt;
  std::string package(module);
  if (const size_t slash = relative->rfind('/'); slash != std::string::npos) {
    package += '/';
    package.append(*relative, 0, slash);
  }
  return package;
}

PackageIndex package_index(const std::vector<std::string>& files, const std::filesystem::path& root,
                           std::string_view module) {
  PackageIndex index;
  for (const std::string& file : files) {
    if (std::optional<std::string> package = package_of(file, root, module)) {
      index[std::move(*package)].push_back(text::repair_utf8(file));
    }
  }
  return index;
}

// The files the graph leaves out, by their packages (their ids are node ids
// already).
PackageIndex left_out_index(const std::vector<api::LeftOutFile>& left_out, const std::filesystem::path& root,
                            std::string_view module) {
  PackageIndex index;
  for (const api::LeftOutFile& file : left_out) {
    if (std::optional<std::string> package = package_of(file.id, root, module)) {
      index[std::move(*package)].push_back(file.id);
    }
  }
  return index;
}

// The text of a Go file; nothing, after a warning, for one larger than a
// source file may be.
error::Result<std::optional<std::string>> read_text(fileio::UnlinkedReader& reader, const std::string& file,
                                                   const std::filesystem::path& root) {
  error::Result<std::optional<std::string>> bytes = shared::read_source_within_limit(reader, file, root, "go");
  if (bytes && *bytes && !text::is_valid_utf8(**bytes))
    return error::Error("cannot read '" + text::shown_path(file) + "': stream did not contain valid UTF-8");
  return bytes;
}

// Reads the files one by one, then makes the graph of them all; the checks
// of the built-in table run before the first node or edge that needs them.
class Builder {
 public:
  // `left_out` holds the files the graph leaves out by their packages: an
  // import of a package of none but those is an edge to each, which ends at
  // no node. `nested` are the modules below the root, whose packages an
  // import outside the root's module may name.
  Builder(std::optional<std::string> module, PackageIndex index, PackageIndex left_out, const NestedModules& nested,
          const std::filesystem::path& root, const shared::IgnoredFiles& ignored)
      : module_(std::move(module)),
        index_(std::move(index)),
        left_out_(std::move(left_out)),
        nested_(nested),
        root_(root),
        tree_(root),
        settings_(config()),
        lost_(ignored),
        held_(ignored) {}

  // Reads and parses `file` (a path of the listing, which outlives the
  // builder) and keeps its line count and its imports for link().
  error::Result<void> add_file(const shared::Parser& parser, const std::string& file) {
    error::Result<std::optional<std::string>> read = read_text(reader_, file, root_);
    if (!read) return std::move(read).error();
    if (!*read) return {};
    const std::string& text = **read;
    found_.clear();
    {
      const shared::Parser::Parse parsed = parser.parse(text);
      if (parsed.over_budget) {
        shared::warn_over_budget(file, text.size(), root_, "go");
        graph_.left_out.push_back(api::LeftOutFile{text::repair_utf8(file), api::LeftOutFile::Why::warned});
        return {};
      }
      if (!parsed.tree) return error::Error("parse failed: " + text::shown_path(file));
      imports(ts_tree_root_node(parsed.tree.get()), text, found_);
    }
    Read& read_file = read_.emplace_back(Read{&file, shared::line_count(text), {}});
    read_file.imports.reserve(found_.size());
    for (const GoImport& one : found_) read_file.imports.push_back(OwnImport{std::string(one.path), one.line});
    return {};
  }

  // The nodes and edges of the files read, in their order: a file's node,
  // the external nodes its imports name first, its edges. A package imported
  // by many files gives an edge from each to each of its files, millions of
  // them: they are counted first, so that their list is made once, at its
  // size, and never copied as it grows.
  void link() {
    std::size_t edges = graph_.edges.size();
    for (const Read& file : read_) {
      for (const OwnImport& one : file.imports) {
        if (!internal(one.path)) ++edges;
        else if (const std::vector<api::SharedText>* targets = files_of(one.path)) edges += targets->size();
      }
    }
    graph_.edges.reserve(edges);
    for (const Read& file : read_) {
      if (!file_checked_) {
        require_node_attribute("loc");
        file_checked_ = true;
      }
      graph_.nodes.push_back(file_node(*file.path, file.loc));
      const api::SharedText id(graph_.nodes.back().id);  // shared by the file's edges
      for (const OwnImport& one : file.imports) add_import(id, *file.path, GoImport{one.path, one.line});
    }
    read_.clear();
  }

  // The graph. A file whose parse ran out of its budget gets no node: the
  // edges of an import of its package that lead to it end at no node, and
  // the analysis run drops them with every other such edge, so that the
  // import leads to the package's other files alone, and to none when it has
  // no other.
  api::FileGraph take() && { return std::move(graph_); }

  // The imports of packages of the module that have no file, counted.
  const shared::LostImports& lost() const { return lost_; }
  // The imports that become external nodes though a module below the root
  // holds their package, counted.
  const shared::HeldImports& held() const { return held_; }

 private:
  // The id is the path repaired as UTF-8; the path it was found at is kept
  // for measuring when the two differ.
  static api::Node file_node(std::string_view path, std::int64_t loc) {
    api::Node node;
    shared::set_file_path(node, path);
    node.name = std::string(shared::file_name(node.id));
    node.kind = "file";
    node.attributes.emplace("loc", loc);
    return node;
  }

  bool internal(std::string_view path) const {
    if (!module_) return false;
    const std::string& m = *module_;
    return path.starts_with(m) && (path.size() == m.size() || path[m.size()] == '/');
  }

  void add_import(const api::SharedText& id, std::string_view file, const GoImport& one) {
    if (!internal(one.path)) {
      if (!nested_.empty()) {
        if (const std::string* module = nested_.module_of(one.path); module && held_.count_as_example(file, one.line))
          held_.describe("imports " + text::quoted(one.path), *module);
      }
      add_external(id, one);
      return;
    }
    const std::vector<api::SharedText>* targets = files_of(one.path);
    if (targets == nullptr) {
      const std::vector<std::string> files = files_on_disk(one.path);
      for (const std::string& target : files) add_edge(id, target, one.line);
      if (files.empty() && lost_.count_as_example(file, one.line)) lost_.describe("imports " + text::quoted(one.path));
      return;
    }
    for (const api::SharedText& target : *targets) {
      if (target != id) add_edge(id, target, one.line);
    }
  }

  // The files of the module's package `path`: those of the graph, else
  // those it leaves out; null when it has none.
  const std::vector<api::SharedText>* files_of(std::string_view path) const {
    if (const auto package = index_.find(path); package != index_.end()) return &package->second;
    if (const auto package = left_out_.find(path); package != left_out_.end()) return &package->second;
    return nullptr;
  }

  // The Go files, in the order of their names, of the folder of the
  // module's package `path` when the walk left it out (a folder it skips,
  // a hidden one, one ignored by git): regular files of the tree with an
  // extension of the language.
  std::vector<std::string> files_on_disk(std::string_view path) const {
    std::vector<std::string> files;
    const std::string& m = *module_;
    const std::filesystem::path folder =
        path.size() == m.size() ? root_ : root_ / std::string(path.substr(m.size() + 1));
    if (tree_.place(folder) != fileio::Place::other) return files;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
      const std::string name = it->path().filename().native();
      const std::optional<std::string_view> extension = walker::extension_of(name);
      if (!extension || !walker::listed_in(settings_.extensions, *extension)) continue;
      if (tree_.place(it->path()) == fileio::Place::regular_file) files.push_back(text::repair_utf8(it->path().native()));
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  void add_external(const api::SharedText& id, const GoImport& one) {
    std::string external = settings_.external_prefix;
    external += one.path;
    auto [known, fresh] = externals_.try_emplace(external);
    if (fresh) {
      require_node_attribute("external");
      api::Node node;
      node.id = external;
      node.kind = "external";
      node.name = std::string(shared::file_name(one.path));
      node.attributes.emplace("external", true);
      graph_.nodes.push_back(std::move(node));
      known->second = external;
    }
    add_edge(id, known->second, one.line);
  }

  void add_edge(const api::SharedText& source, api::SharedText target, std::uint32_t line) {
    uses_edge_kind();
    graph_.edges.push_back(api::Edge{source, std::move(target), "uses", line, {}});
  }

  const std::optional<std::string> module_;
  const PackageIndex index_;
  const PackageIndex left_out_;
  const NestedModules& nested_;
  const std::filesystem::path& root_;
  const fileio::TreeRoot tree_;
  const GoStructureConfig& settings_;
  api::FileGraph graph_;
  std::map<std::string, api::SharedText, std::less<>> externals_;  // external id -> its text for edges
  shared::LostImports lost_;
  shared::HeldImports held_;
  std::vector<GoImport> found_;  // the current file's imports, kept for their storage
  fileio::UnlinkedReader reader_;  // the files, read one after the other
  // A file read, waiting for link().
  struct OwnImport {
    std::string path;
    std::uint32_t line;
  };
  struct Read {
    const std::string* path;
    std::int64_t loc;
    std::vector<OwnImport> imports;
  };
  std::vector<Read> read_;
  bool file_checked_ = false;
};

// The imports of packages of the modules below the root, with the folders
// that declare the example's module and the way out.
void warn_held(const shared::HeldImports& counted, const NestedModules& nested, const std::filesystem::path& root) {
  if (counted.size() == 0) return;
  counted.warn("go", "import becomes an external node though the tree holds its package",
               "imports become external nodes though the tree holds their package", root,
               text::quoted(counted.key()) + " is the module of " + shared::folder_list(nested.folders(counted.key())) +
                   ", and only the go.mod of the analysed folder is read: analyse each module from its own folder, "
                   "where the imports of its own packages give edges");
}

}  // namespace

error::Result<api::FileGraph> build(const std::filesystem::path& root, bool skip_tests,
                                    const walker::Switches& switches, std::span<const std::string> ignore_paths) {
  const GoStructureConfig& s = config();
  std::string fault;
  std::optional<std::string> module = read_module_path(root, s.module_file, s.module_directive, &fault);
  std::vector<api::LeftOutFile> left_out;
  const std::vector<std::string> files = list_files(root, skip_tests, switches, left_out);
  if (files.empty()) return api::FileGraph{};
  if (!fault.empty() && switches.manifests != nullptr) {
    switches.manifests->note((root / s.module_file).native(),
                             fault + "; no import resolves into the module: each is an external node");
  }
  PackageIndex index;
  PackageIndex left_out_packages;
  if (module) {
    index = package_index(files, root, *module);
    left_out_packages = left_out_index(left_out, root, *module);
  }

  error::Result<shared::Parser> parser = shared::Parser::for_grammar(grammars::by_name("go"));
  if (!parser) return std::move(parser).error();
  const NestedModules nested(files, root, s.module_file, s.module_directive);
  const shared::IgnoredFiles ignored(ignore_paths, root);
  Builder builder(std::move(module), std::move(index), std::move(left_out_packages), nested, root, ignored);
  for (const std::string& file : files) {
    if (auto added = shared::analysing(file, [&] { return builder.add_file(*parser, file); }); !added) {
      return std::move(added).error();
    }
  }
  builder.link();
  builder.lost().warn("go", "import of a package of the module finds no file of the tree and gives no edge",
                      "imports of packages of the module find no file of the tree and give no edge", root,
                      "; the module holds no such package");
  warn_held(builder.held(), nested, root);
  api::FileGraph graph = std::move(builder).take();
  graph.left_out.insert(graph.left_out.begin(), std::make_move_iterator(left_out.begin()),
                        std::make_move_iterator(left_out.end()));
  return graph;
}

}  // namespace plugins::go::structure
