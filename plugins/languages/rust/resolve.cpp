// Use-path resolution: each record's path is resolved to the deepest module
// it walks through, re-exports followed to the module they come from.
#include <algorithm>
#include <set>
#include <tuple>

#include "plugins/config/rust_settings.hpp"
#include "plugins/languages/rust/module_graph.hpp"

namespace plugins::rust::module_graph {
namespace {

namespace cfg = config::rust;

using Segments = std::span<const std::string>;
// The id a path resolves to (a module's, or a dependency's crate node's),
// owned by the module maps and dependency maps of the build; null for none.
using Target = const std::string*;

// Bounds how many re-export hops `relative` and `item` follow. Once `depth` reaches this limit,
// the module reached so far is returned, so a cycle of re-exports (a module re-exporting a name
// from a module that re-exports it back) ends instead of recursing without limit.
constexpr int kMaxReexportDepth = 8;

// The spellings of the three path keywords, read from the `path_keywords` settings table. Every
// keyword test in this file compares segments against these views.
struct Keywords {
  std::string_view crate_kw = cfg::table_str("path_keywords", "crate");
  std::string_view self_kw = cfg::table_str("path_keywords", "self");
  std::string_view super_kw = cfg::table_str("path_keywords", "super");
};

// A function-local static, so the settings are read once, at the first call; later calls share
// that copy.
const Keywords& keywords() {
  static const Keywords k;
  return k;
}

// A linear search of the configured std crate names. A path headed by one of them resolves to
// nothing, because no edge is made into those crates.
bool is_std_crate(std::string_view name) {
  const auto& list = cfg::std_crates();
  return std::find(list.begin(), list.end(), name) != list.end();
}

// The number of leading `super` segments.
std::size_t leading_supers(Segments s) {
  // Counts from the front and stops at the first segment that is not `super`. For example, [super,
  // super, a] gives 2, and a path made only of `super` gives its full size.
  std::size_t n = 0;
  while (n < s.size() && s[n] == keywords().super_kw) ++n;
  return n;
}

// The deepest module reached from `base` through the leading segments of
// `s`, and how many segments that took.
struct Prefix {
  // The module reached; `base` itself when the first segment names no child.
  ModuleIndex module;
  // The number of segments walked to reach it; 0 up to s.size().
  std::size_t consumed;
};

// Walks child modules by name from `base` until a segment names no child module. For example, with
// modules a and a::b, base root and s = [a, b, Foo], this gives a::b with consumed 2. The
// unconsumed tail is then what a re-export may name.
Prefix longest_module_prefix(ModuleIndex base, Segments s, const ModuleMap& map) {
  // Starts with zero consumed, so an empty `s` gives `base` itself.
  Prefix p{base, 0};
  while (p.consumed < s.size()) {
    const auto next = map.child(p.module, s[p.consumed]);
    if (!next) break;
    p.module = *next;
    ++p.consumed;
  }
  return p;
}

// Resolves use paths against the current crate's modules (`scope_`) and its own re-export table
// (`own_`). It keeps references to both, so the two must outlive it. `use_path` is the entry;
// `relative` and `item` call back into it, or into themselves, with `depth` one higher on each
// re-export hop.
class Resolver {
 public:
  Resolver(const Scope& scope, const ReexportTable& own) : scope_(scope), own_(own) {}

  Target use_path(Segments s, ModuleIndex m, int depth) const {
    const Keywords& k = keywords();
    const ModuleMap& modules = scope_.modules;
    // An empty path names nothing.
    if (s.empty()) return nullptr;
    if (s[0] == k.crate_kw) return relative(ModuleMap::kRoot, s.subspan(1), depth);
    if (s[0] == k.self_kw) return relative(m, s.subspan(1), depth);
    // `super::super::x` climbs two modules from `m`. `up` gives nothing when the climb passes the
    // root, and then the path resolves to nothing.
    if (s[0] == k.super_kw) {
      const std::size_t n = leading_supers(s);
      const auto base = modules.up(m, n);
      if (!base) return nullptr;
      return relative(*base, s.subspan(n), depth);
    }
    // The std crate test comes before the child-module test. A local child module named like a std
    // crate is therefore not reached through a plain path.
    if (is_std_crate(s[0])) return nullptr;
    // A plain path whose head is a child module of `m` is read relative to `m`.
    if (modules.child(m, s[0])) return relative(m, s, depth);
    // For a dependency package with a loaded library, the rest of the path is resolved inside that
    // library's module tree, from its root. The hop count starts again at 0.
    if (const auto pkg = scope_.dep_packages.find(s[0]); pkg != scope_.dep_packages.end()) {
      if (const auto lib = scope_.libraries.find(pkg->second); lib != scope_.libraries.end()) {
        return item(ModuleMap::kRoot, s.subspan(1), lib->second, 0);
      }
    }
    // A dependency known only as a crate resolves to its crate node's id, whatever segments
    // follow.
    if (const auto crate = scope_.dep_crates.find(s[0]); crate != scope_.dep_crates.end()) return &crate->second;
    return nullptr;
  }

 private:
  // Walks `s` from `base` as far as modules go. If segments are left over, it looks for a public
  // re-export in the reached module whose name equals the first leftover segment, and resolves
  // that re-export's path from the reached module. For example, `crate::a::Foo`, with `pub use
  // crate::b::Foo;` in a, stops at a and then resolves [crate, b, Foo] to b.
  Target relative(ModuleIndex base, Segments s, int depth) const {
    const ModuleMap& modules = scope_.modules;
    const Prefix p = longest_module_prefix(base, s, modules);
    const std::string& id = modules.id(p.module);
    if (p.consumed == s.size() || depth >= kMaxReexportDepth) return &id;
    const auto list = own_.find(p.module);
    if (list == own_.end()) return &id;
    for (const ReexportEntry& e : list->second) {
      if (e.name != s[p.consumed]) continue;
      const Target r = use_path(e.path, p.module, depth + 1);
      // A re-export that leads back to the same module adds nothing, so the next entry with that
      // name is tried. The first result that leads elsewhere wins.
      if (r && *r != id) return r;
    }
    return &id;
  }

  // Does what `relative` does, but inside a dependency library's module map and re-exports. It
  // reads each re-export path itself rather than through `use_path`, so only `crate`, `self`,
  // `super` and child-module paths are followed from inside a library; paths into further crates
  // are not.
  Target item(ModuleIndex base, Segments s, const Library& lib, int depth) const {
    const Keywords& k = keywords();
    const ModuleMap& modules = *lib.modules;
    const Prefix p = longest_module_prefix(base, s, modules);
    const std::string& id = modules.id(p.module);
    if (p.consumed == s.size() || depth >= kMaxReexportDepth) return &id;
    const auto list = lib.reexports.find(p.module);
    if (list == lib.reexports.end()) return &id;
    for (const ReexportEntry& e : list->second) {
      // An empty re-export path is skipped before its head is read.
      if (e.name != s[p.consumed] || e.path.empty()) continue;
      const Segments q = e.path;
      Target r = nullptr;
      if (q[0] == k.crate_kw) {
        r = item(ModuleMap::kRoot, q.subspan(1), lib, depth + 1);
      } else if (q[0] == k.self_kw) {
        r = item(p.module, q.subspan(1), lib, depth + 1);
      } else if (q[0] == k.super_kw) {
        const std::size_t n = leading_supers(q);
        const auto base_up = modules.up(p.module, n);
        // A `super` chain that climbs past the library's root skips this entry.
        if (!base_up) continue;
        r = item(*base_up, q.subspan(n), lib, depth + 1);
      } else if (is_std_crate(q[0])) {
        continue;
      } else {
        // A plain path is followed only when its head is a child module of the reached module.
        if (!modules.child(p.module, q[0])) continue;
        r = item(p.module, q, lib, depth + 1);
      }
      if (r && *r != id) return r;
    }
    return &id;
  }

  // Both references are borrowed from the caller of the constructor.
  const Scope& scope_;
  const ReexportTable& own_;
};

// Whether a glob record imports from a module above its own: the path it
// names is the path of a module that encloses the record's module.
bool pulls_from_above(const UseRecord& r, const ModuleMap& modules) {
  const Keywords& k = keywords();
  // Only glob records are classified here; an empty path never pulls from above.
  if (!r.glob || r.segments.empty()) return false;
  const Segments s = r.segments;
  std::optional<ModuleIndex> base;
  Segments rest;
  if (s[0] == k.crate_kw) {
    base = ModuleMap::kRoot;
    rest = s.subspan(1);
  } else if (s[0] == k.self_kw) {
    base = r.module;
    rest = s.subspan(1);
  } else if (s[0] == k.super_kw) {
    const std::size_t n = leading_supers(s);
    base = modules.up(r.module, n);
    rest = s.subspan(n);
  } else {
    base = r.module;
    rest = s;
  }
  if (!base) return false;
  // The whole remaining path must name a module (`descend`), and that module must strictly enclose
  // the record's module; the record's own module does not count.
  const auto named = modules.descend(*base, rest);
  return named && *named != r.module && modules.encloses(*named, r.module);
}

}  // namespace

// Collects, for each module, the names it makes visible through unqualified, non-private use
// records. Each entry is keyed by the path's last segment and keeps the full path, so `pub use
// crate::b::Foo;` in a files the entry (Foo, [crate, b, Foo]) under a.
ReexportTable reexport_table(std::span<const UseRecord> records) {
  ReexportTable table;
  for (const UseRecord& r : records) {
    if (r.qualified || r.visibility.kind == VisibilityClass::Kind::Private || r.segments.empty()) continue;
    table[r.module].push_back(ReexportEntry{r.segments.back(), r.segments});
  }
  return table;
}

// Resolves every record to a target module id and adds one edge per distinct (source, target,
// kind). The kind is Reexports for unqualified non-private records, otherwise Super for globs
// taken from an enclosing module, otherwise Uses. Records that resolve to nothing, or to their own
// module, make no edge.
void resolve_uses(std::span<const UseRecord> records, const Scope& scope, RustGraph& graph) {
  const ReexportTable own = reexport_table(records);
  const Resolver resolver(scope, own);
  // Holds views of ids owned by the module and dependency maps in `scope` and the library maps.
  // Those maps outlive this loop, so the views stay valid.
  std::set<std::tuple<std::string_view, std::string_view, EdgeKind>> emitted;
  for (const UseRecord& r : records) {
    const Target target = resolver.use_path(r.segments, r.module, 0);
    const std::string& source = scope.modules.id(r.module);
    if (!target || *target == source) continue;
    EdgeKind kind = EdgeKind::Uses;
    if (!r.qualified && r.visibility.kind != VisibilityClass::Kind::Private) {
      kind = EdgeKind::Reexports;
    } else if (pulls_from_above(r, scope.modules)) {
      kind = EdgeKind::Super;
    }
    // A repeated triple is dropped, so the edge keeps the line of the first record that produced
    // it.
    if (!emitted.emplace(source, *target, kind).second) continue;
    RustEdge edge{source, *target, std::nullopt, r.line, kind};
    // Only re-export edges carry the record's visibility; the others keep none.
    if (kind == EdgeKind::Reexports) edge.visibility = r.visibility;
    graph.edges.push_back(std::move(edge));
  }
}

}  // namespace plugins::rust::module_graph
