// What the `docs` command knows about one language: its principles, metrics
// and metric categories, with what the project configuration adds.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cli/config/load.hpp"
#include "cli/config/model.hpp"
#include "plugin-api/attribute_spec.hpp"
#include "plugin-api/principle.hpp"

namespace cli::docs {

struct DocsCatalog {
  std::vector<api::Principle> principles;
  config::TemplatesConfig templates;
  api::AttributeSpecs metrics;
  api::AttributeGroups categories;
};

// The catalog of a language key ("base" for the language-neutral one). The
// metrics are the plugin's "files" level attributes (for "base", those of
// the common base layer that every level starts from), then the catalogue's
// node metrics (with the language's description overrides) and coupling
// metrics, then the project's own node-scope metrics that add a new key.
// The principles are the plugin's (for "base", the common defaults, linked
// into the base corpus), with the project's principle definitions over them.
DocsCatalog build_docs_catalog(std::string_view lang, const std::optional<config::ProjectConfig>& project);

// The sorted names of the registered languages detected in the current
// directory (test files included, no ignore files honoured).
std::vector<std::string> detected_languages(const std::optional<config::ProjectConfig>& project);

// The category keys together with every metric's group, in byte order.
std::set<std::string> category_keys(const DocsCatalog& catalog);

// The metric's name, else its label, else its key.
std::string_view metric_title(std::string_view key, const api::AttributeSpec& spec);

// The principle's title after its first " — ", else the whole title.
std::string_view principle_short_title(const api::Principle& principle);

}  // namespace cli::docs
