#include "plugins/languages/csharp/namespace_scan.hpp"

#include <algorithm>

#include "platform/text/utf8.hpp"
#include "plugins/config/roles.hpp"
#include "plugins/engine/nodes.hpp"
#include "plugins/grammars/grammars.hpp"
#include "plugins/languages/csharp/conditional_text.hpp"
#include "plugins/languages/csharp/settings.hpp"
#include "plugins/languages/shared/source.hpp"

namespace plugins::csharp::structure {
namespace {

// The [structure] kinds and the name field resolved against the grammar once.
struct ScanKinds {
  config::KindSet using_directive;
  config::KindSet namespace_declaration;
  config::KindSet file_scoped_namespace_declaration;
  config::KindSet qualified_name;
  config::KindSet identifier;
  config::KindSet alias_qualified_name;
  config::KindSet generic_name;
  config::KindSet static_keyword;
  config::KindSet namespace_keyword;
  config::KindSet type_declaration;
  TSFieldId name_field = 0;
  TSFieldId qualifier_field = 0;

  bool is_name(TSSymbol kind) const {
    return qualified_name.contains(kind) || identifier.contains(kind) || alias_qualified_name.contains(kind);
  }
};

const ScanKinds& kinds() {
  static const ScanKinds resolved = [] {
    const Settings& s = config();
    const TSLanguage* grammar = grammars::by_name("c_sharp");
    ScanKinds k;
    k.using_directive = shared::named_kind(grammar, s.using_directive);
    k.namespace_declaration = shared::named_kind(grammar, s.namespace_declaration);
    k.file_scoped_namespace_declaration = shared::named_kind(grammar, s.file_scoped_namespace_declaration);
    k.qualified_name = shared::named_kind(grammar, s.qualified_name);
    k.identifier = shared::named_kind(grammar, s.identifier);
    k.alias_qualified_name = shared::named_kind(grammar, s.alias_qualified_name);
    k.generic_name = shared::named_kind(grammar, s.generic_name);
    k.static_keyword = config::resolve_names(grammar, config::NameSet{.named = {}, .anon = {s.static_keyword}});
    k.namespace_keyword = config::resolve_names(grammar, config::NameSet{.named = {}, .anon = {s.namespace_keyword}});
    k.type_declaration = config::resolve_names(grammar, config::NameSet{.named = s.type_declarations, .anon = {}});
    k.name_field = grammar == nullptr ? 0 : engine::field_id(grammar, s.name_field);
    k.qualifier_field = grammar == nullptr ? 0 : engine::field_id(grammar, s.qualifier_field);
    return k;
  }();
  return resolved;
}

constexpr std::string_view kGlobal = "global::";

// Whether a name is a plain dotted name: simple names joined by "." and at
// most one alias qualifier ("global::", "Lib::"), no type arguments. A
// qualified name nests to the left only, so one step per level suffices.
bool plain_name(TSNode name, const ScanKinds& k) {
  while (true) {
    TSNode next{};
    const uint32_t count = ts_node_named_child_count(name);
    for (uint32_t i = 0; i < count; ++i) {
      const TSNode child = ts_node_named_child(name, i);
      const TSSymbol kind = ts_node_symbol(child);
      if (k.identifier.contains(kind)) continue;
      if (!k.qualified_name.contains(kind) && !k.alias_qualified_name.contains(kind)) return false;
      if (!ts_node_is_null(next)) return false;
      next = child;
    }
    if (ts_node_is_null(next)) return true;
    name = next;
  }
}

// The part of a name written with type arguments up to the first segment
// that has them: the qualified name before that segment (`A.B` of
// `A.B.C<int>`, `A` of `A.B<int>.C`) and the segment's simple name (`C`,
// `B`). Null parts when the first segment has type arguments, or the name
// is of another shape. One step per segment.
struct PlainPart {
  TSNode before{};
  TSNode type{};
};

PlainPart plain_part(TSNode name, const ScanKinds& k) {
  PlainPart part;
  TSNode node = name;
  while (k.qualified_name.contains(ts_node_symbol(node))) {
    const TSNode qualifier = ts_node_child_by_field_id(node, k.qualifier_field);
    const TSNode last = ts_node_child_by_field_id(node, k.name_field);
    if (ts_node_is_null(qualifier) || ts_node_is_null(last)) return {};
    const TSSymbol kind = ts_node_symbol(last);
    if (k.generic_name.contains(kind)) {
      const TSNode simple = ts_node_named_child(last, 0);
      if (ts_node_is_null(simple) || !k.identifier.contains(ts_node_symbol(simple))) return {};
      part = PlainPart{qualifier, simple};
    } else if (!k.identifier.contains(kind)) {
      return {};
    }
    node = qualifier;
  }
  const TSSymbol first = ts_node_symbol(node);
  if (k.alias_qualified_name.contains(first)) {
    const TSNode last = ts_node_child_by_field_id(node, k.name_field);
    if (ts_node_is_null(last) || !k.identifier.contains(ts_node_symbol(last))) return {};
  } else if (!k.identifier.contains(first)) {
    return {};
  }
  return part;
}

// The target of a `using` directive, read with the spare cursor: the last
// name among its children outside the alias field.
void read_using(TSNode directive, std::string_view source, TSTreeCursor* children, const ScanKinds& k,
                std::uint32_t scope, std::vector<CSharpUsing>& usings) {
  ts_tree_cursor_reset(children, directive);
  if (!ts_tree_cursor_goto_first_child(children)) return;
  TSNode target{};
  bool names_type = false;  // an alias or a `using static`
  do {
    if (k.name_field != 0 && ts_tree_cursor_current_field_id(children) == k.name_field) {
      names_type = true;
      continue;
    }
    const TSNode child = ts_tree_cursor_current_node(children);
    const TSSymbol kind = ts_node_symbol(child);
    if (k.is_name(kind) || k.generic_name.contains(kind)) {
      target = child;
    } else if (k.static_keyword.contains(kind)) {
      names_type = true;
    }
  } while (ts_tree_cursor_goto_next_sibling(children));
  if (ts_node_is_null(target)) return;
  CSharpReach reach = names_type ? CSharpReach::namespace_or_type : CSharpReach::namespace_only;
  std::string_view text;
  if (plain_name(target, k)) {
    text = shared::node_text(target, source);
  } else {
    if (!names_type) return;
    const PlainPart part = plain_part(target, k);
    if (ts_node_is_null(part.before) || !plain_name(part.before, k)) return;
    // From the first segment to the end of the type's simple name.
    const std::uint32_t from = ts_node_start_byte(part.before);
    const std::uint32_t to = ts_node_end_byte(part.type);
    if (to < from || to > source.size()) return;
    text = source.substr(from, to - from);
    reach = CSharpReach::type_part;
  }
  if (text.empty() || !text::is_valid_utf8(text)) return;
  bool absolute = text.find("::") != std::string_view::npos;
  if (text.starts_with(kGlobal)) text.remove_prefix(kGlobal.size());
  usings.push_back(CSharpUsing{std::string(text), ts_node_start_point(directive).row + 1, scope, absolute, reach});
}

// The namespaces enclosing the walk's current node: each applies to the
// nodes at `depth` or deeper until the walk climbs above that depth.
struct Enclosing {
  std::size_t depth = 0;
  std::uint32_t scope = 0;  // 1 + index in the namespaces, 0 for none
};

// Appends a declared namespace; its scope, or the scope around it when its
// name is left out.
std::uint32_t declare(TSNode declaration, std::string_view source, const ScanKinds& k, std::uint32_t around,
                      std::vector<CSharpNamespace>& namespaces) {
  const TSNode name = ts_node_child_by_field_id(declaration, k.name_field);
  if (k.name_field == 0 || ts_node_is_null(name)) return around;
  const std::string_view text = shared::node_text(name, source);
  if (!text::is_valid_utf8(text)) return around;
  namespaces.push_back(CSharpNamespace{std::string(text), around});
  return static_cast<std::uint32_t>(namespaces.size());
}

// How a parse read a file's namespace declarations: the `namespace`
// keywords it found outside every declaration, the row of the first of
// them, and the row of the first declaration it read (none: none).
struct NamespaceReading {
  std::uint32_t lost = 0;
  std::uint32_t first_lost_row = 0;
  std::optional<std::uint32_t> first_declaration_row;
};

NamespaceReading namespace_reading(TSNode root, const ScanKinds& k) {
  NamespaceReading reading;
  shared::Cursor walk(root);
  // The kinds of the nodes from the root down to the current one.
  std::vector<TSSymbol> path{ts_node_symbol(root)};
  if (!ts_tree_cursor_goto_first_child(walk.get())) return reading;
  while (true) {
    const TSNode current = ts_tree_cursor_current_node(walk.get());
    const TSSymbol symbol = ts_node_symbol(current);
    const bool declaration =
        k.namespace_declaration.contains(symbol) || k.file_scoped_namespace_declaration.contains(symbol);
    if (declaration && !reading.first_declaration_row) {
      reading.first_declaration_row = ts_node_start_point(current).row;
    }
    if (k.namespace_keyword.contains(symbol) && !k.namespace_declaration.contains(path.back()) &&
        !k.file_scoped_namespace_declaration.contains(path.back())) {
      if (reading.lost++ == 0) reading.first_lost_row = ts_node_start_point(current).row;
    }
    if (ts_tree_cursor_goto_first_child(walk.get())) {
      path.push_back(symbol);
      continue;
    }
    while (!ts_tree_cursor_goto_next_sibling(walk.get())) {
      if (path.size() == 1) return reading;
      ts_tree_cursor_goto_parent(walk.get());
      path.pop_back();
    }
  }
}

// The reading of the text with one branch of each conditional group, when
// it loses fewer namespace declarations than `first`, the reading of the
// text as written.
bool read_chosen_branches(const shared::Parser& parser, std::string_view bytes, TSNode first_root,
                          const NamespaceReading& first, const ScanKinds& k, CSharpFileScan& found) {
  const std::optional<ChosenBranches> chosen = chosen_branches(bytes);
  if (!chosen) return false;
  const shared::Parser::Parse parsed = parser.parse(chosen->text);
  if (!parsed.tree) return false;
  const TSNode root = ts_tree_root_node(parsed.tree.get());
  const NamespaceReading reading = namespace_reading(root, k);
  if (reading.lost >= first.lost) return false;
  scan(root, chosen->text, found.namespaces, found.usings, found.types);
  found.unread_namespaces = reading.lost;
  found.unread_line = reading.lost == 0 ? 0 : reading.first_lost_row + 1;
  // The directives of the branches left out, at the top of the file.
  std::vector<CSharpNamespace> namespaces;
  std::vector<CSharpUsing> usings;
  std::vector<CSharpType> types;
  scan(first_root, bytes, namespaces, usings, types);
  std::erase_if(usings, [&](const CSharpUsing& one) {
    const std::uint32_t row = one.line - 1;
    return one.scope != 0 || (reading.first_declaration_row && row >= *reading.first_declaration_row) ||
           !std::binary_search(chosen->skipped_rows.begin(), chosen->skipped_rows.end(), row);
  });
  if (usings.empty()) return true;
  std::vector<CSharpUsing> merged;
  merged.reserve(found.usings.size() + usings.size());
  std::merge(found.usings.begin(), found.usings.end(), usings.begin(), usings.end(), std::back_inserter(merged),
             [](const CSharpUsing& a, const CSharpUsing& b) { return a.line < b.line; });
  found.usings = std::move(merged);
  return true;
}

}  // namespace

std::string full_name(std::span<const CSharpNamespace> namespaces, std::uint32_t scope) {
  std::vector<std::string_view> names;
  std::size_t size = 0;
  for (std::uint32_t at = scope; at != 0; at = namespaces[at - 1].outer) {
    names.push_back(namespaces[at - 1].name);
    size += names.back().size() + 1;
  }
  std::string full;
  full.reserve(size);
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    if (name != names.rbegin()) full.push_back('.');
    full.append(*name);
  }
  return full;
}

void scan(TSNode node, std::string_view source, std::vector<CSharpNamespace>& namespaces,
          std::vector<CSharpUsing>& usings, std::vector<CSharpType>& types) {
  if (ts_node_is_null(node)) return;
  const ScanKinds& k = kinds();
  shared::Cursor walk(node);
  shared::Cursor children(node);
  std::vector<Enclosing> enclosing;
  auto scope = [&] { return enclosing.empty() ? 0u : enclosing.back().scope; };
  // The nodes at this depth or deeper are inside a type; 0: outside every type.
  std::size_t in_type = 0;
  if (!ts_tree_cursor_goto_first_child(walk.get())) return;
  std::size_t depth = 1;
  while (true) {
    while (!enclosing.empty() && enclosing.back().depth > depth) enclosing.pop_back();
    if (in_type > depth) in_type = 0;
    const TSNode current = ts_tree_cursor_current_node(walk.get());
    const TSSymbol symbol = ts_node_symbol(current);
    bool descend = true;
    if (k.using_directive.contains(symbol)) {
      read_using(current, source, children.get(), k, scope(), usings);
      descend = false;
    } else if (k.namespace_declaration.contains(symbol)) {
      // A block namespace encloses its children.
      enclosing.push_back(Enclosing{depth + 1, declare(current, source, k, scope(), namespaces)});
    } else if (k.file_scoped_namespace_declaration.contains(symbol)) {
      // A file-scoped one encloses the siblings after it.
      enclosing.push_back(Enclosing{depth, declare(current, source, k, scope(), namespaces)});
    } else if (in_type == 0 && k.type_declaration.contains(symbol)) {
      in_type = depth + 1;
      const TSNode name = ts_node_child_by_field_id(current, k.name_field);
      if (scope() != 0 && k.name_field != 0 && !ts_node_is_null(name)) {
        const std::string_view text = shared::node_text(name, source);
        if (!text.empty() && text::is_valid_utf8(text)) types.push_back(CSharpType{std::string(text), scope()});
      }
    }
    if (descend && ts_tree_cursor_goto_first_child(walk.get())) {
      ++depth;
      continue;
    }
    while (!ts_tree_cursor_goto_next_sibling(walk.get())) {
      if (depth == 1) return;
      ts_tree_cursor_goto_parent(walk.get());
      --depth;
    }
  }
}

std::optional<CSharpFileScan> scan_text(const shared::Parser& parser, std::string path, std::string_view bytes,
                                        bool* over_budget) {
  const shared::Parser::Parse parsed = parser.parse(bytes);
  if (over_budget != nullptr) *over_budget = parsed.over_budget;
  const shared::Tree& tree = parsed.tree;
  if (!tree) return std::nullopt;
  CSharpFileScan found;
  found.path = std::move(path);
  found.loc = shared::line_count(bytes);
  const TSNode root = ts_tree_root_node(tree.get());
  if (ts_node_has_error(root)) {
    const ScanKinds& k = kinds();
    const NamespaceReading reading = namespace_reading(root, k);
    if (reading.lost != 0) {
      if (read_chosen_branches(parser, bytes, root, reading, k, found)) return found;
      found.unread_namespaces = reading.lost;
      found.unread_line = reading.first_lost_row + 1;
    }
  }
  scan(root, bytes, found.namespaces, found.usings, found.types);
  return found;
}

std::optional<CSharpFileScan> scan_file(const shared::Parser& parser, std::string path) {
  error::Result<std::string> bytes = shared::read_source(path);
  if (!bytes) return std::nullopt;
  return scan_text(parser, std::move(path), *bytes);
}

}  // namespace plugins::csharp::structure
