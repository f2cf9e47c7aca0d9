// The few keys of a manifest that are looked at before cargo runs, taken out
// of its text without parsing the rest.
//
// A manifest may hold megabytes that cargo never reads (`a.b1.c.d = 1`, a
// key after another), and parsing it whole costs far more than cargo's run.
// So its text is lexed once, statement by statement, in time linear in its
// length, and only the statements whose key paths may lead to a wanted key
// (a prefix of one, or the key itself) are kept, each with the table header
// it stands under; what the reader wants is then parsed from that text,
// which holds the same values for those keys. Values are skipped by their
// lexical form (tomlio's scanner.hpp: strings of the four kinds, arrays and inline tables, nested
// up to 128 deep, across lines too, and scalars), not checked: a manifest
// cargo rejects for what lies elsewhere may pass here, which only means
// that what it names is looked at. A statement that cannot be lexed fails
// the whole manifest, naming its line.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/error/error.hpp"

namespace plugins::rust::cargo {

// A key path a reader wants, one key after another: "*" stands for any key,
// "<dependencies>" for any of cargo's dependency tables (`dependencies`,
// `dev-dependencies`, `build-dependencies` and their spellings with "_").
using WantedKey = std::span<const std::string_view>;

struct ManifestKeys {
  std::string text;        // the statements kept, under their headers: TOML
  bool workspace = false;  // whether any key or header begins with `workspace`
};

// The statements of `manifest` that may lead to one of `wanted`; fails when
// a statement cannot be lexed ("line 3: a string that does not end") or when
// those kept would exceed `most` bytes ("the keys looked at exceed …").
error::Result<ManifestKeys> manifest_keys(std::string_view manifest, std::span<const WantedKey> wanted,
                                          std::size_t most);

// As `manifest_keys`, keeping too every table header that may lead to one
// of `wanted` when no statement under it is kept: the tables the kept text
// makes are those of the manifest, empty ones and each element of an array
// of tables included.
error::Result<ManifestKeys> manifest_tables(std::string_view manifest, std::span<const WantedKey> wanted,
                                            std::size_t most);

// The error's message when the kept statements exceed the bound.
inline constexpr std::string_view kKeysOverBound = "the keys looked at exceed the bound of their bytes";

// manifest_keys, telling a manifest whose kept statements exceed the bound
// (`over_bound`) from one that cannot be lexed.
struct KeysRead {
  error::Result<ManifestKeys> keys;
  bool over_bound = false;
};
KeysRead read_manifest_keys(std::string_view manifest, std::span<const WantedKey> wanted, std::size_t most);

}  // namespace plugins::rust::cargo
