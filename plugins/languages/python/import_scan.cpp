/*
 * Finds the import statements in a tree-sitter Python tree and appends one record for each
 * imported module or for each from-import. The grammar's node kinds and field ids are resolved
 * once, on first use, into a static table that every later call reads. `imports` walks below the
 * given node with one cursor and hands each import statement to `plain_import` or `from_import`.
 * Those read the statement's children with a second cursor through `for_each_name`, which keeps
 * only dotted names, whether bare or under an alias. The walk's callback decides whether to go
 * below a node: never below an import, and otherwise by reach, by statement-holding kind, or by a
 * syntax error inside it.
 */
#include "plugins/languages/python/import_scan.hpp"

#include <string>

#include "platform/text/utf8.hpp"
#include "plugins/config/roles.hpp"
#include "plugins/grammars/grammars.hpp"
#include "plugins/languages/python/settings.hpp"
#include "plugins/languages/shared/syntax.hpp"

namespace plugins::python::structure {
namespace {

// The [structure] kinds and [fields] names resolved against the grammar once.
struct ImportKinds {
  config::KindSet import_statement;
  config::KindSet import_from_statement;
  config::KindSet dotted_name;
  config::KindSet aliased_import;
  config::KindSet statement_holders;
  // 0 is tree-sitter's "no field" id, which `field_id` also gives when the grammar is missing or
  // has no field of that name.
  TSFieldId name_field = 0;
  TSFieldId module_name_field = 0;
};

// A set holding only the named node kind `kind`, resolved against the grammar with no anonymous
// kinds.
config::KindSet named_kind(const TSLanguage* grammar, const std::string& kind) {
  return config::resolve_names(grammar, config::NameSet{.named = {kind}, .anon = {}});
}

// The nodes of the grammar under which a statement can stand: the module, a
// block (the body of every compound statement, a match's cases included),
// and the compound statements and clauses that lead to a block.
config::KindSet statement_holders(const TSLanguage* grammar) {
  return config::resolve_names(
      grammar, config::NameSet{.named = {"module", "block", "if_statement", "elif_clause", "else_clause",
                                         "for_statement", "while_statement", "try_statement", "except_clause",
                                         "except_group_clause", "finally_clause", "with_statement",
                                         "function_definition", "class_definition", "decorated_definition",
                                         "match_statement", "case_clause"},
                               .anon = {}});
}

TSFieldId field_id(const TSLanguage* grammar, const std::string& name) {
  if (grammar == nullptr) return 0;
  return ts_language_field_id_for_name(grammar, name.data(), static_cast<uint32_t>(name.size()));
}

const ImportKinds& kinds() {
  // A function-local static is built once, on the first call, so the settings and the grammar are
  // read then and the resolved table serves every later call.
  static const ImportKinds resolved = [] {
    const Settings& s = config();
    const TSLanguage* grammar = grammars::by_name("python");
    ImportKinds k;
    k.import_statement = named_kind(grammar, s.import_statement);
    k.import_from_statement = named_kind(grammar, s.import_from_statement);
    k.dotted_name = named_kind(grammar, s.dotted_name);
    k.aliased_import = named_kind(grammar, s.aliased_import);
    k.statement_holders = statement_holders(grammar);
    k.name_field = field_id(grammar, s.name_field);
    k.module_name_field = field_id(grammar, s.module_name_field);
    return k;
  }();
  return resolved;
}

std::uint32_t line_of(TSNode node) { return ts_node_start_point(node).row + 1; }

// The imported module of one child of an import statement: the child itself,
// or the `name` of an aliased import, when it is a dotted name.
TSNode imported_name(TSNode child, const ImportKinds& k) {
  // For `b.c as d` the imported module is the `name` field, "b.c"; the alias is never read.
  if (k.aliased_import.contains(ts_node_symbol(child))) child = ts_node_child_by_field_id(child, k.name_field);
  // A child of any other kind, or an aliased import without a `name`, gives a null node, which
  // callers skip.
  if (ts_node_is_null(child) || !k.dotted_name.contains(ts_node_symbol(child))) return TSNode{};
  return child;
}

// Calls `visit(name_node)` for each dotted name among the statement's
// children, read with the spare cursor.
template <class Visit>
void for_each_name(TSNode statement, TSTreeCursor* children, const ImportKinds& k, Visit&& visit) {
  // The cursor is reset onto each statement, so one cursor serves every statement without
  // disturbing the walk's own cursor.
  ts_tree_cursor_reset(children, statement);
  if (!ts_tree_cursor_goto_first_child(children)) return;
  do {
    const TSNode name = imported_name(ts_tree_cursor_current_node(children), k);
    if (!ts_node_is_null(name)) visit(name);
  } while (ts_tree_cursor_goto_next_sibling(children));
}

void plain_import(TSNode statement, std::string_view source, TSTreeCursor* children, const ImportKinds& k,
                  std::vector<PythonImport>& out) {
  // Every record of `import a, b` carries the statement's first line, even when a name sits on a
  // later line.
  const std::uint32_t line = line_of(statement);
  for_each_name(statement, children, k, [&](TSNode name) {
    const std::string_view text = shared::node_text(name, source);
    // A name that is not valid UTF-8 is dropped alone, and the statement's other names still give
    // records; `names` stays empty for a plain import.
    if (text::is_valid_utf8(text)) out.push_back(PythonImport{std::string(text), {}, line});
  });
}

void from_import(TSNode statement, std::string_view source, TSTreeCursor* children, const ImportKinds& k,
                 std::vector<PythonImport>& out) {
  const TSNode module = ts_node_child_by_field_id(statement, k.module_name_field);
  // A from-import without a module field gives no record.
  if (ts_node_is_null(module)) return;
  const std::string_view module_text = shared::node_text(module, source);
  // An empty or non-UTF-8 module drops the whole statement, its names included.
  if (module_text.empty() || !text::is_valid_utf8(module_text)) return;
  PythonImport found{std::string(module_text), {}, line_of(statement)};
  const std::uint32_t module_start = ts_node_start_byte(module);
  for_each_name(statement, children, k, [&](TSNode name) {
    // In `from m import x` the module "m" is itself a dotted-name child, so it is told apart from
    // the imported names by its start byte.
    if (ts_node_start_byte(name) == module_start) return;
    const std::string_view text = shared::node_text(name, source);
    if (text::is_valid_utf8(text)) found.names.emplace_back(text);
  });
  // The record is kept even with no names, as for `from m import *`.
  out.push_back(std::move(found));
}

}  // namespace

void imports(TSNode node, std::string_view source, std::vector<PythonImport>& out, Reach reach) {
  if (ts_node_is_null(node)) return;
  const ImportKinds& k = kinds();
  // Two cursors are needed: `walk` holds the walk's path, and `children` is moved onto each
  // statement, so reading a statement's children never loses the walk's place.
  shared::Cursor walk(node);
  shared::Cursor children(node);
  shared::walk_below(walk.get(), node, [&](TSNode current) {
    const TSSymbol symbol = ts_node_symbol(current);
    if (k.import_statement.contains(symbol)) {
      plain_import(current, source, children.get(), k, out);
      // Returning false keeps the walk out of the statement's subtree, so none of its names is
      // reported a second time.
      return false;
    }
    if (k.import_from_statement.contains(symbol)) {
      from_import(current, source, children.get(), k, out);
      return false;
    }
    // An error node is entered whatever its kind, because a misparsed import may stand anywhere
    // inside it.
    return reach == Reach::every_node || k.statement_holders.contains(symbol) || ts_node_has_error(current);
  });
}

}  // namespace plugins::python::structure
