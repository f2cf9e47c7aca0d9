// The links that findings carry: the rule reference, one section per concern
// group, and the program's home page. All of them derive from `doc_base` of
// the common language layer (plugins/defaults.toml), so the host is written
// in one place only.
#pragma once

#include <string>
#include <string_view>

namespace cli::check {

// The documentation base URL, without a trailing slash.
const std::string& doc_base();

// The rule reference: doc_base + "/vorlix-cli/ERRORS.md".
std::string rule_reference_url();

// The section of one group: the rule reference + "#group-" + the group code
// in lower case (ASCII letters only).
std::string group_reference_url(std::string_view group);

// The program's home page: the scheme and host of the documentation base
// ("https://vorlix.dev").
const std::string& information_uri();

// The scheme and authority of a URL ("https://host" of "https://host/a/b");
// the URL unchanged when it has no "//" authority.
std::string url_origin(std::string_view url);

}  // namespace cli::check
