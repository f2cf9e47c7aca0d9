// The commands that `main` runs, one per parsed subcommand (cli/app.hpp).
// Each takes its record by value and returns success or an error whose
// context chain `main` prints after "error: " (exit status 1).

#pragma once

#include <filesystem>
#include <variant>

#include "cli/args.hpp"
#include "cli/parser.hpp"
#include "platform/error/error.hpp"

namespace cli {

// `report`, without --export-full-config.
error::Result<void> run_report(Report report);
// What a command ends with: success or an error (status 1), or a usage
// error that only the project's configuration could reveal (status 2, as
// the parser's own).
using CommandResult = std::variant<error::Result<void>, UsageError>;

// `check`: the gate; its failure counts the violations found. A `--focus`
// value that selects no rule the project knows is a usage error, found
// before anything is analysed; so is a `--focus-path` value that names
// nothing of what was analysed, found once it is.
CommandResult run_check(Check check);
// `docs`: prints one embedded document or a catalogue to standard output.
error::Result<void> run_docs(Docs docs);
// `report --export-full-config PATH`: the full-configuration dump, in place
// of the report.
error::Result<void> run_export_full_config(AnalyzeArgs analyze, std::filesystem::path path);

}  // namespace cli
