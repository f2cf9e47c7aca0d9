/*
 * Chooses a library path for a principle or metric name and turns it into printable text.
 * render_principle_doc tries principle links, then metric keys, then base IDs, each taking the
 * first match of a linear scan. resolve then applies the project's template overrides, composes a
 * language document over its base document when it holds an include line, and prepares the result
 * with the base language-selection rules.
 */
#include "cli/docs/render.hpp"

#include <optional>

#include "cli/config/load.hpp"
#include "cli/docs/compose.hpp"
#include "cli/docs/library.hpp"
#include "cli/docs/names.hpp"
#include "platform/toml/decode.hpp"

namespace cli::docs {
namespace {

// Looks up the override table by folder, then by ID without ".md"; nullptr when either level lacks
// an entry. The result points into templates.
const std::string* override_file(const config::TemplatesConfig& templates, std::string_view folder,
                                 std::string_view id) {
  const auto lang = templates.languages.find(std::string(folder));
  if (lang == templates.languages.end()) return nullptr;
  const auto file = lang->second.find(std::string(id));
  return file == lang->second.end() ? nullptr : &file->second;
}

std::string base_path(std::string_view id) { return "base/" + std::string(id) + ".md"; }

// The library path of the first principle with this id, when its link names
// one.
std::optional<std::string> principle_route(std::span<const api::Principle> principles, std::string_view name) {
  for (const api::Principle& principle : principles) {
    if (!doc_names_match(principle.id, name)) continue;
    // The search ends at the first loosely matching principle even when it has no link or its link
    // lacks "/plugins/", so a later principle with the same id is never tried.
    if (principle.doc_url) return doc_rel_path(*principle.doc_url);
    return std::nullopt;
  }
  return std::nullopt;
}

// A metric key with a base document, in the language's folder when
// that folder has the document.
std::optional<std::string> metric_route(std::span<const api::Principle> principles,
                                        const api::AttributeSpecs& metrics, std::string_view name) {
  // The name is lower-cased before the lookup, so only a lower-case key in metrics can match.
  const std::string key = ascii_lower(name);
  if (!metrics.contains(key)) return std::nullopt;
  const auto id = canonical_base_doc_id(key);
  if (!id) return std::nullopt;
  // Only the first principle whose link names a non-base folder decides: a link to
  // ".../plugins/rust/DIP.md" and ID "HK" try "rust/HK.md", else "base/HK.md".
  for (const api::Principle& principle : principles) {
    if (!principle.doc_url) continue;
    const auto rel = doc_rel_path(*principle.doc_url);
    if (!rel) continue;
    const auto slash = rel->find('/');
    if (slash == std::string::npos || rel->substr(0, slash) == "base") continue;
    std::string path = rel->substr(0, slash) + "/" + *id + ".md";
    if (embedded_docs().find(path)) return path;
    return base_path(*id);
  }
  return base_path(*id);
}

std::optional<std::string> base_route(std::string_view name) {
  for (const DocEntry entry : embedded_docs()) {
    const auto id = base_doc_id(entry.path);
    if (id && doc_names_match(*id, name)) return std::string(entry.path);
  }
  return std::nullopt;
}

// The document at a library path, composed and prepared.
error::Result<std::string> resolve(std::string_view path, const config::TemplatesConfig& templates) {
  const auto slash = path.find('/');
  // A path without a slash counts as a base ID: "ADP" and "ADP.md" both give folder "base" and ID
  // "ADP".
  const std::string_view folder = slash == std::string_view::npos ? std::string_view("base") : path.substr(0, slash);
  std::string_view id = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (id.ends_with(".md")) id.remove_suffix(3);

  if (const std::string* file = override_file(templates, folder, id)) {
    auto text = config::read_template(*file);
    if (!text.ok()) {
      return std::move(text).context("reading template override " + *file + " for " + std::string(folder) + "/" +
                                     std::string(id));
    }
    // An override replaces the language document whole and is never composed, even when it holds
    // include lines.
    return prepare_doc_text(*text, "base");
  }

  const DocLibrary library = embedded_docs();
  const auto own = library.find(path);
  const auto base = library.find(base_path(id));
  // Composition needs a language document that exists and holds an include marker; otherwise the
  // language text is printed as it is, else the base text.
  if (folder == "base" || !own || own->find("<!-- doc:base") == std::string_view::npos) {
    if (own) return prepare_doc_text(*own, "base");
    if (base) return prepare_doc_text(*base, "base");
    return error::Error("doc " + std::string(path) + " is not embedded in this build");
  }

  std::string base_text;
  // The base override takes precedence over the embedded base document as the text composed over.
  if (const std::string* file = override_file(templates, "base", id)) {
    auto text = config::read_template(*file);
    if (!text.ok()) {
      return std::move(text).context("reading base template override " + *file + " for " + std::string(id));
    }
    base_text = std::move(*text);
  } else if (base) {
    base_text = std::string(*base);
  } else {
    return error::Error("manifest " + std::string(path) + " has no base/" + std::string(id) + ".md");
  }
  auto composed = compose_with_base(*own, base_text, language_display_name(folder));
  if (!composed.ok()) return composed;
  return prepare_doc_text(*composed, "base");
}

}  // namespace

error::Result<std::string> render_principle_doc(std::span<const api::Principle> principles,
                                                const api::AttributeSpecs& metrics,
                                                const config::TemplatesConfig& templates, std::string_view name) {
  // Any spelling that reduces to "cycle", such as "Cycle" or "cy-cle", is routed as ADP.
  const std::string_view wanted = reduce_doc_name(name) == "cycle" ? std::string_view("ADP") : name;
  std::optional<std::string> path = principle_route(principles, wanted);
  if (!path) path = metric_route(principles, metrics, wanted);
  if (!path) path = base_route(wanted);
  if (path) return resolve(*path, templates);

  std::string ids;
  for (const api::Principle& principle : principles) {
    if (!ids.empty()) ids += ", ";
    ids += principle.id;
  }
  return error::Error("no principle or metric doc for " + tomlio::quoted(name) + ". Known principles: " + ids);
}

}  // namespace cli::docs
