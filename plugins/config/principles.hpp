// The design principles of a language and its rewording of metric
// descriptions, both data of the language table.
//
// [[principles]] entries (defined once, in the common base) become
// `api::Principle` records with a documentation link:
//   {doc_base}/{folder}/{id}.md
// where the folder is `doc_lang` when `doc_overrides` is "*" or an array
// holding the id, and "base" otherwise. Without a string `doc_base` no
// principle has a link.
//
// [specs.<metric>] tables carry a `description` that replaces the one of the
// metric's specification.
//
// As with the views, each reader has a `try_…` form that returns a wrongly
// shaped table as an error ("[[principles]] shape", "[specs] shape") and a
// plain form, used by the plugin operations, that stops the program instead.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error/error.hpp"
#include "platform/toml/toml.hpp"
#include "plugin-api/attribute_spec.hpp"
#include "plugin-api/principle.hpp"

namespace plugins::config {

// The keys of a language table that the documentation links of its
// principles are made from, and the key of its metric descriptions.
inline constexpr std::string_view kPrincipleLinkKeys[] = {"doc_base", "doc_lang", "doc_overrides"};
inline constexpr std::string_view kSpecsKey = "specs";

// One [[principles]] entry.
struct PrincipleCfg {
  std::string id;                        // required; also the stem of its document
  std::string title;                     // required
  std::string sort_metric;               // required: a metric key, or "cycle"
  std::vector<std::string> connections;  // "common", "in", "out"; empty unless given
  std::string prompt;                    // required; ends without a line feed

  friend bool operator==(const PrincipleCfg&, const PrincipleCfg&) = default;
};

// One [specs.<metric>] table.
struct SpecOverride {
  std::optional<std::string> description;

  friend bool operator==(const SpecOverride&, const SpecOverride&) = default;
};

// The `principles` array decoded in order; empty when the key is absent. A
// table under the key (a project's principles keyed by id, which the core
// overlays itself) also gives an empty list.
error::Result<std::vector<PrincipleCfg>> try_principle_cfgs(const toml::table& table);
std::vector<PrincipleCfg> principle_cfgs(const toml::table& table);

// The principles of the table, in array order, each with its `doc_url`.
error::Result<std::vector<api::Principle>> try_principles(const toml::table& table);
std::vector<api::Principle> principles(const toml::table& table);

// The `specs` table decoded by metric key; empty when the key is absent.
error::Result<std::map<std::string, SpecOverride>> try_spec_overrides(const toml::table& table);
std::map<std::string, SpecOverride> spec_overrides(const toml::table& table);

// `specs` with the description of every metric that has an override with a
// `description` replaced; no entry is added or removed.
api::AttributeSpecs apply_spec_overrides(api::AttributeSpecs specs, const toml::table& table);

}  // namespace plugins::config
