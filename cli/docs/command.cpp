#include "cli/docs/command.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "cli/commands.hpp"
#include "cli/config/languages.hpp"
#include "cli/config/load.hpp"
#include "cli/docs/catalog.hpp"
#include "cli/docs/compose.hpp"
#include "cli/docs/library.hpp"
#include "cli/docs/names.hpp"
#include "cli/docs/pages.hpp"
#include "cli/language_list.hpp"
#include "platform/text/escape.hpp"
#include "platform/toml/decode.hpp"
#include "plugin-api/registry.hpp"

namespace cli {
namespace docs {
namespace {

void write_out(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void print_doc(std::string_view text, std::string_view lang) { write_out(doc_for_print(text, lang)); }

std::vector<std::string> registered_names() {
  std::vector<std::string> names;
  for (const api::LanguagePlugin* plugin : api::registered_plugins()) names.emplace_back(plugin->name());
  return names;
}

// The page of a subject, or nothing when no rule matches it.
std::optional<std::string> subject_page(const DocsCatalog& catalog, std::string_view subject) {
  const std::string wanted = reduce_doc_name(subject);
  if (wanted == "principles") return principles_page(catalog);
  if (wanted == "metrics") return metrics_page(catalog);
  for (const std::string& category : category_keys(catalog)) {
    if (reduce_doc_name(category) == wanted) return category_page(catalog, category);
  }
  for (const api::Principle& principle : catalog.principles) {
    if (reduce_doc_name(principle.id) == wanted) return principle_page(catalog, principle.id);
  }
  for (const auto& [key, spec] : catalog.metrics) {
    if (reduce_doc_name(key) == wanted) return metric_page(catalog, key);
  }
  return std::nullopt;
}

}  // namespace

std::string doc_for_print(std::string_view text, std::string_view lang) {
  constexpr std::string_view kPlaceholder = "<lang>";
  std::string out;
  out.reserve(text.size() + 1);
  if (lang == "base") {
    out.append(text);
  } else {
    std::size_t start = 0;
    for (auto at = text.find(kPlaceholder); at != std::string_view::npos; at = text.find(kPlaceholder, start)) {
      out.append(text.substr(start, at - start)).append(lang);
      start = at + kPlaceholder.size();
    }
    out.append(text.substr(start));
  }
  if (!out.ends_with('\n')) out.push_back('\n');
  // A page may carry texts of the project's configuration (a metric's label
  // and description, a principle's title and prompt, a document put in
  // place of a built-in one): no control character of theirs reaches the
  // terminal.
  if (text::has_controls(out, text::kMultiLine)) return text::escape_controls(out, text::kMultiLine);
  return out;
}

}  // namespace docs

error::Result<void> run_docs(Docs args) {
  std::optional<config::ProjectConfig> project;
  if (auto loaded = config::load_project_config(".", args.config, {}, {}, {}); loaded.ok()) {
    project = std::move(*loaded);
  }
  if (project) {
    // The documents a configuration file puts in place of the built-in ones
    // are read only from the folder of that file: `docs` has no tree.
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    const config::PathRoots roots{cwd, {}};
    if (auto confined = config::check_language_template_paths(project->config.templates.languages,
                                                                 project->path_sources, roots);
        !confined.ok()) {
      return std::move(confined).error().context("configuration error");
    }
  }

  if (!args.language) {
    docs::write_out(docs::language_listing(docs::registered_names(), docs::detected_languages(project)));
    return {};
  }

  const std::string lang = config::resolve_language_alias(*args.language);
  if (lang != "base") {
    const std::vector<std::string> names = docs::registered_names();
    if (std::find(names.begin(), names.end(), lang) == names.end()) {
      return error::Error(docs::not_a_language_message(lang, docs::detected_languages(project), language_list()));
    }
  }

  if (!args.subject) {
    docs::print_doc(docs::catalog_page(docs::build_docs_catalog(lang, project), lang, std::nullopt), lang);
    return {};
  }

  const std::string& subject = *args.subject;
  if (docs::reduce_doc_name(subject) == "ai") {
    const auto playbook = docs::embedded_docs().find("base/AI.md");
    if (!playbook) return error::Error("base/AI.md is not embedded in this build");
    docs::print_doc(docs::prepare_doc_text(*playbook, lang), lang);
    return {};
  }

  const docs::DocsCatalog catalog = docs::build_docs_catalog(lang, project);
  if (auto page = docs::subject_page(catalog, subject)) {
    docs::print_doc(*page, lang);
    return {};
  }
  docs::print_doc(docs::catalog_page(catalog, lang, subject), lang);
  // The error, on standard error, points up at the list: the list is out
  // first even where standard output is a pipe that holds it until exit
  // and both streams meet in one log or pager (`2>&1 | less`).
  std::fflush(stdout);
  return error::Error("unknown docs subject " + tomlio::quoted(subject) + " for language " + tomlio::quoted(lang) +
                      " — see the list above");
}

}  // namespace cli
