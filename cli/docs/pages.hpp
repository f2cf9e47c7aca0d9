// The texts the `docs` command prints, built from a language's catalog.
// "<lang>" in a page stands for the language key until it is printed.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/docs/catalog.hpp"

namespace cli::docs {

// `docs` alone: every registered language (sorted), the detected ones marked.
std::string language_listing(std::span<const std::string> registered, std::span<const std::string> detected);

// The message of a language argument that names no language; `hint` lists
// the detected languages, else every registered one with its aliases.
std::string not_a_language_message(std::string_view lang, std::span<const std::string> detected,
                                   std::string_view all_languages);

// `docs <lang>`: the metric index and the principles, headed by the
// unknown-subject line when `unknown_subject` is given.
std::string catalog_page(const DocsCatalog& catalog, std::string_view lang,
                         const std::optional<std::string_view>& unknown_subject);

// The metrics by category, each block starting with an empty line.
std::string metric_index(const DocsCatalog& catalog);

std::string metrics_page(const DocsCatalog& catalog);
std::string principles_page(const DocsCatalog& catalog);
std::string category_page(const DocsCatalog& catalog, std::string_view category);

// A metric's header, description and formula, then its document when it has
// one. `key` is matched ignoring ASCII case.
std::string metric_page(const DocsCatalog& catalog, std::string_view key);

// A principle's document, else its short form (title, sort metric, prompt).
std::string principle_page(const DocsCatalog& catalog, std::string_view id);

}  // namespace cli::docs
