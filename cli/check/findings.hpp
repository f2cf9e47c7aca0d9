// The findings formats of the gate that are plain text: `human` (for people
// and for pasting into an AI assistant), `github` (workflow annotations),
// `json` and `prompt` (a Markdown fix prompt). Each writer hands the text to
// print on standard output to a sink piece by piece as it is made, covering
// only the shown violations, in the order given (ranked).
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/check/baseline.hpp"
#include "cli/check/pieces.hpp"
#include "cli/check/rule_docs.hpp"
#include "cli/config/rule_sources.hpp"
#include "graph/violation.hpp"

namespace cli::check {

// What the writers say about the run beside the violations.
struct FindingsContext {
  std::size_t count = 0;  // every violation after filtering, before --top
  std::string project;    // the target name
  std::string plugins;    // the languages run, joined by ", "
  std::string focus;      // " (focused on …)" or empty
  std::optional<Verdict> verdict;  // only against a baseline
  const RuleSpecs* specs = nullptr;  // rule documentation; none when null
  // Where each gate rule in force was set, which the tuning hints and the
  // prompt's opening name; unknown when null.
  const config::RuleSources* rule_sources = nullptr;
  std::size_t baseline_held = 0;  // the baseline's violations (distinct keys), with a verdict
};

void write_human(std::span<const graph::Violation> shown, const FindingsContext& context, const TextSink& put);

// One "::error …::…" line per violation; nothing when none is shown. The
// `file` property names the file exactly or not at all: none for a path
// that steers a terminal, none for one whose name in `tree` (the analysed
// folder) is no UTF-8 and reads repaired, a file that does not exist, and
// none for a path holding U+FFFD without the tree to tell (a snapshot read
// back). `prefix` (checkout_prefix.hpp) names each file from the top of the
// git work tree that holds the tree.
void write_github(std::span<const graph::Violation> shown, const std::filesystem::path& tree, std::string_view prefix,
                  const TextSink& put);

// Without a verdict: the array of violations, keys in record order. With
// one: {"verdict": …, "violations": […]}, keys in byte order throughout.
// Pretty form, then a newline.
void write_json(std::span<const graph::Violation> shown, std::optional<Verdict> verdict, const TextSink& put);

// Nothing at all when the count is 0.
void write_prompt(std::span<const graph::Violation> shown, const FindingsContext& context, const TextSink& put);

// A text people read in an annotation (the message, the title): escaped
// as text::escape_controls escapes it, so that no line break, hidden or
// reordering character reaches the page, then encoded as the workflow
// command asks: a message (data) "%", CR and LF; a property also ":" and
// ",".
std::string escape_annotation_data(std::string_view text);
std::string escape_annotation_property(std::string_view text);
// The `file` property: the path exactly as it is, so that the runner finds
// the file, in the property's encoding alone.
std::string annotation_file(std::string_view path);
// Whether a path holds a control character that the workflow encoding
// leaves as it is (ESC, BEL, DEL, a C1 control: all but CR and LF), which
// would reach a terminal that shows the annotations raw. Its annotation
// names no file: its message names the file escaped.
bool steers_terminal(std::string_view path);

}  // namespace cli::check
