/*
 * Decodes [[principles]] entries and [specs] description overrides from a language table, and
 * turns the principle entries into `api::Principle` values with a document URL. `try_principles`
 * decodes the entries, reads the link keys once into a `Routing`, and builds each principle's URL
 * from it. The `try_` functions return the error, while the plain ones pass it to `or_stop`.
 * `apply_spec_overrides` replaces descriptions only on attribute specs that already exist.
 */
#include "plugins/config/principles.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "platform/toml/decode.hpp"
#include "plugins/config/shape.hpp"

namespace plugins::config {

// `connections` is optional and the other four fields are required. Unknown keys in an entry are
// skipped.
static const tomlio::Record<PrincipleCfg>& toml_record(tomlio::Tag<PrincipleCfg>) {
  static const auto record = tomlio::Record<PrincipleCfg>("PrincipleCfg", tomlio::UnknownKeys::Skip)
                                 .required("id", &PrincipleCfg::id)
                                 .required("title", &PrincipleCfg::title)
                                 .required("sort_metric", &PrincipleCfg::sort_metric)
                                 .field("connections", &PrincipleCfg::connections)
                                 .required("prompt", &PrincipleCfg::prompt);
  return record;
}

static const tomlio::Record<SpecOverride>& toml_record(tomlio::Tag<SpecOverride>) {
  static const auto record = tomlio::Record<SpecOverride>("SpecOverride", tomlio::UnknownKeys::Skip)
                                 .field("description", &SpecOverride::description);
  return record;
}

namespace {

// Where a principle's document lives.
struct Routing {
  std::optional<std::string> base;  // doc_base
  std::optional<std::string> lang;  // doc_lang
  bool all = false;                 // doc_overrides = "*"
  std::vector<std::string> ids;     // doc_overrides = [ ... ]

  // Values of an unexpected type are ignored: a non-string base or lang stays empty, a string
  // other than "*" leaves `all` false, and non-string array elements are dropped.
  static Routing of(const toml::table& table) {
    Routing routing;
    if (const auto* base = table.get_as<std::string>(kPrincipleLinkKeys[0])) routing.base = base->get();
    if (const auto* lang = table.get_as<std::string>(kPrincipleLinkKeys[1])) routing.lang = lang->get();
    if (const toml::node* overrides = table.get(kPrincipleLinkKeys[2])) {
      if (const auto* word = overrides->as_string()) {
        routing.all = word->get() == "*";
      } else if (const toml::array* ids = overrides->as_array()) {
        for (const toml::node& element : *ids) {
          if (const auto* id = element.as_string()) routing.ids.push_back(id->get());
        }
      }
    }
    return routing;
  }

  // Without a base there is no URL. A language-specific path is used only when `lang` is set and
  // either `all` is true or `id` is listed. For example, base "docs", lang "rust" and ids ["x"]
  // give "docs/rust/x.md" for "x" and "docs/base/y.md" for "y". With no `lang`, the base path is
  // used even when `all` is true.
  std::optional<std::string> url(std::string_view id) const {
    if (!base) return std::nullopt;
    const bool own = lang && (all || std::find(ids.begin(), ids.end(), id) != ids.end());
    std::string url = *base;
    url += '/';
    url += own ? std::string_view(*lang) : std::string_view("base");
    url += '/';
    url += id;
    url += ".md";
    return url;
  }
};

}  // namespace

error::Result<std::vector<PrincipleCfg>> try_principle_cfgs(const toml::table& table) {
  return decode_shape<std::vector<PrincipleCfg>>(
      table, "principles",
      [](const toml::node& node, std::vector<PrincipleCfg>& out) -> tomlio::Status {
        // A single table under `principles`, rather than an array of tables, is not decoded and
        // leaves `out` as it was.
        if (node.is_table()) return std::nullopt;
        return tomlio::decode_into(node, out);
      },
      "[[principles]] shape");
}

std::vector<PrincipleCfg> principle_cfgs(const toml::table& table) {
  return or_stop(try_principle_cfgs(table));
}

error::Result<std::vector<api::Principle>> try_principles(const toml::table& table) {
  auto cfgs = try_principle_cfgs(table);
  if (!cfgs) return std::move(cfgs).error();
  const Routing routing = Routing::of(table);
  std::vector<api::Principle> list;
  list.reserve(cfgs->size());
  // The URL and `label` read `cfg.id` before it is moved into `principle.id`. Reordering these
  // steps would leave them reading a moved-from string.
  for (PrincipleCfg& cfg : *cfgs) {
    api::Principle principle;
    principle.doc_url = routing.url(cfg.id);
    principle.label = cfg.id;
    principle.id = std::move(cfg.id);
    principle.title = std::move(cfg.title);
    principle.prompt = std::move(cfg.prompt);
    principle.sort_metric = std::move(cfg.sort_metric);
    principle.connections = std::move(cfg.connections);
    list.push_back(std::move(principle));
  }
  return list;
}

std::vector<api::Principle> principles(const toml::table& table) { return or_stop(try_principles(table)); }

// Each entry of the specs table decodes into a `SpecOverride` whose `description` is optional.
error::Result<std::map<std::string, SpecOverride>> try_spec_overrides(const toml::table& table) {
  return decode_shape<std::map<std::string, SpecOverride>>(
      table, kSpecsKey, [](const toml::node& node, std::map<std::string, SpecOverride>& out) {
        return tomlio::decode_into(node, out);
      });
}

std::map<std::string, SpecOverride> spec_overrides(const toml::table& table) {
  return or_stop(try_spec_overrides(table));
}

api::AttributeSpecs apply_spec_overrides(api::AttributeSpecs specs, const toml::table& table) {
  // A wrongly shaped specs table stops the program here. Entries without a description are
  // skipped, and keys with no matching spec are ignored.
  for (auto& [key, override_] : spec_overrides(table)) {
    if (!override_.description) continue;
    if (auto found = specs.find(key); found != specs.end())
      found->second.description = std::move(override_.description);
  }
  return specs;
}

}  // namespace plugins::config
