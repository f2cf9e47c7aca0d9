// The project's tables of a `Cargo.toml`, read without parsing the rest.
//
// The loader reads only `[workspace.metadata.vorlix]` and
// `[package.metadata.vorlix]` of a manifest, which may hold megabytes under
// other keys (another tool's `[package.metadata.…]`) whose parse costs many
// times their size. So the statements and table headers that may lead to
// those two tables are taken out of the text first, in time linear in its
// length (tomlio's key_paths.hpp), and only they are parsed, as TOML 1.1 as
// cargo reads a manifest. They hold the same two tables as the whole
// manifest wherever it parses; a manifest with an error elsewhere, which
// cargo alone judges, still gives them; but a key nested too deep refuses
// the manifest wherever it stands. When what is taken out cannot be read,
// the whole manifest is parsed instead, so that a failure is the TOML
// reader's own, at its own line.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/error/error.hpp"
#include "platform/toml/toml.hpp"

namespace cli::config {

// A document holding at least the two tables of `manifest` (its text, K/M/G
// thresholds already quoted) wherever the manifest has them, or the TOML
// reader's error; what is parsed may hold at most `most_keys_and_values`
// keys and values (key_depth.hpp).
error::Result<toml::table> parse_manifest_tables(std::string_view manifest, std::size_t most_keys_and_values);

}  // namespace cli::config
