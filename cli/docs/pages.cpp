/*
 * Builds the plain-text pages of the docs command from a DocsCatalog: the language listing and its
 * error message, the catalog page, metric and category indexes, and single metric and principle
 * pages. Keys, titles and labels pass through line_text so each stays on its line, while
 * descriptions, formulas and prompts are appended unescaped. metric_index is shared by the catalog
 * and metrics pages. The metric page appends a rendered document when render_principle_doc
 * succeeds, and the principle page uses one in place of its catalog fields.
 */
#include "cli/docs/pages.hpp"

#include <algorithm>
#include <vector>

#include "cli/docs/names.hpp"
#include "cli/docs/render.hpp"
#include "cli/docs/text.hpp"
#include "graph/builtin/specs.hpp"
#include "platform/text/escape.hpp"
#include "plugin-api/texts.hpp"

namespace cli::docs {
namespace {

// A key, a title or a label of the catalog goes on its one line: its control
// characters are escaped (its line breaks too). The longer texts, a
// description or a prompt, keep their line breaks; the page is escaped
// for them when it is printed.
std::string line_text(std::string_view text) { return text::escape_controls(text); }

// The description is preferred over the label; a category missing from the categories map, or
// having neither field, is captioned by its own key.
std::string_view caption_of(const DocsCatalog& catalog, const std::string& category) {
  const auto found = catalog.categories.find(category);
  if (found == catalog.categories.end()) return category;
  if (found->second.description) return *found->second.description;
  if (found->second.label) return *found->second.label;
  return category;
}

void append_metric_lines(std::string& out, const DocsCatalog& catalog, const std::optional<std::string>& group) {
  for (const auto& [key, spec] : catalog.metrics) {
    // With a group, only metrics of that group are kept; with none, only ungrouped metrics that
    // have a description, so an ungrouped metric without a description appears in no index.
    if (group ? spec.group != group : (spec.group || !spec.description)) continue;
    out.append("    - ").append(line_text(key)).append(": ").append(line_text(metric_title(key, spec))).append("\n");
  }
}

}  // namespace

std::string language_listing(std::span<const std::string> registered, std::span<const std::string> detected) {
  // Sorted on a copy because the span is const; detected names are matched by exact string
  // equality.
  std::vector<std::string> names(registered.begin(), registered.end());
  std::sort(names.begin(), names.end());
  std::string out = "plugins (languages):\n - base — the language-agnostic catalog (shared defaults)\n";
  for (const std::string& name : names) {
    out.append(" - ").append(name);
    if (std::find(detected.begin(), detected.end(), name) != detected.end()) out.append(" — detected in this project");
    out.append("\n");
  }
  out.append(
      "\nRun:\n"
      "    vorlix docs <lang>            # the full subject catalog\n"
      "    vorlix docs <lang> <subject>  # a metric / principle / category, or `ai`\n");
  return out;
}

std::string not_a_language_message(std::string_view lang, std::span<const std::string> detected,
                                   std::string_view all_languages) {
  // The language as typed, on its one line.
  const std::string shown = text::escape_controls(lang);
  std::string out;
  out.append("`").append(shown).append("` is not a language — docs are per-language, so the language comes first:\n");
  out.append("  vorlix docs <lang> ").append(shown).append("\n");
  // all_languages is shown only when nothing was detected; detected names are joined with ", " in
  // the order given.
  if (!detected.empty()) {
    std::string list;
    for (const std::string& name : detected) {
      if (!list.empty()) list += ", ";
      list += name;
    }
    out.append("This project's languages: ").append(list);
  } else {
    out.append("Available languages: ").append(all_languages);
  }
  out.append(" (or `base` for the language-agnostic docs).");
  return out;
}

std::string metric_index(const DocsCatalog& catalog) {
  std::string out;
  // category_keys sets the order of the blocks; each block is a blank line, the heading line, then
  // its metric lines.
  for (const std::string& category : category_keys(catalog)) {
    out.append("\n  ").append(line_text(category)).append(" — ").append(line_text(caption_of(catalog, category)));
    out.append("\n");
    append_metric_lines(out, catalog, category);
  }
  // The uncategorized block appears only when at least one metric passes the filter
  // append_metric_lines applies for a null group.
  const bool uncategorized = std::any_of(catalog.metrics.begin(), catalog.metrics.end(), [](const auto& entry) {
    return !entry.second.group && entry.second.description;
  });
  if (uncategorized) {
    out.append("\n  (uncategorized)\n");
    append_metric_lines(out, catalog, std::nullopt);
  }
  return out;
}

std::string catalog_page(const DocsCatalog& catalog, std::string_view lang,
                         const std::optional<std::string_view>& unknown_subject) {
  std::string out;
  if (unknown_subject) {
    // The subject as typed, escaped as the error line quotes it.
    out.append("Unknown docs subject `");
    text::append_escaped(out, *unknown_subject, text::EscapeOptions{text::EscapeForm::quoted, false});
    out.append("` for language `").append(lang).append("`.\n\n");
  }
  out.append("vorlix docs ").append(lang).append(" <subject> — print a reference doc to stdout (no analysis).\n");
  // What the language reads of a tree, for a language that says it
  // (docs/sources/<lang>.md).
  if (const auto sources = api::texts_table().find("docs/sources/" + std::string(lang) + ".md")) {
    out.append("\n").append(*sources);
  }
  out.append(metric_index(catalog));
  out.append("\n  principles — SOLID & related design principles\n");
  for (const api::Principle& principle : catalog.principles) {
    out.append("    - ").append(line_text(principle.id)).append(": ");
    out.append(line_text(principle_short_title(principle))).append("\n");
  }
  // A std::string copy of lang, so the example sentence can be built with operator+.
  const std::string l(lang);
  out.append("\nCall `docs " + l + "` with any name above — e.g. `docs " + l + " principles`, `docs " + l +
             " KISS`, `docs " + l + " cloc`, `docs " + l + " complexity`. Also `docs " + l +
             " ai` (the agent playbook) and `docs " + l + " metrics` (the full metric index).\n");
  return out;
}

std::string metrics_page(const DocsCatalog& catalog) {
  return "Metrics — print one with `vorlix docs <lang> <metric>`:\n" + metric_index(catalog);
}

std::string principles_page(const DocsCatalog& catalog) {
  std::string out = "Principles — print one with `vorlix docs <lang> <ID>`:\n\n";
  // For an empty list only this placeholder is written, since the loop then adds nothing.
  if (catalog.principles.empty()) out.append("  (none — this plugin defines no principles)\n");
  for (const api::Principle& principle : catalog.principles) {
    out.append("  - ").append(line_text(principle.id)).append(": ");
    out.append(line_text(principle_short_title(principle))).append("\n");
  }
  return out;
}

std::string category_page(const DocsCatalog& catalog, std::string_view category) {
  // An unknown category still gets a page, headed by its key and listing the metrics whose group
  // equals it, possibly none.
  const auto found = catalog.categories.find(std::string(category));
  const bool known = found != catalog.categories.end();
  std::string out = line_text(known && found->second.label ? std::string_view(*found->second.label) : category);
  if (known && found->second.description) out.append("\n").append(*found->second.description);
  out.append("\n\nMetrics — print one with `vorlix docs <lang> <metric>`:\n");
  for (const auto& [key, spec] : catalog.metrics) {
    // Comparing the optional group with a string_view, an ungrouped metric always differs, so it
    // is skipped.
    if (spec.group != category) continue;
    out.append("  - ").append(line_text(key)).append(": ").append(line_text(metric_title(key, spec)));
    if (spec.description) {
      const std::string_view description = *spec.description;
      // Only the text before the first "<br>" is shown, trimmed, or all of it when none occurs:
      // "Counts paths.<br>More" gives "Counts paths.".
      out.append(" — ").append(line_text(trim(description.substr(0, description.find("<br>")))));
    }
    out.append("\n");
  }
  return out;
}

std::string metric_page(const DocsCatalog& catalog, std::string_view wanted) {
  // The first key in map order that matches ignoring ASCII case is taken; without one the page is
  // an empty string.
  auto found = std::find_if(catalog.metrics.begin(), catalog.metrics.end(),
                            [&](const auto& entry) { return equals_ignoring_ascii_case(entry.first, wanted); });
  if (found == catalog.metrics.end()) return {};
  const auto& [key, spec] = *found;
  const std::string_view title = metric_title(key, spec);
  std::string out = "# " + line_text(key) + ": " + line_text(title);
  // The short name is shown only when it differs from the title, so it is never repeated.
  if (spec.short_ && *spec.short_ != title) out.append(" (").append(line_text(*spec.short_)).append(")");
  out.append("\n");
  if (spec.group) {
    const auto category = catalog.categories.find(*spec.group);
    // The label is used when the category is known and has one; otherwise the group key is
    // repeated after the dash.
    const bool labelled = category != catalog.categories.end() && category->second.label;
    out.append("\nCategory: ").append(line_text(*spec.group)).append(" — ");
    out.append(line_text(labelled ? *category->second.label : *spec.group));
    out.append("\n");
  }
  if (spec.description) out.append("\n").append(graph::builtin::br_to_lines(*spec.description)).append("\n");
  if (spec.formula) out.append("\nFormula: ").append(*spec.formula).append("\n");
  // Any failure of render_principle_doc, including no match, leaves the page at its catalog
  // fields.
  if (auto doc = render_principle_doc(catalog.principles, catalog.metrics, catalog.templates, key); doc.ok()) {
    out.append("\n---\n\n").append(trim_right(*doc));
  }
  return out;
}

std::string principle_page(const DocsCatalog& catalog, std::string_view id) {
  // A rendered document is returned as it is; only when rendering fails does the page fall back to
  // the catalog principle matched ignoring ASCII case, or to an empty string when none matches.
  if (auto doc = render_principle_doc(catalog.principles, catalog.metrics, catalog.templates, id); doc.ok()) {
    return std::move(*doc);
  }
  const auto found = std::find_if(catalog.principles.begin(), catalog.principles.end(),
                                  [&](const api::Principle& p) { return equals_ignoring_ascii_case(p.id, id); });
  if (found == catalog.principles.end()) return {};
  std::string out = "# " + line_text(found->id) + ": " + line_text(found->title) + "\n\nSort metric: `" +
                    line_text(found->sort_metric) + "`\n";
  if (!found->prompt.empty()) out.append("\n").append(found->prompt).append("\n");
  return out;
}

}  // namespace cli::docs
