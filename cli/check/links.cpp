/*
 * Derives every link from `doc_base`, which is read once from the built-in Base chain and cached
 * in a function-local static; the other functions build on it, so the first call of any of them
 * reads the configuration.
 */
#include "cli/check/links.hpp"

#include "plugin-api/texts.hpp"
#include "plugins/config/layers.hpp"

namespace cli::check {

const std::string& doc_base() {
  static const std::string base = [] {
    const auto* value = plugins::config::builtin(plugins::config::Chain::Base).get_as<std::string>("doc_base");
    if (value == nullptr) api::embedded_fault("plugins/defaults.toml doc_base", "a text is required");
    std::string text = value->get();
    while (!text.empty() && text.back() == '/') text.pop_back();
    return text;
  }();
  return base;
}

std::string rule_reference_url() { return doc_base() + "/vorlix-cli/ERRORS.md"; }

std::string group_reference_url(std::string_view group) {
  std::string url = rule_reference_url() + "#group-";
  for (const char c : group) url.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  return url;
}

std::string url_origin(std::string_view url) {
  const std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::string(url);
  // The authority ends at the first "/", "?" or "#" after "://"; with none of them, npos makes
  // substr keep the whole URL.
  const std::size_t path = url.find_first_of("/?#", scheme_end + 3);
  return std::string(url.substr(0, path));
}

const std::string& information_uri() {
  static const std::string uri = url_origin(doc_base());
  return uri;
}

}  // namespace cli::check
