#include "plugins/languages/ecmascript/graph.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "plugin-api/log.hpp"
#include "platform/text/escape.hpp"
#include "platform/text/utf8.hpp"
#include "plugins/grammars/grammars.hpp"
#include "plugins/languages/ecmascript/base_url_imports.hpp"
#include "plugins/languages/ecmascript/choice.hpp"
#include "plugins/languages/ecmascript/imports.hpp"
#include "plugins/languages/ecmascript/modules.hpp"
#include "plugins/languages/ecmascript/outside_source.hpp"
#include "plugins/languages/ecmascript/package_imports.hpp"
#include "plugins/languages/ecmascript/settings.hpp"
#include "plugins/languages/ecmascript/test_files.hpp"
#include "plugins/languages/ecmascript/workspace.hpp"
#include "plugins/languages/shared/graph_nodes.hpp"
#include "plugins/languages/shared/guard.hpp"
#include "plugins/languages/shared/ignored_files.hpp"
#include "plugins/languages/shared/listing.hpp"
#include "plugins/languages/shared/lost_imports.hpp"
#include "plugins/languages/shared/paths.hpp"
#include "plugins/languages/shared/source.hpp"
#include "plugins/languages/shared/syntax.hpp"
#include "plugins/walker/source_files.hpp"

namespace plugins::ecmascript::structure {
namespace {

using GrammarFor = const TSLanguage* (*)(std::string_view path);

const TSLanguage* javascript_grammar(std::string_view) { return grammars::by_name("javascript"); }

// The files of the graph; those the rules leave out go into `left_out`, by
// why. One too large to read is left out here, as one never listed: no
// import then resolves to it.
std::vector<std::string> kept_files(const std::filesystem::path& root, const std::filesystem::path& source_root,
                                    const Options& options, std::string_view lang,
                                    std::vector<api::LeftOutFile>& left_out) {
  // Walked as the walk from the analysed folder would walk it: the ignore
  // files on the way down to the source root apply.
  walker::Switches switches = options.switches;
  switches.analysed = root;
  std::vector<std::string> files =
      shared::graph_source_files(source_root, cfg::skip_lists().skip_dirs, switches, options.walk_extensions);
  fileio::UnlinkedReader reader;
  std::erase_if(files, [&](const std::string& file) {
    using Why = api::LeftOutFile::Why;
    std::optional<Why> why;
    if (has_skip_suffix(file, source_root)) {
      why = Why::skip_suffix;
    } else if (options.skip_tests && ecmascript_is_test_path(file, source_root)) {
      why = Why::test_file;
    } else if (shared::warn_if_over_limit(reader, file, root, lang)) {
      why = Why::warned;
    }
    if (why) left_out.push_back(api::LeftOutFile{text::repair_utf8(file), *why});
    return why.has_value();
  });
  return files;
}

// One file read and parsed: its line count and imports.
struct Scan {
  const std::string* path = nullptr;
  // Where the file is read from, when not at `path`: below a source root
  // that is a link inside the tree, the same file by its real folders.
  std::string read_path;
  std::int64_t loc = 0;
  std::vector<imports::Import> found;
};

enum class Scanned : std::uint8_t { yes, skipped, left_out };

// Reads and parses one file into `scan`: `skipped` when it cannot be read as
// text or parsed; `left_out` when it has grown past the size limit since it
// was listed or its parse ran out of its budget, which is said at once.
// A parser of its own for each file: one kept from file to file parses more
// slowly.
error::Result<Scanned> scan_file(GrammarFor grammar_for, fileio::UnlinkedReader& reader, const std::string& path,
                                 const std::filesystem::path& root, std::string_view lang, Scan& scan) {
  error::Result<shared::Parser> parser = shared::Parser::for_grammar(grammar_for(path));
  if (!parser) return std::move(parser).error();
  const std::string& from = scan.read_path.empty() ? path : scan.read_path;
  const error::Result<std::optional<std::string>> read = shared::read_source_within_limit(reader, from, root, lang);
  if (read && !*read) return Scanned::left_out;
  if (!read || !text::is_valid_utf8(**read)) return Scanned::skipped;
  const std::string& text = **read;
  const shared::Parser::Parse parsed = parser->parse(text);
  if (parsed.over_budget) {
    shared::warn_over_budget(path, text.size(), root, lang);
    return Scanned::left_out;
  }
  if (!parsed.tree) return Scanned::skipped;
  scan.path = &path;
  scan.loc = shared::line_count(text);
  scan.found = imports::extract(ts_tree_root_node(parsed.tree.get()), text);
  return Scanned::yes;
}

// Builds the graph file by file from the scans; the checks of the built-in
// table run each time a node or edge that needs them is made.
class Builder {
 public:
  // `workspace` is what the tree's manifests declare, by which the imports
  // of its own packages that become external nodes are counted; `walked`
  // are the extensions of the graph's files.
  Builder(const Resolution& where, const Workspace& workspace, std::span<const std::string> walked,
          const shared::IgnoredFiles& ignored)
      : where_(where),
        walked_(walked),
        ignored_(ignored),
        lost_declaration_(ignored),
        lost_alias_(ignored),
        lost_relative_(ignored),
        packages_(where.root, workspace, ignored),
        base_urls_(where, workspace, ignored),
        outside_source_(ignored),
        in_skipped_folder_(ignored) {}

  void add_file(const Scan& scan) {
    const std::string& path = *scan.path;
    std::string id = text::repair_utf8(path);
    if (files_.insert(id).second) {
      cfg::require_node_attribute("visibility");
      cfg::require_node_attribute("loc");
      graph_.nodes.push_back(shared::file_node(path, scan.loc, cfg::visibility_public()));
      if (!scan.read_path.empty()) graph_.nodes.back().found_path = scan.read_path;
    }
    for (const imports::Import& one : scan.found) add_import(id, path, one);
  }

  api::FileGraph take() && { return std::move(graph_); }

  // The lost imports, each counted: those of a declaration file, the others
  // under the alias prefix, the other relative ones.
  const shared::LostImports& lost_declaration() const { return lost_declaration_; }
  const shared::LostImports& lost_alias() const { return lost_alias_; }
  const shared::LostImports& lost_relative() const { return lost_relative_; }
  // The imports that become external nodes though the tree holds what they
  // name, counted.
  const PackageImports& package_imports() const { return packages_; }
  const BaseUrlImports& base_url_imports() const { return base_urls_; }
  // The imports of a module where the walk never goes, whatever the
  // settings, counted with the module as key: one outside the source root,
  // one in a folder the walk skips.
  const shared::HeldImports& outside_source() const { return outside_source_; }
  const shared::HeldImports& in_skipped_folder() const { return in_skipped_folder_; }

 private:
  void add_import(const std::string& id, std::string_view path, const imports::Import& one) {
    Resolved resolved = resolve_specifier(one.specifier, path, where_);
    if (resolved.target) {
      if (resolved.kind == Resolved::Target::left_out) note_left_out(*resolved.target, path, one);
      if (*resolved.target != id) add_edge(id, std::move(*resolved.target), one.line);
      return;
    }
    if (resolved.lost != Resolved::Lost::no) {
      shared::LostImports& lost = resolved.declaration                   ? lost_declaration_
                                  : resolved.lost == Resolved::Lost::alias ? lost_alias_
                                                                           : lost_relative_;
      if (lost.count_as_example(path, one.line)) lost.describe("imports " + text::quoted(one.specifier));
      return;
    }
    const std::optional<std::string_view> package = external_package(one.specifier);
    if (!package) return;
    if (!packages_.count(path, one.line, one.specifier, *package)) base_urls_.count(path, one.line, one.specifier);
    std::string external = cfg::external_prefix() + std::string(*package);
    if (externals_.insert(external).second) {
      cfg::require_node_attribute("external");
      graph_.nodes.push_back(shared::external_node(external, *package));
    }
    add_edge(id, std::move(external), one.line);
  }

  // A module an import leads to that the graph leaves out. One where the
  // walk never goes, whatever the settings (outside the source root, in a
  // folder it skips), is said at once, its import counted (unless the
  // ignore rules remove the module: the project chose to leave it out).
  // Else it is of the sibling graph when its extension is none the graph
  // walks. Each file is noted once.
  void note_left_out(const std::string& target, std::string_view path, const imports::Import& one) {
    using Why = api::LeftOutFile::Why;
    const std::optional<std::string> relative = shared::relative_text(target, where_.source_root);
    shared::HeldImports* unwalked = nullptr;
    if (!relative) {
      unwalked = &outside_source_;
    } else if (walker::below_listed_folder(*relative, cfg::skip_lists().skip_dirs)) {
      unwalked = &in_skipped_folder_;
    }
    if (unwalked != nullptr) {
      if (ignored_.contains(target)) return;
      if (unwalked->count_as_example(path, one.line)) unwalked->describe("imports " + text::quoted(one.specifier), target);
      if (noted_.insert(target).second) graph_.left_out.push_back(api::LeftOutFile{target, Why::warned});
      return;
    }
    const std::optional<std::string_view> extension = walker::extension_of(shared::file_name(target));
    if (!extension || walker::listed_in(walked_, *extension)) return;
    if (noted_.insert(target).second) graph_.left_out.push_back(api::LeftOutFile{target, Why::other_graph});
  }

  void add_edge(const std::string& source, std::string target, std::uint32_t line) {
    cfg::require_uses_edge_kind();
    graph_.edges.push_back(api::Edge{source, std::move(target), "uses", line, {}});
  }

  const Resolution& where_;
  std::span<const std::string> walked_;
  api::FileGraph graph_;
  const shared::IgnoredFiles& ignored_;
  std::unordered_set<std::string> noted_;
  std::unordered_set<std::string> files_;
  std::unordered_set<std::string> externals_;
  shared::LostImports lost_declaration_;
  shared::LostImports lost_alias_;
  shared::LostImports lost_relative_;
  PackageImports packages_;
  BaseUrlImports base_urls_;
  shared::HeldImports outside_source_;
  shared::HeldImports in_skipped_folder_;
};

std::string skipped_warning(std::string_view lang, const std::vector<std::string>& skipped,
                            const std::filesystem::path& root) {
  std::string message = "⚠ " + std::string(lang) + ": skipped " + std::to_string(skipped.size()) +
                        (skipped.size() == 1 ? " file" : " files") +
                        " that could not be read as UTF-8 text or parsed: ";
  for (size_t i = 0; i < skipped.size(); ++i) {
    if (i != 0) message += ", ";
    text::append_escaped(message, shared::relative_text(skipped[i], root).value_or(text::repair_utf8(skipped[i])));
  }
  return message;
}

// The source root leads out of the tree: its files are left unread.
std::string outside_warning(std::string_view lang, const std::filesystem::path& source_root,
                            const std::filesystem::path& root) {
  const std::optional<std::string> relative = shared::relative_text(source_root.native(), root);
  return "⚠ " + std::string(lang) + ": source root " +
         (relative ? text::escape_controls(*relative) : text::shown_path(source_root)) +
         " left out: it resolves outside the analysed tree";
}

// What to do of the imports under the alias prefix that resolve to
// nothing. In a monorepo each app maps the prefix to its own source folder,
// which the parent's source root is not: each app is to be analysed from
// its own folder. Where the analysed folder's own tsconfig.json maps the
// prefix, the user is in that folder already, and its mapping is what the
// resolution does not read.
std::string alias_advice(const Workspace& workspace, const std::string& resolved_from) {
  const imports::ModuleSettings& s = imports::config();
  const std::string alias = text::quoted(s.alias_prefix);
  const std::string key = s.alias_prefix + "*";
  if (const std::vector<std::string>* mapped = workspace.own_mapping(key)) {
    return alias + " is resolved from " + resolved_from + ", and tsconfig.json maps " + text::quoted(key) + " to " +
           (mapped->empty() ? std::string("nothing") : shared::quoted_list(*mapped)) + ": its `paths` are not read";
  }
  const std::string folder =
      s.source_dirs.empty() ? "its own folder" : "its " + text::escape_controls(s.source_dirs.front()) + " folder";
  return alias + " is resolved from " + resolved_from + ": analyse each app from its own folder, where " + alias +
         " names " + folder;
}

// The imports that resolve to nothing, in three warnings: those under the
// alias prefix, with the source root they were resolved from and what to
// do, the other relative ones, and those of a declaration file ("./types"
// beside "types.d.ts").
void warn_lost(std::string_view lang, const Builder& builder, const Workspace& workspace,
               const std::filesystem::path& source_root, const std::filesystem::path& root) {
  const imports::ModuleSettings& s = imports::config();
  if (builder.lost_alias().size() != 0) {
    const std::string alias = text::quoted(s.alias_prefix);
    const std::optional<std::string> below = shared::relative_text(source_root.native(), root);
    builder.lost_alias().warn(
        lang, "import under " + alias + " resolves to no file of the graph and gives no edge",
        "imports under " + alias + " resolve to no file of the graph and give no edge", root,
        "; " + alias_advice(workspace, below ? text::escape_controls(*below) : "the analysed folder"));
  }
  builder.lost_relative().warn(lang, "relative import resolves to no file of the tree and gives no edge",
                               "relative imports resolve to no file of the tree and give no edge", root, "");
  builder.lost_declaration().warn(
      lang, "import names a declaration file, which no import resolves to, and gives no edge",
      "imports name a declaration file, which no import resolves to, and give no edge", root, "");
}

// The imports of modules where the walk never goes, whatever the settings,
// in two warnings: where the example's module lies and why it is not read.
void warn_unwalked(std::string_view lang, const Builder& builder, const std::filesystem::path& source_root,
                   const std::filesystem::path& root) {
  const std::string unread = ": neither the file nor its imports are analysed";
  if (const shared::HeldImports& held = builder.outside_source(); held.size() != 0) {
    const std::string source = shared::shown_below(source_root, root);
    held.warn(lang, "import leads to a file outside " + source + " and gives no edge",
              "imports lead to files outside " + source + " and give no edge", root,
              shared::shown_below(held.key(), root) + " lies outside " + source +
                  ", the one folder read where the analysed folder holds it (no setting widens it)" + unread);
  }
  if (const shared::HeldImports& held = builder.in_skipped_folder(); held.size() != 0) {
    const std::vector<std::string>& skipped = cfg::skip_lists().skip_dirs;
    std::filesystem::path folder = source_root;
    const std::string relative = shared::relative_text(held.key(), source_root).value_or("");
    for (size_t start = 0, slash = 0; (slash = relative.find('/', start)) != std::string::npos; start = slash + 1) {
      const std::string_view name = std::string_view(relative).substr(start, slash - start);
      folder /= name;
      if (walker::listed_in(skipped, name)) break;
    }
    held.warn(lang, "import leads to a file in a folder the walk skips and gives no edge",
              "imports lead to files in folders the walk skips and give no edge", root,
              shared::shown_below(held.key(), root) + " lies in " + shared::shown_below(folder, root) +
                  ", and folders named " + shared::quoted_list(skipped) +
                  " are never read, as those of installed or built code (no setting changes them)" + unread);
  }
}

error::Result<api::FileGraph> build(std::string_view lang, const std::filesystem::path& root, const Options& options,
                                    GrammarFor grammar_for) {
  const SourceRoot source = find_source_root(root);
  if (source.outside) {
    api::log_info(outside_warning(lang, source.path, root));
    return api::FileGraph{};
  }
  const std::filesystem::path& source_root = source.path;
  std::vector<api::LeftOutFile> left_out_files;
  const std::vector<std::string> files = kept_files(root, source_root, options, lang, left_out_files);
  if (files.empty() && left_out_files.empty() && source_root != root) {
    const std::optional<std::string> warning =
        passed_over_warning(lang, passed_over(root, source_root, options), options, root, source_root);
    if (warning) api::log_info(*warning);
  }
  // Every file is read and parsed before any import is resolved: one left
  // out on the way is then left out of the index too, as one never listed.
  std::vector<Scan> scans;
  scans.reserve(files.size());
  std::vector<std::string> skipped;
  std::vector<const std::string*> left_out;
  // A source root that is a link inside the tree (judged by
  // find_source_root): its files are named through it, and read by the real
  // folders it leads to, with no link on their way.
  std::error_code real_ec;
  const std::filesystem::path real_source =
      source_root == root ? source_root : std::filesystem::canonical(source_root, real_ec);
  const bool linked = !real_ec && real_source != source_root;
  {
    fileio::UnlinkedReader reader;  // its folders held for the reading alone
    for (const std::string& file : files) {
      Scan scan;
      if (linked) scan.read_path = real_source.native() + file.substr(source_root.native().size());
      error::Result<Scanned> scanned =
          shared::analysing(file, [&] { return scan_file(grammar_for, reader, file, root, lang, scan); });
      if (!scanned) return std::move(scanned).error();
      if (*scanned == Scanned::yes) scans.push_back(std::move(scan));
      if (*scanned == Scanned::skipped) skipped.push_back(file);
      if (*scanned == Scanned::left_out) {
        left_out.push_back(&file);
        left_out_files.push_back(api::LeftOutFile{text::repair_utf8(file), api::LeftOutFile::Why::warned});
      }
    }
  }
  if (!skipped.empty()) api::log_info(skipped_warning(lang, skipped, root));
  std::vector<std::string> indexed;
  if (!left_out.empty()) {
    indexed.reserve(files.size() - left_out.size());
    auto next = left_out.begin();
    for (const std::string& file : files) {
      if (next != left_out.end() && *next == &file) {
        ++next;
      } else {
        indexed.push_back(file);
      }
    }
  }
  const std::vector<std::string>& graph_files = left_out.empty() ? files : indexed;
  const ModuleIndex index = module_index(graph_files, root);
  const FileSet listed(graph_files.begin(), graph_files.end());
  const fileio::TreeRoot tree(root);
  const Resolution where{root,
                        source_root,
                        index,
                        options.candidate_extensions,
                        listed,
                        tree,
                        has_declarations(index),
                        linked ? std::string_view(real_source.native()) : std::string_view()};
  const Workspace workspace = read_workspace(root, options.switches, options.skip_tests);
  const shared::IgnoredFiles ignored(options.ignore_paths, root);
  Builder builder(where, workspace, options.walk_extensions, ignored);
  for (const Scan& scan : scans) {
    if (auto added = shared::analysing(*scan.path, [&] { builder.add_file(scan); }); !added) {
      return std::move(added).error();
    }
  }
  warn_lost(lang, builder, workspace, source_root, root);
  builder.package_imports().warn(lang);
  builder.base_url_imports().warn(lang);
  warn_unwalked(lang, builder, source_root, root);
  api::FileGraph graph = std::move(builder).take();
  graph.left_out.insert(graph.left_out.end(), std::make_move_iterator(left_out_files.begin()),
                        std::make_move_iterator(left_out_files.end()));
  return graph;
}

}  // namespace

error::Result<api::FileGraph> build_js(const std::filesystem::path& root, const Options& options) {
  return build("js", root, options, javascript_grammar);
}

error::Result<api::FileGraph> build_ts(const std::filesystem::path& root, const Options& options) {
  return build("ts", root, options, typescript_grammar_for);
}

}  // namespace plugins::ecmascript::structure
