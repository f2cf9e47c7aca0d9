#include "plugins/languages/python/graph.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "platform/file/tree.hpp"
#include "platform/file/way_down.hpp"
#include "platform/text/folder.hpp"
#include "platform/text/escape.hpp"
#include "platform/text/lists.hpp"
#include "platform/text/utf8.hpp"
#include "plugins/grammars/grammars.hpp"
#include "plugins/languages/python/held_packages.hpp"
#include "plugins/languages/python/import_scan.hpp"
#include "plugins/languages/python/modules.hpp"
#include "plugins/languages/python/package_folders.hpp"
#include "plugins/languages/python/prefixed_index.hpp"
#include "plugins/languages/python/resolve.hpp"
#include "plugins/languages/python/settings.hpp"
#include "plugins/languages/python/test_files.hpp"
#include "plugins/languages/shared/graph_nodes.hpp"
#include "plugins/languages/shared/guard.hpp"
#include "plugins/languages/shared/held_imports.hpp"
#include "plugins/languages/shared/ignored_files.hpp"
#include "plugins/languages/shared/listing.hpp"
#include "plugins/languages/shared/lost_imports.hpp"
#include "plugins/languages/shared/paths.hpp"
#include "plugins/languages/shared/source.hpp"
#include "plugins/languages/shared/syntax.hpp"
#include "plugins/walker/source_files.hpp"

namespace plugins::python::structure {
namespace {

// One listed file with its dotted name.
struct Listed {
  std::string path;
  std::string module;
};

// The files of the graph; those left out go into `left_out`, by why, and
// by their dotted names into `tests` (the test files) or `warned` (those too
// large).
std::vector<Listed> list_modules(const std::filesystem::path& root, bool skip_tests, const walker::Switches& switches,
                                 ModuleIndex& tests, ModuleIndex& warned, std::vector<api::LeftOutFile>& left_out) {
  const Settings& s = config();
  std::vector<Listed> listed;
  fileio::UnlinkedReader reader;
  for (std::string& file : shared::graph_source_files(root, s.skip_dirs, switches, s.extensions)) {
    std::optional<std::string> module = file_to_module_path(root, file);
    if (skip_tests && py_is_test_path(file, root)) {
      std::string id = text::repair_utf8(file);
      if (module) tests.insert_or_assign(std::move(*module), id);
      left_out.push_back(api::LeftOutFile{std::move(id), api::LeftOutFile::Why::test_file});
      continue;
    }
    if (!module) continue;
    // A file too large to read is left out here, as one never listed: no
    // import then resolves to it (an absolute one names an external
    // package, as for a missing module).
    if (shared::warn_if_over_limit(reader, file, root, "python")) {
      std::string id = text::repair_utf8(file);
      warned.insert_or_assign(std::move(*module), id);
      left_out.push_back(api::LeftOutFile{std::move(id), api::LeftOutFile::Why::warned});
      continue;
    }
    listed.push_back(Listed{std::move(file), std::move(*module)});
  }
  return listed;
}

// The folders on the way to the files (paths below the root, sorted by
// their bytes, so that the files of one folder come together), but the
// root, that hold a distribution's marker, as detection finds one. Each
// folder is reached once, from the one above it: a path opened from the
// root for each folder would cost the square of a deep tree's depth.
std::vector<std::string> marker_folders(std::span<const std::string> files, const std::filesystem::path& root) {
  const std::vector<std::string>& markers = config().markers;
  const fileio::TreeRoot tree(root);
  fileio::WayDown way(fileio::Descriptor(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)));
  if (way.folder() < 0) return {};
  // Whether the deepest folder of the way, `folder` below the root, holds
  // a marker: one that is a link is judged by where it leads inside the
  // tree, as detection judges it.
  std::string path;
  const auto marked = [&](std::string_view folder) {
    for (const std::string& marker : markers) {
      struct stat st {};
      if (::fstatat(way.folder(), marker.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (!S_ISLNK(st.st_mode)) return true;
      path.assign(folder).append("/").append(marker);
      const fileio::Place place = tree.place(path);
      if (place == fileio::Place::regular_file || place == fileio::Place::other) return true;
    }
    return false;
  };
  std::vector<std::string> found;
  for (const std::string_view file : files) {
    const std::string_view folder = text::folder_of(file);
    way.follow(folder, O_PATH, [&](std::size_t end) {
      if (marked(folder.substr(0, end))) found.emplace_back(folder.substr(0, end));
    });
  }
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

// The folders below the root that distributions keep: those on the way to
// the files (paths below the root), but the root, that hold a
// distribution's marker, as detection finds one, and the folders the build
// settings of each name.
struct Distributions {
  std::vector<std::string> markers;
  std::vector<std::string> named;
};

Distributions distributions(std::span<const std::string> files, const fileio::TreeRoot& tree,
                            api::UnreadManifests* notes) {
  Distributions found{marker_folders(files, tree.path()), {}};
  for (const std::string& folder : found.markers) {
    std::vector<std::string> named = package_folders_of(tree, folder, notes);
    found.named.insert(found.named.end(), std::make_move_iterator(named.begin()), std::make_move_iterator(named.end()));
  }
  return found;
}

// Where an absolute import that names no module from the root is looked up
// once more, as dotted prefixes: "src." for a top-level `src` directory that
// is not a package, then each folder the root's build settings name
// (`own_folders`).
std::vector<std::string> search_prefixes(const std::filesystem::path& root, std::span<const std::string> own_folders) {
  std::vector<std::string> prefixes;
  std::set<std::string, std::less<>> taken;
  std::error_code ec;
  if (std::filesystem::is_directory(root / "src", ec) &&
      !std::filesystem::exists(root / "src" / imports::config().package_init_file, ec)) {
    prefixes.emplace_back("src.");
    taken.emplace("src.");
  }
  for (const std::string& folder : own_folders) {
    std::string prefix = folder + ".";
    std::replace(prefix.begin(), prefix.end(), '/', '.');
    if (taken.insert(prefix).second) prefixes.push_back(std::move(prefix));
  }
  return prefixes;
}

std::string_view visibility(std::string_view module, const Settings& s) {
  const size_t dot = module.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? module : module.substr(dot + 1);
  if (last.size() >= 2 && last.starts_with("__") && !last.ends_with("__")) return s.private_word;
  if (last.starts_with('_')) return s.restricted_word;
  return s.public_word;
}

// One listed file read and parsed: its line count and imports; no line
// count for one left out (grown past the size limit since it was listed, or
// whose parse ran out of its budget), which is said at once.
struct Scan {
  std::optional<std::int64_t> loc;
  std::vector<PythonImport> found;
};

error::Result<Scan> scan_file(const shared::Parser& parser, fileio::UnlinkedReader& reader, const Listed& file,
                              const std::filesystem::path& root) {
  error::Result<std::optional<std::string>> read = shared::read_source_within_limit(reader, file.path, root, "python");
  if (!read) return std::move(read).error();
  Scan scan;
  if (!*read) return scan;
  const std::string& bytes = **read;
  const shared::Parser::Parse parsed = parser.parse(bytes);
  if (parsed.over_budget) {
    shared::warn_over_budget(file.path, bytes.size(), root, "python");
    return scan;
  }
  if (!parsed.tree) return error::Error("parse failed: " + text::shown_path(file.path));
  imports(ts_tree_root_node(parsed.tree.get()), bytes, scan.found);
  scan.loc = shared::line_count(bytes);
  return scan;
}

// Builds the graph file by file from the scans; the checks of the built-in
// table run once, before the first node or edge that needs them.
class Builder {
 public:
  // `tests` are the test files left out, `warned` the files too large or
  // too long to parse, by their dotted names. An import that names test
  // files alone is an edge to each, which ends at no node, and no package
  // either; so is a relative import that names files too large alone (an
  // absolute one names an outside package, as when the module is missing).
  // `held` are the modules the tree keeps where imports are not resolved
  // from; `prefixes` where an absolute import is looked up once more
  // (search_prefixes).
  Builder(const ModuleIndex& index, const ModuleIndex& tests, const ModuleIndex& warned, const HeldModules& held,
          std::span<const std::string> prefixes, const std::filesystem::path& root, const shared::IgnoredFiles& ignored)
      : index_(index),
        tests_(tests),
        warned_(warned),
        held_(held),
        prefixed_(index, prefixes),
        prefixed_tests_(tests, prefixes),
        tree_(root),
        settings_(config()),
        lost_(ignored),
        held_imports_(ignored) {}

  void add_file(const Listed& file, const Scan& scan) {
    if (!file_checked_) {
      require_node_attribute("visibility");
      require_node_attribute("loc");
      file_checked_ = true;
    }
    graph_.nodes.push_back(shared::file_node(file.path, *scan.loc, visibility(file.module, settings_)));
    const api::SharedText id = ids_.get(std::string_view(graph_.nodes.back().id));  // shared by the file's edges
    const imports::Importer importer{file.module, is_package_init(file.path)};
    for (const PythonImport& one : scan.found) add_import(id, file.path, importer, one);
  }

  api::FileGraph take() && { return std::move(graph_); }

  // The relative imports that find no module, counted.
  const shared::LostImports& lost() const { return lost_; }
  // The absolute ones that become external nodes though the tree holds
  // their package, counted.
  const shared::HeldImports& held() const { return held_imports_; }

 private:
  // A from-import as written: "from .util import a, b" ("*" for none).
  static std::string statement(const PythonImport& one) {
    std::string text = "from " + text::escape_controls(one.module) + " import ";
    if (one.names.empty()) text += "*";
    for (size_t i = 0; i < one.names.size(); ++i) {
      if (i != 0) text += ", ";
      text::append_escaped(text, one.names[i]);
    }
    return text;
  }

  void add_import(const api::SharedText& id, std::string_view path, const imports::Importer& importer,
                  const PythonImport& one) {
    std::vector<std::string_view> targets = imports::resolve(one.module, one.names, importer, index_);
    const bool absolute = !one.module.empty() && !one.module.starts_with('.');
    if (targets.empty() && absolute) targets = prefixed_.resolve(one.module, one.names, importer);
    if (targets.empty()) targets = left_out_files(importer, one, absolute);
    if (targets.empty()) {
      if (absolute) {
        add_external(id, path, importer, one);
      } else if (!one.module.empty()) {
        if (std::optional<std::string> file = file_on_disk(importer, one)) {
          add_edge(id, *file, one.line);
        } else if (lost_.count_as_example(path, one.line)) {
          lost_.describe(statement(one));
        }
      }
      return;
    }
    for (std::string_view target : targets) {
      if (target != id) add_edge(id, target, one.line);
    }
  }

  // The files left out that an import names, as `resolve` finds them.
  std::vector<std::string_view> left_out_files(const imports::Importer& importer, const PythonImport& one,
                                               bool absolute) const {
    std::vector<std::string_view> found;
    if (!tests_.empty()) {
      found = imports::resolve(one.module, one.names, importer, tests_);
      if (found.empty() && absolute) found = prefixed_tests_.resolve(one.module, one.names, importer);
    }
    if (found.empty() && !absolute && !warned_.empty()) found = imports::resolve(one.module, one.names, importer, warned_);
    return found;
  }

  // The first module a relative import names that is a regular file of the
  // tree all the same, one the walk leaves out (ignored by git, in a hidden
  // folder): "a/b" joined onto the root with a dotted extension, or with
  // "/" and the package init file. Each name is looked at from the folders
  // held near the one looked at before (TreeRoot::place_nearby), so that
  // the imports of a deep nest cost the folders between them, not the
  // depth of each.
  std::optional<std::string> file_on_disk(const imports::Importer& importer, const PythonImport& one) const {
    const imports::Settings& m = imports::config();
    std::string path;
    for (std::string& dotted : imports::candidates(one.module, one.names, importer)) {
      if (dotted.empty()) continue;
      std::replace(dotted.begin(), dotted.end(), '.', '/');
      const std::string stem = tree_.path().native() + "/" + dotted;
      for (const std::string& extension : m.dotted_extensions) {
        path = stem + extension;
        if (tree_.place_nearby(path) == fileio::Place::regular_file) return text::repair_utf8(path);
      }
      path = stem + "/" + m.package_init_file;
      if (tree_.place_nearby(path) == fileio::Place::regular_file) return text::repair_utf8(path);
    }
    return std::nullopt;
  }

  void add_external(const api::SharedText& id, std::string_view path, const imports::Importer& importer,
                    const PythonImport& one) {
    if (!held_.empty()) count_held(path, importer, one);
    const std::string_view package = std::string_view(one.module).substr(0, one.module.find('.'));
    std::string external = settings_.external_prefix + std::string(package);
    if (externals_.insert(external).second) {
      require_node_attribute("external");
      graph_.nodes.push_back(shared::external_node(external, package));
    }
    add_edge(id, external, one.line);
  }

  // Counts an import that becomes an external node when another root of
  // the tree would resolve it: the first module it names that a root holds,
  // in the order of the resolution, is what the warning names.
  void count_held(std::string_view path, const imports::Importer& importer, const PythonImport& one) {
    imports::find_candidate(one.module, one.names, importer, [&](std::string_view candidate) {
      if (!held_.holds(candidate)) return false;
      if (held_imports_.count_as_example(path, one.line)) held_imports_.describe("imports " + text::quoted(one.module), candidate);
      return true;
    });
  }

  // The edges that name one file share its id: a module imported by many
  // files is named once.
  void add_edge(const api::SharedText& source, std::string_view target, std::uint32_t line) {
    if (!edge_checked_) {
      require_uses_edge_kind();
      edge_checked_ = true;
    }
    graph_.edges.push_back(api::Edge{source, ids_.get(target), "uses", line, {}});
  }

  const ModuleIndex& index_;
  const ModuleIndex& tests_;
  const ModuleIndex& warned_;
  const HeldModules& held_;
  // The index and the test files, below the prefixes where an absolute
  // import is looked up once more (search_prefixes).
  const imports::PrefixedIndex prefixed_;
  const imports::PrefixedIndex prefixed_tests_;
  const fileio::TreeRoot tree_;
  const Settings& settings_;
  api::FileGraph graph_;
  std::set<std::string, std::less<>> externals_;
  api::SharedTexts ids_;  // the ids the edges name
  shared::LostImports lost_;
  shared::HeldImports held_imports_;
  bool file_checked_ = false;
  bool edge_checked_ = false;
};

// The imports of modules the tree keeps below another folder, with the
// folders that hold the example's module, those the graph resolves from
// (`own_folders`: the root's build settings name them) and the way out.
void warn_held(const shared::HeldImports& counted, const HeldModules& held, std::span<const std::string> own_folders,
               const std::filesystem::path& root) {
  if (counted.size() == 0) return;
  std::vector<std::string> besides_src;
  std::copy_if(own_folders.begin(), own_folders.end(), std::back_inserter(besides_src),
               [](const std::string& folder) { return folder != "src"; });
  const std::string from =
      besides_src.empty()
          ? "the analysed folder and its src"
          : "the analysed folder, its src" + std::string(besides_src.size() == 1 ? " and " : ", ") +
                text::listed_escaped(std::span(besides_src).first(std::min<size_t>(besides_src.size(), 3)),
                                     besides_src.size(), " and ");
  counted.warn("python", "import becomes an external node though the tree holds its module",
               "imports become external nodes though the tree holds their module", root,
               text::quoted(counted.key()) + " lies in " + shared::folder_list(held.folders(counted.key())) +
                   ", and imports resolve from " + from +
                   " alone: analyse each distribution from its own folder, where the imports of its own modules "
                   "give edges");
}

}  // namespace

error::Result<api::FileGraph> build(const std::filesystem::path& root, bool skip_tests,
                                    const walker::Switches& switches, std::span<const std::string> ignore_paths) {
  ModuleIndex tests;
  ModuleIndex warned;
  std::vector<api::LeftOutFile> left_out;
  const std::vector<Listed> files = list_modules(root, skip_tests, switches, tests, warned, left_out);
  if (files.empty()) return api::FileGraph{};
  error::Result<shared::Parser> parser = shared::Parser::for_grammar(grammars::by_name("python"));
  if (!parser) return std::move(parser).error();
  // Every file is read and parsed before any import is resolved: one left
  // out on the way is then left out of the index too, as one never listed.
  std::vector<Scan> scans;
  scans.reserve(files.size());
  {
    fileio::UnlinkedReader reader;  // its folders held for the reading alone
    for (const Listed& file : files) {
      error::Result<Scan> scan = shared::analysing(file.path, [&] { return scan_file(*parser, reader, file, root); });
      if (!scan) return std::move(scan).error();
      scans.push_back(std::move(*scan));
    }
  }
  // The index rule of module_index(), over the names already computed.
  ModuleIndex index;
  for (size_t i = 0; i < files.size(); ++i) {
    if (scans[i].loc) {
      index.insert_or_assign(files[i].module, text::repair_utf8(files[i].path));
    } else {
      warned.insert_or_assign(files[i].module, text::repair_utf8(files[i].path));
      left_out.push_back(api::LeftOutFile{text::repair_utf8(files[i].path), api::LeftOutFile::Why::warned});
    }
  }

  std::vector<std::string> below_root;
  below_root.reserve(files.size());
  for (const Listed& file : files) {
    if (std::optional<std::string> relative = shared::relative_text(file.path, root)) {
      below_root.push_back(std::move(*relative));
    }
  }
  const fileio::TreeRoot tree(root);
  const std::vector<std::string> own_folders = package_folders_of(tree, "", switches.manifests);
  const Distributions below = distributions(below_root, tree, switches.manifests);
  const HeldModules held(below_root, below.markers, below.named, own_folders);

  const shared::IgnoredFiles ignored(ignore_paths, root);
  Builder builder(index, tests, warned, held, search_prefixes(root, own_folders), root, ignored);
  for (size_t i = 0; i < files.size(); ++i) {
    if (!scans[i].loc) continue;
    if (auto added = shared::analysing(files[i].path, [&] { builder.add_file(files[i], scans[i]); }); !added) {
      return std::move(added).error();
    }
  }
  builder.lost().warn("python", "relative import finds no module of the tree and gives no edge",
                      "relative imports find no module of the tree and give no edge", root, "");
  warn_held(builder.held(), held, own_folders, root);
  api::FileGraph graph = std::move(builder).take();
  graph.left_out = std::move(left_out);
  return graph;
}

}  // namespace plugins::python::structure
