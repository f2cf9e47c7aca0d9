// `vorlix check`: resolves the input, recomputes a baseline's violations
// with today's rules, runs the gate and prints its findings. The gate's
// failure ("N violation(s) found") is an ordinary error, which `main`
// prints after the findings.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "cli/check/baseline.hpp"
#include "cli/check/checkout_prefix.hpp"
#include "cli/check/focus.hpp"
#include "cli/check/gate.hpp"
#include "cli/check/left_out.hpp"
#include "cli/check/violations.hpp"
#include "cli/commands.hpp"
#include "cli/grammar.hpp"
#include "cli/inputs/inputs.hpp"
#include "cli/pipeline/tree_look.hpp"
#include "platform/text/escape.hpp"
#include "platform/text/lists.hpp"
#include "plugin-api/log.hpp"

namespace cli {
namespace {

// The baseline's violations under the current rules: its disabled cycle
// kinds dropped first, as the current snapshot's were. The gate compares
// them by their keys alone (language, rule, location), so each is kept as
// its key, its texts dropped as it is found.
std::vector<graph::Violation> baseline_violations(graph::Snapshot baseline, const check::RulesByLanguage& rules) {
  for (auto& [id, language] : baseline.languages) {
    const auto files = language.graphs.find("files");
    if (files == language.graphs.end()) continue;
    const auto entry = rules.find(id);
    const config::CycleRules cycles = entry == rules.end() ? config::CycleRules{} : entry->second.cycles;
    check::drop_disabled_cycle_kinds(files->second.cycles, files->second.nodes, cycles);
  }
  std::vector<graph::Violation> keys;
  check::judge_each(baseline.languages, rules, check::ProjectNames{}, [&](graph::Violation&& v) {
    graph::Violation& key = keys.emplace_back();
    key.language = std::move(v.language);
    key.rule = std::move(v.rule);
    key.location = std::move(v.location);
  });
  return keys;
}

// What the baseline judged that this run lacks, judged by what the tree
// holds today: the analysed folder, or the folder a snapshot read back
// analysed where the gate may look at it (tree_look.hpp). Where it may
// not, the files stay unjudged, and the run says so.
check::LeftOut left_out_of_run(const check::Unjudged& missing, const inputs::AnalysisResult& analysis,
                               bool analysed_now) {
  if (missing.empty() || !analysis.config) return {};
  std::filesystem::path folder = analysis.path_roots.tree;
  if (!analysed_now) {
    pipeline::SnapshotFolder place = pipeline::snapshot_folder(analysis.snapshot);
    if (!place.folder) {
      std::vector<std::string> lacked;
      if (!missing.files.empty()) lacked.push_back(text::counted(missing.files.size(), "file", "files"));
      for (const std::string& language : missing.languages) lacked.push_back(text::escape_controls(language));
      api::log_error("⚠ the gate cannot tell whether the tree still holds what the baseline judged and the snapshot "
                     "lacks (" +
                     text::listed(lacked, lacked.size(), " and ") + "): " + place.refused);
      return {};
    }
    folder = std::move(*place.folder);
  }
  pipeline::FolderLook look(folder, *analysis.config, analysis.languages, analysis.unread, analysis.snapshot.plugins);
  return check::judge_left_out(missing, look);
}

// Standard output, which takes the findings piece by piece as the gate
// writes them. A failure is kept, and named with its cause once the gate is
// done, whatever its verdict: findings that never arrived must not pass for
// the verdict on them. Nothing more is written after it.
class FindingsOutput {
 public:
  void put(std::string_view piece) {
    if (failure_ != 0 || piece.empty()) return;
    errno = 0;
    if (std::fwrite(piece.data(), 1, piece.size(), stdout) != piece.size()) failure_ = errno != 0 ? errno : EIO;
  }

  error::Result<void> finish() {
    errno = 0;
    if (failure_ == 0 && std::fflush(stdout) != 0) failure_ = errno != 0 ? errno : EIO;
    if (failure_ == 0) return {};
    return error::Error(std::strerror(failure_)).context("writing to standard output failed");
  }

 private:
  int failure_ = 0;
};

// The grammar that usage errors found after parsing point into.
const CommandSpec& check_grammar() {
  static const CommandSpec root = build_cli();
  return root;
}

}  // namespace

CommandResult run_check(Check options) {
  // Which `--focus` values select something depends on the project's own
  // rules, so they are judged once its configuration is read, and a typo
  // ends the run before any file is walked.
  std::optional<UsageError> refused;
  inputs::ConfigCheck check_focus;
  if (!options.focus.empty()) {
    check_focus = [&](const inputs::LoadedConfig& loaded) -> error::Result<void> {
      const CommandSpec& root = check_grammar();
      refused = check::focus_usage_error(options.focus, check::focus_vocabulary(loaded.config),
                                         CommandPath{&root, root.find_subcommand("check")});
      if (refused) return error::Error(refused->message);
      return {};
    };
  }
  auto analysis = inputs::resolve_input(options.analyze, options.cycle_rules, options.thresholds, check_focus);
  if (refused) return std::move(*refused);
  if (!analysis.ok()) return error::Result<void>(std::move(analysis).error());

  // A `--focus-path` value is judged against what was analysed: one that
  // names nothing of it (a file a change deleted) is left out with a
  // warning, and when none names anything the gate would check nothing.
  // The warning is written in every output mode, `quiet` too: a CI job
  // that mistypes one of several paths must not get a narrower gate without
  // a word.
  std::optional<std::filesystem::path> tree;
  if (!inputs::reads_as_snapshot(options.analyze.input)) tree = options.analyze.input;
  check::FocusPaths paths =
      check::read_focus_paths(options.focus_path, analysis->snapshot, tree, check::current_directory());
  if (!options.focus_path.empty()) {
    const CommandSpec& root = check_grammar();
    check::FocusPathCheck judged =
        check::check_focus_paths(paths, analysis->snapshot, CommandPath{&root, root.find_subcommand("check")});
    if (judged.refusal) return std::move(*judged.refusal);
    for (const std::string& warning : judged.warnings) api::log_error(warning);
  }

  // Only the formats that a code-scanning page reads name a file from the
  // top of the checkout, and a baseline is judged the folder's past by the
  // places the two runs record there; what they cannot use is said once.
  const bool from_top = read_by_code_scanning(options.output_format);
  check::CheckoutPlace place;
  if (from_top || options.baseline) {
    place = check::checkout_place(analysis->path_roots.tree, analysis->snapshot);
    if (place.refused) api::log_info(*place.refused);
  }
  std::optional<std::vector<graph::Violation>> baseline;
  check::LeftOut left_out;
  if (options.baseline) {
    auto loaded = inputs::load_snapshot(*options.baseline);
    if (!loaded.ok()) return error::Result<void>(std::move(loaded).error());
    if (auto refused = check::used_place(*loaded, "the baseline").refused) api::log_info(*refused);
    if (auto warning = check::other_folder_warning(*loaded, analysis->snapshot)) {
      api::log_error(*warning);
    }
    // A path focus narrows the files left out as it narrows the violations,
    // before the tree is looked at for them; a language left out concerns
    // the whole folder.
    {
      check::Unjudged missing = check::unjudged(*loaded, analysis->snapshot);
      if (!paths.filter.patterns.empty()) {
        std::erase_if(missing.files, [&](const check::UnjudgedFile& file) {
          return !check::location_in_focus(paths.filter, file.path);
        });
      }
      left_out = left_out_of_run(missing, *analysis, tree.has_value());
    }  // what the baseline lacks is let go before its violations are ranked
    baseline = baseline_violations(std::move(*loaded), analysis->rules);
  }

  check::GateOptions gate;
  gate.focus_path = std::move(options.focus_path);
  gate.path_filter = std::move(paths.filter);
  gate.focus = std::move(options.focus);
  gate.format = options.output_format;
  gate.top = options.top;
  gate.exit_zero = options.exit_zero;
  gate.suggest_config = options.suggest_config;
  gate.rule_sources = std::move(analysis->rule_sources);
  gate.tree = analysis->path_roots.tree;
  // The formats for people and for annotations name what was left out
  // themselves; the others leave it to the log.
  if (gate.format != OutputFormat::human && gate.format != OutputFormat::github) {
    for (const std::string& line : check::left_out_lines(left_out)) api::log_error(line);
  }
  gate.left_out = std::move(left_out);
  if (from_top) gate.checkout_prefix = std::move(place.prefix);
  // Every format is printed as it is made; what the run says of it (the
  // rules whose texts were cut) is logged before it is printed.
  FindingsOutput out;
  check::GateOutcome outcome = check::run_gate(
      analysis->snapshot, analysis->rules, std::move(analysis->violations), baseline, gate,
      [&](std::string_view piece) { out.put(piece); }, [](std::string_view warning) { api::log_info(warning); });
  if (auto written = out.finish(); !written.ok()) return written;
  if (outcome.failure) return error::Result<void>(error::Error(*outcome.failure));
  return error::Result<void>();
}

}  // namespace cli
