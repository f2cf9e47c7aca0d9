// The full-configuration dump of `report --export-full-config PATH`: instead
// of a report, one TOML file that shows what a run would start from — the
// project table as the loader layers it (the embedded defaults with the
// project's configuration files over them) and, for every registered
// language, the plugin's built-in configuration table, with a header that
// says which of its keys a project's [plugins.<lang>] table can override.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "cli/args.hpp"
#include "platform/error/error.hpp"
#include "platform/toml/toml.hpp"

namespace cli::config {

// The dump's text: a comment header naming `source` (the configuration
// files layered, none for the built-in defaults alone) and the keys a
// project can override per language, an empty line, then the document
// `{ languages = <plugin tables>, project = <table> }`.
error::Result<std::string> full_config_text(const toml::table& project, const std::optional<std::string>& source);

// Loads the configuration of `analyze` (its input, `--config` values and
// `--ignore` globs only) and writes the dump to `path`, creating or
// replacing the file (its directory must exist). Logs the languages written.
error::Result<void> export_full_config(const AnalyzeArgs& analyze, const std::filesystem::path& path);

}  // namespace cli::config
