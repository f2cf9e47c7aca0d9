#include "cli/inputs/inputs.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <system_error>

#include "cli/check/note_warnings.hpp"
#include "cli/config/languages.hpp"
#include "cli/config/load.hpp"
#include "graph/snapshot_json.hpp"
#include "platform/file/read.hpp"
#include "platform/json/input.hpp"
#include "platform/json/reader.hpp"
#include "platform/text/escape.hpp"
#include "platform/text/utf8.hpp"
#include "plugins/walker/source_files.hpp"
#include "viewer/extract.hpp"

namespace cli::inputs {

namespace {

namespace fs = std::filesystem;

// The extension of the path's file name in lower case; none when it has
// none or it is no UTF-8.
std::optional<std::string> lower_extension(const fs::path& path) {
  const std::string name = path.filename().string();
  const std::optional<std::string_view> taken = plugins::walker::extension_of(name);
  if (!taken || !text::is_valid_utf8(*taken)) return std::nullopt;
  std::string ext(*taken);
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ext;
}

// The whole file, or the reason it cannot be read: only a regular file of
// at most kMaxSnapshotBytes is read (a committed baseline may be a FIFO or a
// link to /dev/zero).
error::Result<std::string> read_snapshot_bytes(const fs::path& path) {
  auto read = fileio::read_regular_file(path, kMaxSnapshotBytes);
  if (!read.ok()) return std::move(read).error();
  if (!*read) return error::Error(std::generic_category().message(ENOENT));
  return std::move(**read);
}

error::Error os_error(int code) { return error::Error(std::generic_category().message(code)); }

error::Result<void> check_schema(const fs::path& path, std::string_view version) {
  if (version == graph::kSchemaVersion) return {};
  return error::Error("snapshot " + text::shown_path(path) + " has schema_version " + text::escape_controls(version) +
                      ", but this build reads version " + std::string(graph::kSchemaVersion) +
                      "; regenerate it with `vorlix report`");
}

error::Result<graph::Snapshot> load_page(const fs::path& path) {
  const std::string shown = text::shown_path(path);
  auto bytes = read_snapshot_bytes(path);
  if (!bytes.ok()) return std::move(bytes).error().context("reading " + shown);
  const std::string& html = *bytes;
  if (!text::is_valid_utf8(html)) return error::Error("stream did not contain valid UTF-8").context("reading " + shown);
  for (const char* id : {"cs-current", "cs-baseline"}) {
    auto found = viewer::extract_embedded_snapshot(html, id);
    if (!found.ok()) return std::move(found).error();
    if (!found->has_value()) continue;
    graph::Snapshot snapshot = std::move(**found);
    if (auto ok = check_schema(path, snapshot.schema_version); !ok.ok()) return std::move(ok).error();
    return snapshot;
  }
  return error::Error("no embedded snapshot found in " + shown);
}

// The text of the top-level member `key` of a JSON text whose syntax is
// sound, as its generic value holds it: the last of that name, when it is
// a string; empty when it is no string, there is none, or the text is no
// object.
std::string top_level_text(std::string_view text, std::string_view key) {
  jsonio::Reader reader(text);
  jsonio::Kind kind;
  if (!reader.peek(kind) || kind != jsonio::Kind::Object || !reader.begin_object()) return {};
  std::string found;
  while (true) {
    bool more;
    std::string_view name;
    if (!reader.next_key(more, name) || !more) return found;
    if (name != key) {
      if (!reader.skip()) return found;
      continue;
    }
    found.clear();
    std::string_view value;
    if (!reader.peek(kind)) return found;
    if (kind != jsonio::Kind::String) {
      if (!reader.skip()) return found;
      continue;
    }
    if (!reader.read_string(value)) return found;
    found.assign(value);
  }
}

// How far the decoding of a long text comes between two gives back of what
// it passed, and how much of what it passed is kept.
constexpr std::size_t kPassStep = std::size_t{8} << 20;
constexpr std::size_t kPassMargin = std::size_t{1} << 20;

// A text of a snapshot read once from its start, whose pages the decoding
// has passed (less a margin) are given back to the system as it goes, so
// that reading a snapshot costs its records and a piece of its text, not
// the whole text beside them. Only a text of kGiveBackFrom bytes or more is
// given back, which the allocator holds in a mapping of its own. What was
// given back reads as zeros: such a text is read again from its file.
class PassedText {
 public:
  static constexpr std::size_t kGiveBackFrom = std::size_t{32} << 20;

  explicit PassedText(std::string& text) : text_(text), page_(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE))) {}

  bool gives_back() const { return text_.size() >= kGiveBackFrom && page_ > 0; }
  bool given_back() const { return given_ > 0; }

  // Everything before `offset` has been read for good.
  void pass(std::size_t offset) {
    if (offset <= kPassMargin) return;
    const auto start = reinterpret_cast<std::uintptr_t>(text_.data());
    const std::uintptr_t from = (start + given_ + page_ - 1) / page_ * page_;
    const std::uintptr_t to = (start + offset - kPassMargin) / page_ * page_;
    if (to <= from) return;
    ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
    given_ = to - start;
  }

 private:
  std::string& text_;
  std::size_t page_;
  std::size_t given_ = 0;  // the text before this offset is given back
};

error::Result<graph::Snapshot> load_json(const fs::path& path) {
  const std::string shown = text::shown_path(path);
  auto bytes = read_snapshot_bytes(path);
  if (!bytes.ok()) return std::move(bytes).error().context("reading snapshot " + shown);
  // The records are read straight from the text, with no generic value of
  // the whole document beside them (which would take some eight times the
  // file), and a long text is given back as it is passed. A text that reads
  // so decodes to the same snapshot from its value: both take the last of a
  // map's repeated keys, and a record's repeated field, a value past the end
  // of a record's array form or any other fault fails here. Only then is
  // the file read again as a value, so that a faulty snapshot is told of as
  // before: a fault of its syntax first, then its schema version, then what
  // does not decode, without the text's positions.
  PassedText passed(*bytes);
  {
    jsonio::TextInput in(*bytes);
    if (passed.gives_back()) in.on_passed(kPassStep, [&](std::size_t offset) { passed.pass(offset); });
    graph::Snapshot direct;
    if (jsonio::Codec<graph::Snapshot>::read(in, direct) && in.finish()) {
      if (auto ok = check_schema(path, direct.schema_version); !ok.ok()) return std::move(ok).error();
      return direct;
    }
  }
  if (passed.given_back()) {
    bytes = read_snapshot_bytes(path);
    if (!bytes.ok()) return std::move(bytes).error().context("reading snapshot " + shown);
  }
  // A fault of its syntax and a schema version of another build are told
  // without the value: only a text that may be a snapshot of this build
  // takes one.
  if (auto syntax = jsonio::check_syntax(*bytes); !syntax.ok()) {
    return std::move(syntax).error().context("parsing snapshot " + shown);
  }
  if (auto ok = check_schema(path, top_level_text(*bytes, "schema_version")); !ok.ok()) return std::move(ok).error();
  auto value = jsonio::parse(*bytes);
  if (!value.ok()) return std::move(value).error().context("parsing snapshot " + shown);
  auto snapshot = graph::snapshot_from_value(*value);
  if (!snapshot.ok()) return std::move(snapshot).error().context("parsing snapshot " + shown);
  return snapshot;
}

}  // namespace

bool is_snapshot_input(const fs::path& path) {
  const auto ext = lower_extension(path);
  return ext && (*ext == "json" || *ext == "htm" || *ext == "html");
}

bool is_html_input(const fs::path& path) {
  const auto ext = lower_extension(path);
  return ext && (*ext == "htm" || *ext == "html");
}

bool is_directory_path(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);  // a link to a directory is one
}

bool reads_as_snapshot(const fs::path& path) { return is_snapshot_input(path) && !is_directory_path(path); }

error::Result<graph::Snapshot> load_snapshot(const fs::path& path) {
  if (is_directory_path(path)) {
    return error::Error(text::shown_path(path) +
                        " is a directory, not a snapshot: give the .json or .html file that `vorlix report` wrote");
  }
  return is_html_input(path) ? load_page(path) : load_json(path);
}

error::Result<AnalysisResult> resolve_input(const AnalyzeArgs& args, std::span<const std::string> cycle_rules,
                                            std::span<const std::string> thresholds, const ConfigCheck& check_config) {
  if (!reads_as_snapshot(args.input)) return pipeline::run_pipeline(args, cycle_rules, thresholds, check_config);
  const std::string shown = text::shown_path(args.input);
  if (!args.plugins.empty()) {
    return error::Error("--plugins does not apply to a snapshot input (" + shown + "): there is nothing to analyze");
  }
  if (!args.ignore_paths.empty()) {
    return error::Error("--ignore does not apply to a snapshot input (" + shown + "): there is nothing to analyze");
  }
  auto snapshot = load_snapshot(args.input);
  if (!snapshot.ok()) return std::move(snapshot).error();

  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  if (ec) return os_error(ec.value());
  auto project = config::load_project_config(cwd, args.config, {}, cycle_rules, thresholds);
  if (!project.ok()) return std::move(project).error().context("configuration error");
  // A snapshot read back has no tree here: a path from a configuration file
  // may lead only into the folder of that file.
  const config::PathRoots path_roots{cwd, {}};
  if (check_config) {
    const LoadedConfig loaded{project->config, project->path_sources, path_roots, snapshot->target, &*snapshot};
    if (auto checked = check_config(loaded); !checked.ok()) return std::move(checked).error();
  }

  check::RulesByLanguage rules;
  for (const auto& [lang, language] : snapshot->languages) {
    auto settings = config::effective_lang_config(project->config, lang);
    if (!settings.ok()) return std::move(settings).error();
    rules.emplace(lang, std::move(settings->rules));
  }
  // The violations are judged on a copy without the cycle kinds the rules
  // switch off; the snapshot itself is returned as it was read. Without such
  // a kind there is nothing to drop and no copy is made.
  bool any_off = false;
  for (const auto& [lang, r] : rules) any_off = any_off || !r.cycles.mutual.on || !r.cycles.chain.on;
  std::optional<std::map<std::string, graph::LanguageSnapshot>> judged;
  if (any_off) {
    judged = snapshot->languages;
    for (auto& [lang, language] : *judged) {
      const auto files = language.graphs.find("files");
      if (files == language.graphs.end()) continue;
      check::drop_disabled_cycle_kinds(files->second.cycles, files->second.nodes, rules.at(lang).cycles);
    }
  }
  check::Judgement judgement =
      check::judge_rules(judged ? *judged : snapshot->languages, rules, check::project_names(project->config));
  check::warn_check_notes(judgement.notes);
  std::vector<graph::Violation> violations = std::move(judgement.violations);
  auto config = std::make_shared<const config::Config>(project->config);
  return AnalysisResult{std::move(*snapshot),
                        std::move(violations),
                        project->config.output,
                        std::move(rules),
                        config::rule_sources(std::move(project->config.plugins.typed),
                                             std::move(project->file_rules)),
                        std::move(project->path_sources),
                        path_roots,
                        {},
                        {},
                        std::move(config)};
}

}  // namespace cli::inputs
