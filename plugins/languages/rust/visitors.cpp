/*
 * Gathers facts about Rust items by driving Walker with visitors whose enter returns whether to
 * descend into a node. TestSpanCollector walks the whole file and prunes at test items. The three
 * fact visitors accept every node, and AllFacts passes one walk to all of them. walk_item first
 * walks each outer attribute of an item as its own start node, then walks the item with those
 * attributes attached, so the visitors see derives and attribute names. The attribute words are
 * read from the configuration table once and cached.
 */
#include "plugins/languages/rust/visitors.hpp"

#include <algorithm>

#include "plugins/config/rust_settings.hpp"
#include "plugins/languages/rust/traverse.hpp"

namespace plugins::rust {
namespace {

struct Words {
  std::string_view test, bench, cfg, derive;
};

// The static is built on the first call, and its four words then stay fixed for the life of the
// process.
const Words& words() {
  static const Words w{
      config::rust::table_str("attribute_idents", "test"),
      config::rust::table_str("attribute_idents", "bench"),
      config::rust::table_str("attribute_idents", "cfg"),
      config::rust::table_str("attribute_idents", "derive"),
  };
  return w;
}

// A method or associated item: its parent is the body of an impl or trait.
bool associated(const Walker& w) {
  const Kinds& k = kinds();
  // A method's chain is function_item → declaration_list (parent) → impl_item or trait_item
  // (grandparent).
  const TSSymbol owner = w.ancestor(2);
  return w.ancestor(1) == k.declaration_list && (owner == k.impl_item || owner == k.trait_item);
}

// A type alias that is no type of its own: an associated type of an impl or
// trait, or a type declared in an extern block.
bool associated_type(const Walker& w) {
  const Kinds& k = kinds();
  // An extern block's body is also a declaration_list, so its owner kind tells the two cases
  // apart.
  return associated(w) || (w.ancestor(1) == k.declaration_list && w.ancestor(2) == k.foreign_mod_item);
}

// Whether one of the node's qualifiers (the children before its first named
// one other than a visibility) is the `unsafe` keyword, looking into
// `function_modifiers` when asked.
bool marked_unsafe(TSNode node, bool in_modifiers) {
  const Kinds& k = kinds();
  const std::uint32_t n = ts_node_child_count(node);
  for (std::uint32_t i = 0; i < n; ++i) {
    const TSNode c = ts_node_child(node, i);
    const TSSymbol s = ts_node_symbol(c);
    if (s == k.kw_unsafe) return true;
    // The unsafe keyword of a function sits inside function_modifiers. The recursive call passes
    // false, and its answer is final because function_modifiers is itself a qualifier.
    if (in_modifiers && s == k.function_modifiers) return marked_unsafe(c, false);
    // Visibility and comments do not end the qualifiers. The first other named child does, for
    // example a function's name, so an `unsafe` inside the body is never seen here.
    if (ts_node_is_named(c) && s != k.visibility_modifier && s != k.line_comment && s != k.block_comment) {
      return false;  // past the qualifiers
    }
  }
  return false;
}

// The path node of an `attribute` node.
std::optional<TSNode> path_of_attribute(TSNode attribute) {
  const std::uint32_t n = ts_node_named_child_count(attribute);
  for (std::uint32_t i = 0; i < n; ++i) {
    const TSNode c = ts_node_named_child(attribute, i);
    const TSSymbol s = ts_node_symbol(c);
    // Comments are skipped, so the first other named child is the attribute's path.
    if (s != kinds().line_comment && s != kinds().block_comment) return c;
  }
  return std::nullopt;
}

// The derive list of an `attribute` node whose path is the derive word:
// true with the listed paths in `out` when the arguments parse, false (and
// nothing listed) when they do not; nothing at all for another attribute.
enum class Derive { NotDerive, Parsed, Failed };
Derive derive_list(const SourceFile& file, TSNode attribute, std::vector<PathSegments>& out) {
  const Kinds& k = kinds();
  out.clear();
  const auto path = path_of_attribute(attribute);
  // Only a bare identifier counts; a scoped path ending in the derive word is treated as another
  // attribute.
  if (!path || ts_node_symbol(*path) != k.identifier || file.text_of(*path) != words().derive) {
    return Derive::NotDerive;
  }
  const TSNode args = ts_node_child_by_field_id(attribute, k.f_arguments);
  // A bare derive attribute with no arguments counts as Failed and not as NotDerive, so
  // NameCollector never records the derive word as an attribute name.
  if (ts_node_is_null(args) || !parse_path_list(file, args, out)) return Derive::Failed;
  return Derive::Parsed;
}

// Whether a path-kind node heads its path rather than continues an outer one.
bool heads_path(const Walker& w) {
  const Kinds& k = kinds();
  const TSSymbol parent = w.ancestor(1);
  const TSFieldId f = w.field();
  // In `a::b::c` the node `a::b` is the path field of the outer scoped identifier, so it continues
  // that path; only the outermost node is collected whole.
  if (parent == k.scoped_identifier || parent == k.scoped_type_identifier) return f != k.f_path;
  if (parent == k.generic_type) return f != k.f_type;
  if (parent == k.generic_function) return f != k.f_function;
  if (parent == k.generic_pattern) return f != 0;
  if (parent == k.qualified_type) return f != k.f_alias;
  return true;
}

void record_span(std::vector<LineSpan>& spans, TSNode node, std::span<const Attribute> outer) {
  // Tree rows are 0-based, hence the +1. The earliest outer attribute moves the start up, so doc
  // comments above a test belong to its span.
  std::uint32_t first = ts_node_start_point(node).row;
  for (const Attribute& a : outer) first = std::min(first, ts_node_start_point(a.node).row);
  spans.push_back(LineSpan{std::uint64_t{first} + 1, last_line(node)});
}

template <class Visitor>
void walk_item(Walker& walker, const ItemList& list, const Item& item, Visitor& v) {
  const auto outer = list.outer_attrs_of(item);
  // The attributes are walked first, each with no attributes of its own. run resets the cursor and
  // both stacks, so one Walker serves each call.
  for (const Attribute& a : outer) walker.run(a.node, {}, v);
  walker.run(item.node, outer, v);
}

template <class Visitor>
void visit_alone(const SourceFile& file, const ItemList& list, const Item& item, Visitor& v) {
  Walker walker(file);
  walk_item(walker, list, item, v);
}

// The last segment of a path node (an identifier, or a scoped identifier's
// name); a null node when it has none.
TSNode last_segment(TSNode path) {
  // Identifiers and other path kinds are their own last segment. A scoped identifier without a
  // name field gives a null node.
  return ts_node_symbol(path) == kinds().scoped_identifier ? ts_node_child_by_field_id(path, kinds().f_name) : path;
}

struct AllFacts {
  PathCollector& paths;
  UnsafeCounter& unsafe;
  NameCollector& names;
  // Always returning true matches the three visitors, whose enter also always returns true, so the
  // combined walk reaches the same nodes as three separate walks.
  bool enter(const Walker& w) {
    paths.enter(w);
    unsafe.enter(w);
    names.enter(w);
    return true;
  }
};

}  // namespace

// The cursor is moved by hand, and `depth` counts the levels below token_list. An empty list has
// no first child, so the loop never runs and the result is false.
bool tokens_mention_test(const SourceFile& file, TSNode token_list) {
  const TSSymbol identifier = kinds().identifier;
  const std::string_view test = words().test;
  TSTreeCursor cursor = ts_tree_cursor_new(token_list);
  bool found = false;
  std::size_t depth = 0;
  bool more = ts_tree_cursor_goto_first_child(&cursor);
  if (more) depth = 1;
  while (more) {
    const TSNode node = ts_tree_cursor_current_node(&cursor);
    if (ts_node_symbol(node) == identifier && file.text_of(node) == test) {
      found = true;
      break;
    }
    if (ts_tree_cursor_goto_first_child(&cursor)) {
      ++depth;
      continue;
    }
    while (!ts_tree_cursor_goto_next_sibling(&cursor)) {
      // Reaching depth 0 means the climb is back at token_list. The loop stops there, so the
      // siblings of token_list are never searched.
      if (--depth == 0) {
        more = false;
        break;
      }
      ts_tree_cursor_goto_parent(&cursor);
    }
  }
  ts_tree_cursor_delete(&cursor);
  return found;
}

bool is_test_attribute(const SourceFile& file, const Attribute& attr) {
  // Doc comments never mark test code.
  if (attr.doc()) return false;
  const auto ident = single_ident(file, attr);
  if (!ident) return false;
  const Words& w = words();
  if (*ident == w.test || *ident == w.bench) return true;
  if (*ident != w.cfg) return false;
  // A cfg attribute without arguments is not a test marker.
  const auto args = attribute_arguments(attr);
  return args && tokens_mention_test(file, *args);
}

bool has_test_attribute(const SourceFile& file, std::span<const Attribute> attrs) {
  for (const Attribute& a : attrs) {
    if (is_test_attribute(file, a)) return true;
  }
  return false;
}

// Extern crates, extern blocks and unparsed items are never dropped as test code, whatever
// attributes they carry.
bool test_checked(ItemKind kind) {
  return kind != ItemKind::ExternCrate && kind != ItemKind::ForeignMod && kind != ItemKind::Unparsed;
}

// These kinds weigh 0 in a file's item count; every other kind weighs 1.
int item_weight(ItemKind kind) {
  switch (kind) {
    case ItemKind::ExternCrate:
    case ItemKind::ForeignMod:
    case ItemKind::Use:
    case ItemKind::Unparsed:
      return 0;
    default:
      return 1;
  }
}

// ---- TestSpanCollector ----

void TestSpanCollector::walk(const SourceFile& file) {
  Walker walker(file);
  walker.run(file.root(), {}, *this);
}

bool TestSpanCollector::enter(const Walker& w) {
  const Kinds& k = kinds();
  const TSSymbol s = w.symbol();
  // Methods and associated functions are not test functions here; like any other node, the walk
  // descends into them.
  const bool function = s == k.function_item && !associated(w);
  if (!function && s != k.mod_item) return true;
  const SourceFile& file = w.file();
  bool test = has_test_attribute(file, w.attrs());
  if (!test) {
    // Inner attributes such as `#![cfg(test)]` at the start of the body also mark the item.
    // `inner_` is a reused buffer, so it is cleared first.
    const TSNode body = ts_node_child_by_field_id(w.node(), k.f_body);
    if (!ts_node_is_null(body)) {
      inner_.clear();
      inner_attributes(body, inner_);
      test = has_test_attribute(file, inner_);
    }
  }
  if (test) record_span(spans_, w.node(), w.attrs());
  // A free function is never entered; a module only when it is no test.
  return !function && !test;
}

// ---- UnsafeCounter ----

void UnsafeCounter::visit(const SourceFile& file, const ItemList& list, const Item& item) {
  visit_alone(file, list, item, *this);
}

bool UnsafeCounter::enter(const Walker& w) {
  const Kinds& k = kinds();
  const TSSymbol s = w.symbol();
  // Each construct counts once; `unsafe fn f() { unsafe {} }` adds 2, one for the function and one
  // for the block.
  if (s == k.unsafe_block) {
    ++count_;
  } else if (s == k.function_item) {
    if (marked_unsafe(w.node(), true)) ++count_;
  } else if (s == k.function_signature_item) {
    // Declared in a trait; not in an extern block.
    if (w.ancestor(1) == k.declaration_list && w.ancestor(2) == k.trait_item && marked_unsafe(w.node(), true)) {
      ++count_;
    }
  } else if (s == k.impl_item || s == k.trait_item) {
    // On impls and traits the keyword is a direct child, so function_modifiers is not searched.
    if (marked_unsafe(w.node(), false)) ++count_;
  }
  return true;
}

// ---- NameCollector ----

void NameCollector::visit(const SourceFile& file, const ItemList& list, const Item& item) {
  visit_alone(file, list, item, *this);
}

bool NameCollector::enter(const Walker& w) {
  const Kinds& k = kinds();
  const TSSymbol s = w.symbol();
  const SourceFile& file = w.file();
  if (s == k.attribute) {
    // Only the last segment of each derived path is kept; `serde::Serialize` records `Serialize`.
    // A failed parse records nothing.
    switch (derive_list(file, w.node(), listed_)) {
      case Derive::Parsed:
        for (const PathSegments& p : listed_) {
          if (!p.empty()) derives.insert(p.back());
        }
        break;
      case Derive::Failed:
        break;
      case Derive::NotDerive: {
        const auto path = path_of_attribute(w.node());
        if (!path) break;
        const TSNode name = last_segment(*path);
        if (ts_node_is_null(name)) break;
        const std::string_view text = file.text_of(name);
        // The last segment stands for the attribute, so `#[a::b]` records `b`. The listed common
        // built-in attributes are left out.
        if (text != "doc" && text != "cfg" && text != "warn" && text != "deny" && text != "allow" &&
            text != "cfg_attr") {
          attrs.insert(text);
        }
        break;
      }
    }
  } else if (s == k.macro_invocation) {
    const TSNode path = ts_node_child_by_field_id(w.node(), k.f_macro);
    if (!ts_node_is_null(path)) {
      const TSNode name = last_segment(path);
      if (!ts_node_is_null(name)) macros.insert(file.text_of(name));
    }
  } else if (s == k.macro_definition) {
    // A macro_rules definition records the fixed word "macro_rules", not the name it defines.
    macros.insert("macro_rules");
  } else if (s == k.struct_item || s == k.enum_item || (s == k.type_item && !associated_type(w))) {
    const TSNode name = ts_node_child_by_field_id(w.node(), k.f_name);
    if (!ts_node_is_null(name)) types.insert(file.text_of(name));
  } else if (s == k.trait_item) {
    const TSNode name = ts_node_child_by_field_id(w.node(), k.f_name);
    if (!ts_node_is_null(name)) traits.insert(file.text_of(name));
  }
  return true;
}

// ---- PathCollector ----

void PathCollector::visit(const SourceFile& file, const ItemList& list, const Item& item) {
  visit_alone(file, list, item, *this);
}

void PathCollector::add(const PathSegments& segments) {
  // Single-segment paths are dropped: `Vec` is skipped, while `std::vec::Vec` is kept.
  if (segments.size() < 2) return;
  if (paths_.find(segments) == paths_.end()) paths_.insert(segments);
}

bool PathCollector::enter(const Walker& w) {
  const TSSymbol s = w.symbol();
  if (path_kind(s)) {
    if (heads_path(w)) {
      probe_.clear();
      // A node whose segments cannot be read adds nothing. `probe_` is a reused buffer.
      if (path_segments(w.file(), w.node(), probe_)) add(probe_);
    }
  } else if (s == kinds().attribute) {
    // Derived paths count as paths too, so `#[derive(serde::Serialize)]` adds `serde::Serialize`.
    if (derive_list(w.file(), w.node(), listed_) == Derive::Parsed) {
      for (const PathSegments& p : listed_) add(p);
    }
  }
  return true;
}

// Segments {std, io} give "std::io". The std::set sorts the joined strings and drops duplicates.
std::set<std::string> imports_of(const PathSet& paths) {
  std::set<std::string> out;
  std::string joined;
  for (const PathSegments& p : paths) {
    joined.clear();
    for (std::size_t i = 0; i < p.size(); ++i) {
      if (i > 0) joined += "::";
      joined += p[i];
    }
    out.insert(joined);
  }
  return out;
}

void visit_item(const SourceFile& file, const ItemList& list, const Item& item, PathCollector& paths,
                UnsafeCounter& unsafe, NameCollector& names) {
  Walker walker(file);
  AllFacts all{paths, unsafe, names};
  walk_item(walker, list, item, all);
}

FileFacts file_facts(const SourceFile& file, bool skip_tests) {
  FileFacts facts;
  const ItemList list = items(file, file.root());
  // A single Walker is reused for every item, because each run restarts its cursor and stacks.
  Walker walker(file);
  AllFacts all{facts.paths, facts.unsafe, facts.names};
  for (const Item& item : list.items) {
    // When `skip_tests` is set, an item is skipped only if its kind is test-checked and one of
    // attrs_of(item) is a test attribute.
    if (skip_tests && test_checked(item.kind) && has_test_attribute(file, list.attrs_of(item))) continue;
    walk_item(walker, list, item, all);
  }
  return facts;
}

}  // namespace plugins::rust
