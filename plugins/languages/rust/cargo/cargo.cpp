/*
 * Runs cargo metadata for a manifest only after refusing an unsafe lock file, surveying the
 * manifests and waiting for the turn at the tree's lock files, in that order, so each guard runs
 * before the next is reached. The survey's facts go into the returned ReadManifests, and its
 * outside verdict goes into the scope. The kept locks decide between --offline and --offline
 * --locked. The lock files are put back once cargo has run, including after a retry.
 */
#include "plugins/languages/rust/cargo/cargo.hpp"

#include <span>
#include <string>
#include <system_error>

#include "platform/file/lexical.hpp"
#include "platform/text/escape.hpp"
#include "plugin-api/log.hpp"
#include "plugins/languages/rust/cargo/command.hpp"
#include "plugins/languages/rust/cargo/lock_file.hpp"
#include "plugins/languages/rust/cargo/lock_keep.hpp"
#include "plugins/languages/rust/cargo/lock_owner.hpp"
#include "plugins/languages/rust/cargo/lock_turn.hpp"
#include "plugins/languages/rust/cargo/survey.hpp"

namespace plugins::rust::cargo {
namespace {

namespace fs = std::filesystem;

}  // namespace

error::Result<TreeCargoRun> run_cargo_on_tree(std::string_view label, std::string_view program,
                                              const fs::path& manifest, const fs::path& tree, bool warn) {
  if (std::optional<error::Error> refused = lock_file_refusal(manifest)) return std::move(*refused);
  std::error_code ec;
  fs::path canonical = fs::canonical(tree, ec);
  // When the tree cannot be canonicalised, its absolute, lexically normal path is used instead, so
  // the survey and the facts still have a root to be keyed by.
  if (ec) canonical = fs::absolute(tree, ec).lexically_normal();
  const fs::path here = fs::current_path(ec);
  ManifestSurvey survey = survey_manifests(fileio::lexically_absolute(manifest, here), canonical);
  if (warn) {
    for (const std::string& line : survey_warnings(survey)) api::log_info(line);
  }
  if (survey.refusal) return *survey.refusal;
  const LockPlaces places = lock_places(manifest, canonical);
  error::Result<LockTurn> turn = LockTurn::take(places.kept, kTurnWait, [&](const fs::path& folder) {
    api::log_info("rust: waiting while another process holds the folder " + text::shown_path(folder));
  });
  if (!turn) return std::move(turn).error().context("cargo metadata is not run for " + text::shown_path(manifest));
  // Holds the kept lock files until put_back below, once cargo has run.
  const KeptLocks locks(places.kept);
  // Where the lock file is not the tree's, cargo may only read it.
  const bool read_only = !places.read_only.empty();
  static constexpr std::string_view kOffline[] = {"--offline"};
  static constexpr std::string_view kLocked[] = {"--offline", "--locked"};
  process::Command command = cargo_metadata_command(
      program, manifest,
      locks.any() || read_only ? std::span<const std::string_view>(kLocked) : std::span<const std::string_view>(kOffline));
  TreeCargoRun ran{CargoScope(tree, manifest), CargoRun{error::Error("cargo was not started"), std::nullopt},
                   ReadManifests{fileio::lexically_absolute(tree, here), canonical,
                                 fileio::lexically_absolute(manifest, here), std::move(survey.facts), survey.above}};
  if (survey.outside) ran.scope.withhold(*survey.outside);
  ran.scope.only_read(places.read_only);
  ran.scope.advise(process::shell_line(command));
  ran.run = run_cargo(label, manifest, ran.scope, command);
  // A lock file of the tree's that needs an update: cargo runs again
  // without `--locked`, and the lock file is put back afterwards.
  if (!read_only && locks.any() && locks.all_held() && !ran.run.stopped && ran.run.output.ok() &&
      !ran.run.output->status.success() && refused_under_locked(ran.run.output->err)) {
    command = cargo_metadata_command(program, manifest, kOffline);
    ran.scope.advise(process::shell_line(command));
    ran.run = run_cargo(label, manifest, ran.scope, command);
  }
  for (const std::string& line : locks.put_back()) api::log_info(line);
  return ran;
}

}  // namespace plugins::rust::cargo
