// Narrowing the gate to some places and some rules.
//
// `--focus-path` values become patterns matched against the place of a
// violation: the part of its location after "{target}/" (R) and that part
// joined onto the target path (F). A value inside the target also gets its
// target-relative form (Q), so "src", "./src/", the input path followed by
// "/src" and the absolute path all select the same files; a value that
// names the target itself (".", "./.", "a/..", "../proj" from inside
// "proj", the absolute path) or a folder holding it selects every file.
// A value spelled through a symbolic link inside the target ("alias" ->
// "pkg") names the place the link leads to as well. A value that names
// nothing of what was analysed (no file or folder of the tree, none reached
// through a link that stays in it, no module of the snapshot), such as a
// file a change deleted, is left out with a warning while another value
// names something; when none does, it is a usage error: a gate that quietly
// checks nothing would pass in CI.
//
// `--focus` values select by rule id, by the id's last dot-separated segment
// or by group, case-sensitively. A value that can select no rule of the
// project (a typo: "cyc", "nosuchrule", "") is a usage error, found as soon
// as the project's configuration is read: a gate that quietly checks nothing
// would pass in CI.
//
// The scorecard and the fix prompt of `report` read the values the same way
// (`read_focus_paths`) and warn of a value that names nothing.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/config/model.hpp"
#include "cli/parser.hpp"
#include "graph/snapshot.hpp"
#include "graph/violation.hpp"

namespace cli::check {

// The prefix of the location of a project file.
inline constexpr std::string_view kTargetPrefix = "{target}/";

struct FocusPattern {
  // Most patterns lead nowhere but where they are written.
  FocusPattern(std::string p, std::optional<std::string> q, std::optional<std::string> l = std::nullopt)
      : path(std::move(p)), relative(std::move(q)), led(std::move(l)) {}

  std::string path;                      // P: the value, normalised
  std::optional<std::string> relative;   // Q: its target-relative form
  // L: where the value leads inside the target with its symbolic links
  // followed, when that is elsewhere than Q (or P): matched as Q is.
  std::optional<std::string> led;

  friend bool operator==(const FocusPattern&, const FocusPattern&) = default;
};

struct FocusFilter {
  std::vector<FocusPattern> patterns;  // empty: filters nothing
  std::string target;                  // the target path, trailing "/" removed

  friend bool operator==(const FocusFilter&, const FocusFilter&) = default;
};

// The pattern of one value, nothing when the value normalises to nothing
// (as "./" and "/" do). `cwd` is the directory a relative value, target or
// input is taken against; `input` is the input as given on the command line
// (empty when there is none to compare, as for a snapshot). The value is
// compared with the target and with the input with "." and ".." worked out
// from the text, then, links followed, with where the target leads: a value
// spelled through a link to the target names the target, and one through a
// link inside the target also names where that link leads.
std::optional<FocusPattern> make_focus_pattern(std::string_view value, std::string_view target, std::string_view cwd,
                                               std::string_view input = {});

// The process's current directory, empty when it cannot be read.
std::string current_directory();

// One pattern per value that does not normalise to nothing, in value order,
// `cwd` and `input` as for make_focus_pattern.
FocusFilter make_focus_filter(std::span<const std::string> values, std::string_view target, std::string_view cwd,
                              std::string_view input = {});

// Whether `pattern` selects the file at target-relative path `relative`
// whose full path is `full`.
bool focus_path_matches(const FocusPattern& pattern, std::string_view relative, std::string_view full);

// Whether some pattern of the filter selects the target-relative path.
bool location_in_focus(const FocusFilter& filter, std::string_view relative);

// The location without "{target}/" when it has that prefix and more; else
// nothing.
std::optional<std::string_view> relative_location(std::string_view location);

// Keeps the violations that have a place some pattern selects; a filter
// without patterns keeps everything.
void apply_path_focus(const FocusFilter& filter, std::vector<graph::Violation>& violations);

// What a pattern names of what was analysed: the whole target or the place
// of some node of the snapshot (a module); else, when the tree is on disk at
// `tree` (the input directory), a file or folder inside it, where the value
// leads with its links followed, under which no module lies (a place); else
// nothing.
enum class FocusReach { Nothing, Place, Module };
FocusReach focus_pattern_reach(const FocusPattern& pattern, const graph::Snapshot& snapshot,
                               const std::optional<std::filesystem::path>& tree);

// Whether the pattern reaches a place or a module.
bool focus_pattern_names_something(const FocusPattern& pattern, const graph::Snapshot& snapshot,
                                   const std::optional<std::filesystem::path>& tree);

// The `--focus-path` values read once against what was analysed: the
// filter that `check` gates by and `report`'s scorecard and fix prompt list
// by, and what each value names.
struct FocusPaths {
  FocusFilter filter;  // one pattern per value that makes one, in value order
  // The values whose pattern names nothing of what was analysed, as typed,
  // in value order (a value that makes no pattern filters nothing and is
  // never judged).
  std::vector<std::string> unnamed;
  // The values whose pattern names a place of the tree under which no
  // analysed module lies (a folder the language does not walk, a file of no
  // analysed language, an ignored one), as typed, in value order.
  std::vector<std::string> moduleless;
  bool some_named = false;  // some value's pattern names something
  bool on_disk = false;     // judged against the tree on disk
};

// `tree` is the input directory as given, nothing for a snapshot input;
// `cwd` as for make_focus_pattern.
FocusPaths read_focus_paths(std::span<const std::string> values, const graph::Snapshot& snapshot,
                            const std::optional<std::filesystem::path>& tree, std::string_view cwd);

// One warning line per value that names nothing: "⚠ --focus-path 'x': ",
// why, "; " and `consequence` (what the command does without it); then one
// per value under which no analysed module lies, ending in `moduleless`
// (what the command does with it).
std::vector<std::string> focus_path_warnings(const FocusPaths& paths, std::string_view consequence,
                                             std::string_view moduleless);

// What `check` makes of the `--focus-path` values.
struct FocusPathCheck {
  // When values make patterns and none names anything: the usage error for
  // the first, "invalid value 'x' for '--focus-path <PATH>'", why, the
  // target, the forms a value may take, and a similar place of the target
  // when there is one.
  std::optional<UsageError> refusal;
  // Otherwise one warning line per value that names nothing, and one per
  // value under which no analysed module lies, naming it: the gate keeps
  // its verdict on the rest.
  std::vector<std::string> warnings;
};

// `check` is the path to the command whose option it is.
FocusPathCheck check_focus_paths(const FocusPaths& paths, const graph::Snapshot& snapshot, const CommandPath& check);

// Whether some value equals the violation's rule, its group or the rule's
// last dot-separated segment.
bool rule_in_focus(std::span<const std::string> values, const graph::Violation& v);

// Keeps the violations that `rule_in_focus` selects; no values keep all.
void apply_rule_focus(std::span<const std::string> values, std::vector<graph::Violation>& violations);

// What `--focus` can select in a project, besides the cycle rules
// ("cycle.mutual", "cycle.chain", "cycle.unknown", group "CYC"): the
// threshold rules of every file metric and of every metric a language table
// defines, every check rule of a language table, and the groups those rules
// belong to.
struct FocusVocabulary {
  std::set<std::string, std::less<>> groups;
  std::set<std::string, std::less<>> metrics;  // rule "threshold.file.<metric>"
  std::set<std::string, std::less<>> checks;   // rule "check.<name>"
};

// The vocabulary of a configuration: its base and language tables, each
// decoded as its language's settings (a table that does not decode adds
// nothing; loading the configuration has refused it already).
FocusVocabulary focus_vocabulary(const config::Config& config);

// Whether the value selects some rule or group of the vocabulary as
// `rule_in_focus` would: a whole rule id, its last segment, or a group.
bool focus_value_known(const FocusVocabulary& vocabulary, std::string_view value);

// The usage error for the first value that selects nothing the vocabulary
// knows: "invalid value 'x' for '--focus <RULE|GROUP>'", a similar known
// value when there is one (the same value in another case first), and the
// values accepted. Nothing when every value is known. `check` is the path to
// the command whose `--focus` option it is.
std::optional<UsageError> focus_usage_error(std::span<const std::string> values, const FocusVocabulary& vocabulary,
                                            const CommandPath& check);

// " (focused on path a, b; rule X)" from the values as typed; empty when
// neither list has a value.
std::string focus_text(std::span<const std::string> paths, std::span<const std::string> rules);

}  // namespace cli::check
