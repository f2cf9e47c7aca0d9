#include "plugins/languages/go/import_scan.hpp"

#include "plugins/config/roles.hpp"
#include "plugins/grammars/grammars.hpp"
#include "plugins/languages/go/settings.hpp"
#include "plugins/languages/shared/syntax.hpp"

namespace plugins::go::structure {
namespace {

// The [structure] kinds resolved against the grammar once.
struct ImportKinds {
  config::KindSet import_declaration;
  config::KindSet string_literal;
};

config::KindSet named_kind(const TSLanguage* grammar, const std::string& kind) {
  return config::resolve_names(grammar, config::NameSet{.named = {kind}, .anon = {}});
}

const ImportKinds& kinds() {
  static const ImportKinds resolved = [] {
    const GoStructureConfig& s = config();
    const TSLanguage* grammar = grammars::by_name("go");
    return ImportKinds{named_kind(grammar, s.import_declaration), named_kind(grammar, s.interpreted_string_literal)};
  }();
  return resolved;
}

std::string_view unquoted(std::string_view literal) {
  while (literal.starts_with('"')) literal.remove_prefix(1);
  while (literal.ends_with('"')) literal.remove_suffix(1);
  return literal;
}

void literals(TSNode declaration, std::string_view source, TSTreeCursor* cursor, const ImportKinds& k,
              std::vector<GoImport>& out) {
  shared::walk_below(cursor, declaration, [&](TSNode node) {
    if (!k.string_literal.contains(ts_node_symbol(node))) return true;
    const std::string_view path = unquoted(shared::node_text(node, source));
    if (!path.empty()) out.push_back(GoImport{path, ts_node_start_point(node).row + 1});
    return false;
  });
}

}  // namespace

void imports(TSNode node, std::string_view source, std::vector<GoImport>& out) {
  if (ts_node_is_null(node)) return;
  const ImportKinds& k = kinds();
  shared::Cursor walk(node);
  shared::Cursor inner(node);
  // The grammar places an import declaration directly in the source file
  // only, so a subtree without errors holds none below its top: only
  // subtrees with errors, where a declaration may have landed anywhere, are
  // searched further. The outcome is that of a search of every node.
  shared::walk_below(walk.get(), node, [&](TSNode child) {
    if (k.import_declaration.contains(ts_node_symbol(child))) {
      literals(child, source, inner.get(), k, out);
      return false;
    }
    return ts_node_has_error(child);
  });
}

}  // namespace plugins::go::structure
