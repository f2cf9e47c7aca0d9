// Why a run of cargo did not end by itself: the limit that stopped it, and
// its likely cause.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/error/error.hpp"
#include "platform/process/process.hpp"
#include "plugins/languages/rust/cargo/message.hpp"
#include "plugins/languages/rust/cargo/run.hpp"

namespace plugins::rust::cargo {

// The error of a run of cargo for `manifest` that `limits` stopped, saying
// which limit and its likely cause (a manifest that never ends; the lock on
// cargo's package cache, which another process holds), with what cargo said
// until then as `scope` allows; nothing when cargo ended by itself.
std::optional<error::Error> stop_of(const std::filesystem::path& manifest, const CargoScope& scope,
                                    const process::Output& out, const CargoLimits& limits);

}  // namespace plugins::rust::cargo
