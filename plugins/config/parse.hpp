// Loading a chain of language configuration layers: the common base
// `plugins/defaults.toml`, then each further layer merged over the result
// with `deep_merge` (a table merges key by key, a plain array replaces the
// one below, `[[principles]]` entries merge by `id`).
//
// The layers are compiled into the program, so a layer that does not parse
// is a fault of the build: the program stops with a message naming it.
#pragma once

#include <span>
#include <string_view>

#include "platform/toml/toml.hpp"

namespace plugins::config {

// The key of the common base layer among the embedded texts.
inline constexpr std::string_view kDefaultsPath = "plugins/defaults.toml";

// The base layer with each text of `layers` merged over it, in order. The
// base is parsed afresh on every call; the result belongs to the caller.
// Stops the program with "defaults.toml parses" or "config layer parses".
toml::table load_chain(std::span<const std::string_view> layers);

// `[defaults].one_named` of the base layer alone (no other layer can change
// it): the namedness of a one-entry that omits `named`. Read on first use and
// kept; stops the program with "defaults.toml [defaults].one_named" when the
// base layer lacks it.
bool default_one_named();

}  // namespace plugins::config
