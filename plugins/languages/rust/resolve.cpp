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
using Target = std::optional<std::string>;

constexpr int kMaxReexportDepth = 8;

struct Keywords {
  std::string_view crate_kw = cfg::table_str("path_keywords", "crate");
  std::string_view self_kw = cfg::table_str("path_keywords", "self");
  std::string_view super_kw = cfg::table_str("path_keywords", "super");
};

const Keywords& keywords() {
  static const Keywords k;
  return k;
}

bool is_std_crate(std::string_view name) {
  const auto& list = cfg::std_crates();
  return std::find(list.begin(), list.end(), name) != list.end();
}

// The number of leading `super` segments.
std::size_t leading_supers(Segments s) {
  std::size_t n = 0;
  while (n < s.size() && s[n] == keywords().super_kw) ++n;
  return n;
}

// `base` with `n` segments removed from its end; nothing when it runs out.
std::optional<ModulePath> up(const ModulePath& base, std::size_t n) {
  if (n > base.size()) return std::nullopt;
  return ModulePath(base.begin(), base.end() - static_cast<std::ptrdiff_t>(n));
}

ModulePath joined(ModulePath base, Segments rest) {
  base.insert(base.end(), rest.begin(), rest.end());
  return base;
}

struct Prefix {
  std::string id;
  ModulePath path;
  std::size_t consumed;
};

std::optional<Prefix> longest_module_prefix(const ModulePath& base, Segments s, const ModuleMap& map) {
  const auto at = map.find(base);
  if (at == map.end()) return std::nullopt;
  Prefix p{at->second, base, 0};
  while (p.consumed < s.size()) {
    p.path.push_back(s[p.consumed]);
    const auto next = map.find(p.path);
    if (next == map.end()) {
      p.path.pop_back();
      break;
    }
    p.id = next->second;
    ++p.consumed;
  }
  return p;
}

class Resolver {
 public:
  Resolver(const Scope& scope, const ReexportTable& own) : scope_(scope), own_(own) {}

  Target use_path(Segments s, const ModulePath& m, int depth) const {
    const Keywords& k = keywords();
    if (s.empty()) return std::nullopt;
    if (s[0] == k.crate_kw) return relative({}, s.subspan(1), depth);
    if (s[0] == k.self_kw) return relative(m, s.subspan(1), depth);
    if (s[0] == k.super_kw) {
      const std::size_t n = leading_supers(s);
      const auto base = up(m, n);
      if (!base) return std::nullopt;
      return relative(*base, s.subspan(n), depth);
    }
    if (is_std_crate(s[0])) return std::nullopt;
    ModulePath child = m;
    child.push_back(s[0]);
    if (scope_.modules.contains(child)) return relative(m, s, depth);
    if (const auto pkg = scope_.dep_packages.find(s[0]); pkg != scope_.dep_packages.end()) {
      if (const auto lib = scope_.libraries.find(pkg->second); lib != scope_.libraries.end()) {
        return item({}, s.subspan(1), lib->second, 0);
      }
    }
    if (const auto crate = scope_.dep_crates.find(s[0]); crate != scope_.dep_crates.end()) return crate->second;
    return std::nullopt;
  }

 private:
  Target relative(const ModulePath& base, Segments s, int depth) const {
    auto p = longest_module_prefix(base, s, scope_.modules);
    if (!p) return std::nullopt;
    if (p->consumed == s.size() || depth >= kMaxReexportDepth) return p->id;
    const auto list = own_.find(p->path);
    if (list == own_.end()) return p->id;
    for (const ReexportEntry& e : list->second) {
      if (e.name != s[p->consumed]) continue;
      Target r = use_path(e.path, p->path, depth + 1);
      if (r && *r != p->id) return r;
    }
    return p->id;
  }

  Target item(const ModulePath& base, Segments s, const Library& lib, int depth) const {
    const Keywords& k = keywords();
    auto p = longest_module_prefix(base, s, lib.modules);
    if (!p) return std::nullopt;
    if (p->consumed == s.size() || depth >= kMaxReexportDepth) return p->id;
    const auto list = lib.reexports.find(p->path);
    if (list == lib.reexports.end()) return p->id;
    for (const ReexportEntry& e : list->second) {
      if (e.name != s[p->consumed] || e.path.empty()) continue;
      const Segments q = e.path;
      Target r;
      if (q[0] == k.crate_kw) {
        r = item({}, q.subspan(1), lib, depth + 1);
      } else if (q[0] == k.self_kw) {
        r = item(p->path, q.subspan(1), lib, depth + 1);
      } else if (q[0] == k.super_kw) {
        const std::size_t n = leading_supers(q);
        const auto base_up = up(p->path, n);
        if (!base_up) continue;
        r = item(*base_up, q.subspan(n), lib, depth + 1);
      } else if (is_std_crate(q[0])) {
        continue;
      } else {
        ModulePath child = p->path;
        child.push_back(q[0]);
        if (!lib.modules.contains(child)) continue;
        r = item(p->path, q, lib, depth + 1);
      }
      if (r && *r != p->id) return r;
    }
    return p->id;
  }

  const Scope& scope_;
  const ReexportTable& own_;
};

// Whether a glob record imports from a module above its own.
bool pulls_from_above(const UseRecord& r) {
  const Keywords& k = keywords();
  if (!r.glob || r.segments.empty()) return false;
  const Segments s = r.segments;
  std::optional<ModulePath> p;
  if (s[0] == k.crate_kw) {
    p = ModulePath(s.begin() + 1, s.end());
  } else if (s[0] == k.self_kw) {
    p = joined(r.module_path, s.subspan(1));
  } else if (s[0] == k.super_kw) {
    const std::size_t n = leading_supers(s);
    if (auto base = up(r.module_path, n)) p = joined(std::move(*base), s.subspan(n));
  } else {
    p = joined(r.module_path, s);
  }
  return p && p->size() < r.module_path.size() && std::equal(p->begin(), p->end(), r.module_path.begin());
}

}  // namespace

ReexportTable reexport_table(std::span<const UseRecord> records) {
  ReexportTable table;
  for (const UseRecord& r : records) {
    if (r.qualified || r.visibility.kind == VisibilityClass::Kind::Private || r.segments.empty()) continue;
    table[r.module_path].push_back(ReexportEntry{r.segments.back(), r.segments});
  }
  return table;
}

void resolve_uses(std::span<const UseRecord> records, const Scope& scope, RustGraph& graph) {
  const ReexportTable own = reexport_table(records);
  const Resolver resolver(scope, own);
  std::set<std::tuple<std::string_view, std::string, EdgeKind>> emitted;
  for (const UseRecord& r : records) {
    Target target = resolver.use_path(r.segments, r.module_path, 0);
    if (!target || *target == r.module_id) continue;
    EdgeKind kind = EdgeKind::Uses;
    if (!r.qualified && r.visibility.kind != VisibilityClass::Kind::Private) {
      kind = EdgeKind::Reexports;
    } else if (pulls_from_above(r)) {
      kind = EdgeKind::Super;
    }
    if (!emitted.emplace(r.module_id, *target, kind).second) continue;
    RustEdge edge{r.module_id, std::move(*target), std::nullopt, r.line, kind};
    if (kind == EdgeKind::Reexports) edge.visibility = r.visibility;
    graph.edges.push_back(std::move(edge));
  }
}

}  // namespace plugins::rust::module_graph
