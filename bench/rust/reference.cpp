// The reference run's dump: for every `.rs` file below a directory (argument,
// else as corpus.hpp says), the layer's view of it, one fact per line:
//   recovered <TAB> path <TAB> line    a file read with syntax errors
//   type <TAB> path <TAB> name         NameCollector's types
//   trait <TAB> path <TAB> name        NameCollector's traits
//   failed <TAB> path                  no tree at all
//   file <TAB> path                    every file
//   assoc <TAB> path <TAB> name        an associated type or a type of an
//                                      extern block, which are no types of
//                                      their own (reference.py sets ctags'
//                                      type aliases of these names aside)
// Every file is also stripped and measured, to show that nothing fails.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/grammars/grammars.hpp"

#include "corpus.hpp"
#include "plugins/languages/rust/metrics.hpp"
#include "plugins/languages/rust/syntax.hpp"
#include "plugins/languages/rust/traverse.hpp"
#include "plugins/languages/rust/visitors.hpp"

namespace {

// The names of associated types (in impl and trait bodies) and of types
// declared in extern blocks.
struct AssociatedTypes {
  std::vector<std::string_view> names;
  bool enter(const plugins::rust::Walker& w) {
    const plugins::rust::Kinds& k = plugins::rust::kinds();
    const TSSymbol s = w.symbol();
    const TSSymbol owner = w.ancestor(2);
    const bool in_body = w.ancestor(1) == k.declaration_list &&
                         (owner == k.impl_item || owner == k.trait_item || owner == k.foreign_mod_item);
    if ((s == k.type_item && in_body) || s == associated_type()) {
      const TSNode name = ts_node_child_by_field_id(w.node(), k.f_name);
      if (!ts_node_is_null(name)) names.push_back(w.file().text_of(name));
    }
    return true;
  }
  static TSSymbol associated_type() {
    static const TSSymbol s = ts_language_symbol_for_name(plugins::grammars::by_name("rust"), "associated_type",
                                                          15, true);
    return s;
  }
};

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : bench_rust::source_dir();
  std::size_t files = 0;
  std::size_t measured = 0;
  for (const auto& s : bench_rust::read_sources(dir)) {
    ++files;
    const auto file = plugins::rust::SourceFile::parse(s.text);
    if (!file) {
      std::printf("failed\t%s\n", s.path.c_str());
      continue;
    }
    std::printf("file\t%s\n", s.path.c_str());
    AssociatedTypes assoc;
    plugins::rust::Walker walker(*file);
    walker.run(file->root(), {}, assoc);
    for (const auto name : assoc.names) {
      std::printf("assoc\t%s\t%.*s\n", s.path.c_str(), static_cast<int>(name.size()), name.data());
    }
    if (const auto line = file->first_error_line()) std::printf("recovered\t%s\t%u\n", s.path.c_str(), *line);
    const auto facts = plugins::rust::file_facts(*file, false);
    for (const auto name : facts.names.types) {
      std::printf("type\t%s\t%.*s\n", s.path.c_str(), static_cast<int>(name.size()), name.data());
    }
    for (const auto name : facts.names.traits) {
      std::printf("trait\t%s\t%.*s\n", s.path.c_str(), static_cast<int>(name.size()), name.data());
    }
    if (plugins::rust::file_metrics(s.text)) ++measured;
  }
  std::fprintf(stderr, "%zu files, %zu measured\n", files, measured);
  return 0;
}
