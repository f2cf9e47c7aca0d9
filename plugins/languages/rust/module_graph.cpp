#include "plugins/languages/rust/module_graph.hpp"

#include <algorithm>
#include <deque>
#include <memory>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "platform/file/read.hpp"
#include "platform/file/unlinked.hpp"
#include "platform/text/escape.hpp"
#include "platform/text/utf8.hpp"
#include "plugin-api/log.hpp"
#include "plugins/config/rust_settings.hpp"
#include "plugins/languages/rust/module_file.hpp"
#include "plugins/languages/rust/visitors.hpp"
#include "plugins/languages/shared/guard.hpp"
#include "plugins/languages/shared/paths.hpp"
#include "plugins/languages/shared/source.hpp"

namespace plugins::rust {

namespace cfg = config::rust;

VisibilityClass visibility_class(const Visibility& visibility) {
  using K = VisibilityClass::Kind;
  switch (visibility.form) {
    case Visibility::Form::None:
      return {K::Private, {}};
    case Visibility::Form::Pub:
      return {K::Public, {}};
    case Visibility::Form::Restricted:
      break;
  }
  std::string text;
  for (const std::string_view segment : visibility.path) {
    if (!text.empty()) text += "::";
    text += segment;
  }
  if (text == cfg::table_str("path_keywords", "crate")) return {K::Crate, {}};
  if (text == cfg::table_str("path_keywords", "super")) return {K::Super, {}};
  if (text.empty() || text == cfg::table_str("path_keywords", "self")) return {K::Private, {}};
  return {K::Restricted, std::move(text)};
}

std::optional<std::string> path_attribute(const SourceFile& file, std::span<const Attribute> attrs) {
  const std::string_view path_ident = cfg::table_str("attribute_idents", "path");
  for (const Attribute& attr : attrs) {
    if (attr.doc() || single_ident(file, attr) != path_ident) continue;
    if (auto value = attribute_string(file, attr)) return value;
  }
  return std::nullopt;
}

std::string module_id(std::string_view package_id, std::string_view kind_label, std::string_view target,
                      std::span<const std::string> path) {
  std::string id;
  id.append(cfg::id_prefix("module")).append(package_id).append("::").append(kind_label).append(":").append(target);
  for (const std::string& segment : path) id.append("::").append(segment);
  return id;
}

namespace {

bool listed(const std::vector<std::string>& list, std::string_view kind) {
  return std::find(list.begin(), list.end(), kind) != list.end();
}

bool has_kind_in(const CargoTarget& target, const std::vector<std::string>& list) {
  return std::any_of(target.kinds.begin(), target.kinds.end(), [&](const std::string& k) { return listed(list, k); });
}

}  // namespace

std::string crate_label(const CargoPackage& package, const CargoTarget& target) {
  if (has_kind_in(target, cfg::importable_targets())) return package.name;
  if (target.name == package.name) return package.name + " (bin)";
  return package.name + " (bin " + target.name + ")";
}

std::string_view target_kind_label(const CargoTarget& target) {
  for (const std::string& kind : target.kinds) {
    if (listed(cfg::supported_targets(), kind)) return kind;
  }
  return "?";
}

bool module_file_at(const std::filesystem::path& candidate, const TreeBoundary& boundary) {
  if (const std::optional<bool> exists = boundary.exists_inside(candidate)) return *exists;
  if (boundary.leads_outside(candidate)) return true;
  std::error_code ec;
  return std::filesystem::exists(candidate, ec);
}

std::optional<std::filesystem::path> resolve_submodule_path(const std::filesystem::path& file,
                                                            std::string_view name, const TreeBoundary& boundary) {
  if (!file.has_parent_path()) return std::nullopt;
  const std::string stem = file.stem().string();
  if (stem.empty() || !text::is_valid_utf8(stem)) return std::nullopt;
  std::filesystem::path dir = file.parent_path();
  if (!listed(cfg::module_roots(), stem)) dir /= stem;
  std::filesystem::path candidate = dir / (std::string(name) + "." + std::string(cfg::top_str("source_ext")));
  if (module_file_at(candidate, boundary)) return candidate;
  candidate = dir / std::string(name) / std::string(cfg::top_str("dir_module_file"));
  if (module_file_at(candidate, boundary)) return candidate;
  return std::nullopt;
}

namespace module_graph {

ModuleMap::ModuleMap(std::string root_id) { entries_.push_back(Entry{kRoot, 0, std::move(root_id)}); }

std::size_t ModuleMap::KeyHash::operator()(const KeyView& k) const noexcept {
  const std::size_t h = std::hash<std::string_view>{}(k.name);
  return h ^ (std::size_t{k.parent} + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

std::optional<ModuleIndex> ModuleMap::child(ModuleIndex parent, std::string_view name) const {
  const auto it = children_.find(KeyView{parent, name});
  if (it == children_.end()) return std::nullopt;
  return it->second;
}

ModuleIndex ModuleMap::set(ModuleIndex parent, std::string_view name, std::string id) {
  if (const auto known = child(parent, name)) {
    entries_[*known].id = std::move(id);
    return *known;
  }
  const auto index = static_cast<ModuleIndex>(entries_.size());
  entries_.push_back(Entry{parent, entries_[parent].depth + 1, std::move(id)});
  children_.emplace(Key{parent, std::string(name)}, index);
  return index;
}

std::optional<ModuleIndex> ModuleMap::descend(ModuleIndex base, std::span<const std::string> segments) const {
  for (const std::string& segment : segments) {
    const auto next = child(base, segment);
    if (!next) return std::nullopt;
    base = *next;
  }
  return base;
}

std::optional<ModuleIndex> ModuleMap::up(ModuleIndex module, std::size_t n) const {
  if (n > entries_[module].depth) return std::nullopt;
  for (; n > 0; --n) module = entries_[module].parent;
  return module;
}

bool ModuleMap::encloses(ModuleIndex ancestor, ModuleIndex module) const {
  const std::uint32_t depth = entries_[ancestor].depth;
  if (depth > entries_[module].depth) return false;
  while (entries_[module].depth > depth) module = entries_[module].parent;
  return module == ancestor;
}

namespace {

// A parsed file; the frames of its inline modules share it.
struct OpenFile {
  std::filesystem::path path;  // as the module tree found it
  std::string identity;        // its canonical path
  std::string text;
  std::optional<SourceFile> parsed;
  bool deep_warned = false;  // modules past the depth limit were reported
};

// One item list being walked: a file's top level or an inline module's body.
struct Frame {
  std::shared_ptr<OpenFile> file;
  ItemList list;
  std::size_t next = 0;
  ModuleIndex module = ModuleMap::kRoot;
  bool file_top = false;  // the file's own items, not an inline module's
};

std::uint32_t line_count(std::string_view text) {
  std::uint32_t lines = static_cast<std::uint32_t>(std::count(text.begin(), text.end(), '\n'));
  if (!text.empty() && text.back() != '\n') ++lines;
  return lines;
}

// The text of a file that may be anything: only a regular file of at most
// fileio::kMaxSourceBytes is read, and one with a NUL byte or invalid UTF-8
// is refused. A file inside the tree is read by its canonical path with no
// link followed on its way (platform/file/unlinked.hpp): one swapped for a
// link since it was judged is refused, never read through.
error::Result<std::string> read_module_file(const ModuleFile& located, const TreeBoundary& boundary) {
  const std::filesystem::path& path = located.read_path;
  auto read = located.where == ModuleFile::Where::Inside ? boundary.read_inside(path, fileio::kMaxSourceBytes)
                                                        : fileio::read_regular_file(path, fileio::kMaxSourceBytes);
  if (!read.ok()) return std::move(read).error();
  if (!*read) return error::Error("No such file or directory");
  std::string text = std::move(**read);
  if (text.find('\0') != std::string::npos) return error::Error("holds a NUL byte");
  if (!text::is_valid_utf8(text)) return error::Error("stream did not contain valid UTF-8");
  return text;
}

// What the modules of a build may still take.
struct Budget {
  Limits limits;
  std::size_t id_bytes_left;
  bool spent_warned = false;
  // The files left unread, by identity: those over the size limit of a
  // source file, named pipes and those whose parse runs out of its budget.
  // Each is named in one warning, whichever packages reach it.
  std::unordered_set<std::string> unread{};
};

// "⚠ <declaring file>: <what>": a module left unresolved or out, the file
// named below `root`, the analysed folder, as every warning names it.
void warn_module(const std::filesystem::path& file, const std::filesystem::path& root, std::string_view what) {
  api::log_info("⚠ " + shared::shown_below(file, root) + ": " + std::string(what));
}

// The walk of one target.
class TargetWalk {
 public:
  TargetWalk(std::string root_id, std::string crate_label, bool skip_tests, const TreeBoundary& boundary,
             Budget& budget, RustGraph& graph, std::unordered_set<std::string>& seen)
      : modules(std::move(root_id)),
        crate_label_(std::move(crate_label)),
        skip_tests_(skip_tests),
        boundary_(boundary),
        budget_(budget),
        graph_(graph),
        seen_(seen) {}

  ModuleMap modules;
  std::vector<UseRecord> records;

  // An exception that a file's analysis throws ends the walk with an error
  // that names the file (shared/guard.hpp).
  error::Result<void> run(std::size_t root_node, const ModuleFile& root_file) {
    const std::filesystem::path root_path = graph_.nodes[root_node].path;
    auto frame = analyze_guarded(root_path, root_file, root_node, ModuleMap::kRoot);
    if (!frame.ok()) return std::move(frame).error();
    if (*frame) push_file(std::move(**frame));
    while (!stack_.empty()) {
      // The file's own handle: the step may take its frame off the stack.
      const std::shared_ptr<OpenFile> file = stack_.back().file;
      if (auto step = shared::analysing(file->path.native(), [&] { return walk_next(); }); !step.ok()) return step;
    }
    return {};
  }

 private:
  // Reads, parses and measures a module's file, writing its facts onto the
  // node at `node`; the frame of its items, or nothing when the package has
  // seen the file already.
  error::Result<std::optional<Frame>> analyze_file(const std::filesystem::path& path, const ModuleFile& located,
                                                   std::size_t node, ModuleIndex module) {
    if (!seen_.insert(located.identity).second) return std::optional<Frame>();
    if (budget_.unread.contains(located.identity)) return std::optional<Frame>();
    auto open = std::make_shared<OpenFile>();
    open->path = path;
    open->identity = located.identity;
    auto text = read_module_file(located, boundary_);
    if (!text.ok()) {
      // A file too large to read, or a named pipe, is left out as other
      // languages leave one out; its module stays, without facts, like a
      // module without a file.
      if (shared::warn_if_over_limit(located.read_path, boundary_.root(), "rust") ||
          shared::warn_if_named_pipe(located.read_path, boundary_.root(), "rust", text.error().message())) {
        budget_.unread.insert(located.identity);
        return std::optional<Frame>();
      }
      return std::move(text).error().context("reading " + text::shown_path(path));
    }
    open->text = std::move(*text);
    bool over_budget = false;
    auto parsed = SourceFile::parse(open->text, &over_budget);
    if (over_budget) {
      // A file whose parse runs out of its budget is left out as one too
      // large to read.
      shared::warn_over_budget(located.read_path, open->text.size(), boundary_.root(), "rust");
      budget_.unread.insert(located.identity);
      return std::optional<Frame>();
    }
    if (!parsed.ok()) return std::move(parsed).error().context("parsing " + text::shown_path(path));
    open->parsed.emplace(std::move(*parsed));
    const SourceFile& file = *open->parsed;
    if (const auto line = file.first_error_line()) api::log_info(recovery_warning(shared::shown_below(path, boundary_.root()), *line));

    ItemList list = items(file, file.root());
    std::uint32_t weight = 0;
    for (const Item& item : list.items) weight += static_cast<std::uint32_t>(item_weight(item.kind));
    FileFacts facts = file_facts(file, skip_tests_);

    RustNode& n = graph_.nodes[node];
    n.loc = line_count(open->text);
    n.items = weight;
    n.unsafe_count = static_cast<std::uint32_t>(facts.unsafe.count());
    n.path = path.string();
    n.derives = join_fact_set(facts.names.derives);
    n.macros = join_fact_set(facts.names.macros);
    n.attrs = join_fact_set(facts.names.attrs);
    n.imports = join_fact_set(imports_of(facts.paths.paths()));
    n.types = join_fact_set(facts.names.types);
    n.traits = join_fact_set(facts.names.traits);

    for (const PathSegments& segments : facts.paths.paths()) {
      records.push_back(UseRecord{module, {segments.begin(), segments.end()}, {}, std::nullopt, true, false});
    }
    return std::optional<Frame>(Frame{std::move(open), std::move(list), 0, module, true});
  }

  error::Result<std::optional<Frame>> analyze_guarded(const std::filesystem::path& path, const ModuleFile& located,
                                                      std::size_t node, ModuleIndex module) {
    return shared::analysing(path.native(), [&] { return analyze_file(path, located, node, module); });
  }

  // A file's frame; while it is on the stack the file encloses every module
  // walked, and a `mod` item that leads back to it is circular.
  void push_file(Frame frame) {
    chain_.insert(frame.file->identity);
    stack_.push_back(std::move(frame));
  }

  // Takes the next item of the innermost list.
  error::Result<void> walk_next() {
    Frame& f = stack_.back();
    if (f.next == f.list.items.size()) {
      if (f.file_top) chain_.erase(f.file->identity);
      stack_.pop_back();
      return {};
    }
    const Item& item = f.list.items[f.next++];
    const SourceFile& file = *f.file->parsed;
    if (skip_tests_ && test_checked(item.kind) && has_test_attribute(file, f.list.attrs_of(item))) return {};
    if (item.kind == ItemKind::Use) {
      add_use(f, item);
      return {};
    }
    if (item.kind != ItemKind::Mod) return {};
    return enter_mod(f, item);
  }

  void add_use(const Frame& f, const Item& item) {
    const SourceFile& file = *f.file->parsed;
    paths_.clear();
    use_paths(file, item, paths_);
    const VisibilityClass visibility = visibility_class(rust::visibility(file, item.node));
    const auto line = static_cast<std::uint32_t>(item_lines(f.list, item).first);
    for (const UsePath& p : paths_) {
      records.push_back(UseRecord{f.module, {p.segments.begin(), p.segments.end()}, visibility, line, false, p.glob});
    }
  }

  error::Result<void> enter_mod(Frame& f, const Item& item) {
    const std::shared_ptr<OpenFile> open = f.file;
    const SourceFile& file = *open->parsed;
    const ModuleIndex parent = f.module;
    if (modules.depth(parent) >= budget_.limits.depth) {
      if (!open->deep_warned) {
        open->deep_warned = true;
        warn_module(open->path, boundary_.root(), "modules nested more than " + std::to_string(budget_.limits.depth) +
                                    " deep are left out, from line " +
                                    std::to_string(item_lines(f.list, item).first));
      }
      return {};
    }
    const std::string_view name = item_name(file, item);
    const std::string& parent_id = modules.id(parent);
    const std::size_t id_size = parent_id.size() + 2 + name.size();
    if (id_size > budget_.id_bytes_left) {
      if (!budget_.spent_warned) {
        budget_.spent_warned = true;
        warn_module(open->path, boundary_.root(), "the ids of the workspace's modules would exceed " +
                                    std::to_string(budget_.limits.id_bytes) +
                                    " bytes; modules are left out from line " +
                                    std::to_string(item_lines(f.list, item).first));
      }
      return {};
    }
    budget_.id_bytes_left -= id_size;
    std::string child_id;
    child_id.reserve(id_size);
    child_id.append(parent_id).append("::").append(name);

    RustNode node;
    node.id = child_id;
    node.name = std::string(name);
    node.path = open->path.string();
    node.parent = modules.id(parent);
    node.crate_label = crate_label_;
    node.visibility = visibility_class(rust::visibility(file, item.node));
    node.is_module = true;
    const std::optional<TSNode> body = mod_body(item);
    if (body) {
      const LineSpan span = item_lines(f.list, item);
      node.loc = static_cast<std::uint32_t>(span.last - span.first + 1);
      node.inline_start = static_cast<std::uint32_t>(span.first);
    }
    graph_.nodes.push_back(std::move(node));
    const std::size_t node_index = graph_.nodes.size() - 1;
    graph_.edges.push_back(RustEdge{modules.id(parent), child_id, std::nullopt, std::nullopt, EdgeKind::Contains});
    const ModuleIndex child = modules.set(parent, name, std::move(child_id));

    if (body) {
      // `f` is not used after the push, which may move it.
      stack_.push_back(Frame{open, items(file, *body), 0, child, false});
      return {};
    }
    std::optional<std::filesystem::path> found;
    if (auto value = path_attribute(file, f.list.attrs_of(item))) {
      std::filesystem::path candidate = open->path.parent_path() / *value;
      if (module_file_at(candidate, boundary_)) found = std::move(candidate);
    } else {
      found = resolve_submodule_path(open->path, name, boundary_);
    }
    if (!found) return {};
    const ModuleFile located = boundary_.locate(*found);
    if (located.where == ModuleFile::Where::Outside) {
      warn_module(open->path, boundary_.root(),
                  "module `" + text::escape_controls(name) + "` left unresolved: its file " +
                      shared::shown_below(*found, boundary_.root()) + " resolves outside the analysed tree");
      return {};
    }
    if (chain_.contains(located.identity)) {
      warn_module(open->path, boundary_.root(),
                  "circular module `" + text::escape_controls(name) + "` left unresolved: its file " +
                      shared::shown_below(*found, boundary_.root()) + " is that of an enclosing module");
      return {};
    }
    auto frame = analyze_guarded(*found, located, node_index, child);
    if (!frame.ok()) return std::move(frame).error();
    if (*frame) push_file(std::move(**frame));
    return {};
  }

  std::string crate_label_;
  bool skip_tests_;
  const TreeBoundary& boundary_;
  Budget& budget_;
  RustGraph& graph_;
  std::unordered_set<std::string>& seen_;  // the package's files, by identity
  std::unordered_set<std::string> chain_;  // the files of the frames on the stack
  std::vector<Frame> stack_;
  std::vector<UsePath> paths_;
};

struct TargetContext {
  std::vector<UseRecord> records;
  ModuleMap modules;
  std::size_t package;  // index into the dependency maps
};

struct Deps {
  DepMap crates;
  DepMap packages;
};

}  // namespace

error::Result<void> build(const CargoMetadata& metadata, bool skip_tests, RustGraph& graph,
                          const std::filesystem::path& root, const Limits& limits) {
  const std::unordered_set<std::string_view> members(metadata.workspace_members.begin(),
                                                     metadata.workspace_members.end());
  if (members.empty()) return {};
  // The first resolve node of each package id.
  std::unordered_map<std::string_view, const CargoNode*> resolved;
  if (metadata.resolve) {
    for (const CargoNode& node : *metadata.resolve) resolved.emplace(node.id, &node);
  }
  const std::string_view crate_prefix = cfg::id_prefix("crate");
  const TreeBoundary boundary(root);
  Budget budget{limits, limits.id_bytes};

  LibraryIndex libraries;
  std::size_t members_outside = 0;  // whose manifests lie outside the tree
  std::vector<Deps> deps;
  std::deque<TargetContext> contexts;  // a library points at its context's map
  for (const CargoPackage& package : metadata.packages) {
    if (!members.contains(package.id)) continue;
    // A member whose manifest lies outside the tree, or leads there (a
    // member of a workspace around the analysed directory, one behind a
    // link): one warning for the package rather than one for each of its
    // targets. Its name and the paths of its targets come from that
    // manifest, so the warning names the manifest's path alone, and only
    // where that lies in the tree. One the check of cargo's answer found
    // outside stays out, wherever its path leads by now.
    if (metadata.outside_members.contains(package.id) ||
        boundary.locate(package.manifest_path).where == ModuleFile::Where::Outside) {
      if (boundary.contains(std::filesystem::path(package.manifest_path).lexically_normal())) {
        warn_module(package.manifest_path, boundary.root(),
                    "workspace member left out: its manifest resolves outside the analysed tree");
      } else {
        ++members_outside;
      }
      continue;
    }
    Deps& d = deps.emplace_back();
    if (const auto it = resolved.find(package.id); it != resolved.end()) {
      for (const CargoDep& dep : it->second->deps) {
        d.crates.insert_or_assign(dep.name, std::string(crate_prefix) + dep.pkg);
        d.packages.insert_or_assign(dep.name, dep.pkg);
      }
    }
    const std::string crate_id = std::string(crate_prefix) + package.id;
    std::unordered_set<std::string> seen;
    for (const CargoTarget& target : package.targets) {
      if (!has_kind_in(target, cfg::supported_targets())) continue;
      const ModuleFile root_file = boundary.locate(target.src_path);
      if (root_file.where == ModuleFile::Where::Outside) {
        warn_module(target.src_path, boundary.root(), "target `" + text::escape_controls(target.name) + "` of package `" +
                                         text::escape_controls(package.name) +
                                         "` left out: its root file resolves outside the analysed tree");
        continue;
      }
      const std::string_view kind = target_kind_label(target);
      RustNode root_node;
      root_node.id = module_id(package.id, kind, target.name, {});
      root_node.name = target.name + " (" + std::string(kind) + ")";
      root_node.path = target.src_path;
      root_node.parent = crate_id;
      root_node.crate_label = crate_label(package, target);
      root_node.visibility = VisibilityClass{VisibilityClass::Kind::Public, {}};
      root_node.is_module = true;
      graph.edges.push_back(RustEdge{crate_id, root_node.id, std::nullopt, std::nullopt, EdgeKind::Contains});
      TargetWalk walk(root_node.id, *root_node.crate_label, skip_tests, boundary, budget, graph, seen);
      graph.nodes.push_back(std::move(root_node));

      if (auto done = walk.run(graph.nodes.size() - 1, root_file); !done.ok()) {
        return std::move(done).context("processing package " + text::escape_controls(package.name));
      }
      TargetContext& ctx =
          contexts.emplace_back(TargetContext{std::move(walk.records), std::move(walk.modules), deps.size() - 1});
      if (has_kind_in(target, cfg::importable_targets())) {
        libraries.insert_or_assign(package.id, Library{&ctx.modules, reexport_table(ctx.records)});
      }
    }
  }
  if (members_outside > 0) {
    api::log_info("⚠ rust: " + std::to_string(members_outside) + " workspace member" +
                  (members_outside == 1 ? " left out: its manifest lies" : "s left out: their manifests lie") +
                  " outside the analysed tree");
  }
  for (const TargetContext& ctx : contexts) {
    const Deps& d = deps[ctx.package];
    resolve_uses(ctx.records, Scope{ctx.modules, d.crates, d.packages, libraries}, graph);
  }
  return {};
}

}  // namespace module_graph
}  // namespace plugins::rust
