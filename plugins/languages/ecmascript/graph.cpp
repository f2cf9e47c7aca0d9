#include "plugins/languages/ecmascript/graph.hpp"

#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "plugin-api/log.hpp"
#include "platform/text/escape.hpp"
#include "platform/text/utf8.hpp"
#include "plugins/grammars/grammars.hpp"
#include "plugins/languages/ecmascript/choice.hpp"
#include "plugins/languages/ecmascript/imports.hpp"
#include "plugins/languages/ecmascript/modules.hpp"
#include "plugins/languages/ecmascript/settings.hpp"
#include "plugins/languages/ecmascript/test_files.hpp"
#include "plugins/languages/shared/graph_nodes.hpp"
#include "plugins/languages/shared/paths.hpp"
#include "plugins/languages/shared/source.hpp"
#include "plugins/languages/shared/syntax.hpp"
#include "plugins/walker/source_files.hpp"

namespace plugins::ecmascript::structure {
namespace {

using GrammarFor = const TSLanguage* (*)(std::string_view path);

const TSLanguage* javascript_grammar(std::string_view) { return grammars::by_name("javascript"); }

// The files of the graph. One too large to read is left out here, as one
// never listed: no import then resolves to it (a relative one leads
// nowhere, as to a missing file).
std::vector<std::string> kept_files(const std::filesystem::path& root, const std::filesystem::path& source_root,
                                    const Options& options, std::string_view lang) {
  std::vector<std::string> files = walker::source_files(source_root, cfg::skip_lists().skip_dirs, options.switches,
                                                        options.walk_extensions);
  std::erase_if(files, [&](const std::string& file) {
    return has_skip_suffix(file, source_root) || (options.skip_tests && ecmascript_is_test_path(file, source_root)) ||
           shared::warn_if_over_limit(file, root, lang);
  });
  return files;
}

// Builds the graph file by file; the checks of the built-in table run each
// time a node or edge that needs them is made.
class Builder {
 public:
  Builder(const Resolution& where, std::string_view lang) : where_(where), lang_(lang) {}

  enum class Added : std::uint8_t { yes, skipped, too_large };

  // `skipped` when the file cannot be read as text or parsed; `too_large`
  // when it has grown past the size limit since it was listed, which is
  // said at once.
  // A parser of its own for each file: one kept from file to file parses
  // more slowly.
  error::Result<Added> add_file(GrammarFor grammar_for, const std::string& path) {
    error::Result<shared::Parser> parser = shared::Parser::for_grammar(grammar_for(path));
    if (!parser) return std::move(parser).error();
    const error::Result<std::optional<std::string>> read = shared::read_source_within_limit(path, where_.root, lang_);
    if (read && !*read) return Added::too_large;
    if (!read || !text::is_valid_utf8(**read)) return Added::skipped;
    const std::string& text = **read;
    std::vector<imports::Import> found;
    {
      const shared::Tree tree = parser->parse(text).tree;
      if (!tree) return Added::skipped;
      found = imports::extract(ts_tree_root_node(tree.get()), text);
    }
    std::string id = text::repair_utf8(path);
    if (files_.insert(id).second) {
      cfg::require_node_attribute("visibility");
      cfg::require_node_attribute("loc");
      graph_.nodes.push_back(shared::file_node(path, shared::line_count(text), cfg::visibility_public()));
    }
    for (const imports::Import& one : found) add_import(id, path, one);
    return Added::yes;
  }

  api::FileGraph take() && { return std::move(graph_); }

 private:
  void add_import(const std::string& id, std::string_view path, const imports::Import& one) {
    if (std::optional<std::string> target = resolve_specifier(one.specifier, path, where_)) {
      if (*target != id) add_edge(id, std::move(*target), one.line);
      return;
    }
    const std::optional<std::string_view> package = external_package(one.specifier);
    if (!package) return;
    std::string external = cfg::external_prefix() + std::string(*package);
    if (externals_.insert(external).second) {
      cfg::require_node_attribute("external");
      graph_.nodes.push_back(shared::external_node(external, *package));
    }
    add_edge(id, std::move(external), one.line);
  }

  void add_edge(const std::string& source, std::string target, std::uint32_t line) {
    cfg::require_uses_edge_kind();
    graph_.edges.push_back(api::Edge{source, std::move(target), "uses", line, {}});
  }

  const Resolution& where_;
  const std::string_view lang_;
  api::FileGraph graph_;
  std::unordered_set<std::string> files_;
  std::unordered_set<std::string> externals_;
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

error::Result<api::FileGraph> build(std::string_view lang, const std::filesystem::path& root, const Options& options,
                                    GrammarFor grammar_for) {
  const SourceRoot source = find_source_root(root);
  if (source.outside) {
    api::log_info(outside_warning(lang, source.path, root));
    return api::FileGraph{};
  }
  const std::filesystem::path& source_root = source.path;
  const std::vector<std::string> files = kept_files(root, source_root, options, lang);
  const ModuleIndex index = module_index(files, root);
  const Resolution where{root, source_root, index, options.candidate_extensions};
  Builder builder(where, lang);
  std::vector<std::string> skipped;
  for (const std::string& file : files) {
    error::Result<Builder::Added> added = builder.add_file(grammar_for, file);
    if (!added) return std::move(added).error();
    if (*added == Builder::Added::skipped) skipped.push_back(file);
  }
  if (!skipped.empty()) api::log_info(skipped_warning(lang, skipped, root));
  return std::move(builder).take();
}

}  // namespace

error::Result<api::FileGraph> build_js(const std::filesystem::path& root, const Options& options) {
  return build("js", root, options, javascript_grammar);
}

error::Result<api::FileGraph> build_ts(const std::filesystem::path& root, const Options& options) {
  return build("ts", root, options, typescript_grammar_for);
}

}  // namespace plugins::ecmascript::structure
