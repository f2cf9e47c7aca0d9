// The commands that `main` runs, one per parsed subcommand (cli/app.hpp).
// Each takes its record by value and returns success or an error whose
// context chain `main` prints after "error: " (exit status 1).

#pragma once

#include <filesystem>

#include "cli/args.hpp"
#include "platform/error/error.hpp"

namespace cli {

// `report`, without --export-full-config.
error::Result<void> run_report(Report report);
// `check`: the gate; its failure counts the violations found.
error::Result<void> run_check(Check check);
// `docs`: prints one embedded document or a catalogue to standard output.
error::Result<void> run_docs(Docs docs);
// `report --export-full-config PATH`: the full-configuration dump, in place
// of the report.
error::Result<void> run_export_full_config(AnalyzeArgs analyze, std::filesystem::path path);

}  // namespace cli
