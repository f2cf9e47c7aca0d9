#include "cli/inputs/inputs.hpp"

#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <system_error>

#include "cli/check/note_warnings.hpp"
#include "cli/config/languages.hpp"
#include "cli/config/load.hpp"
#include "graph/snapshot_json.hpp"
#include "platform/file/read.hpp"
#include "platform/json/input.hpp"
#include "platform/json/passed_text.hpp"
#include "platform/json/reader.hpp"
#include "platform/json/top_level.hpp"
#include "platform/text/escape.hpp"
#include "platform/text/utf8.hpp"
#include "plugins/walker/source_files.hpp"
#include "viewer/extract.hpp"

namespace cli::inputs {

namespace {

namespace fs = std::filesystem;

// How many of a JSON snapshot's first bytes are looked at before the rest
// is read.
constexpr std::size_t kFirstBytes = 4096;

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

error::Error os_error(int code) { return error::Error(std::generic_category().message(code)); }

// The snapshot file at `path`, opened, or the reason it cannot be read:
// only a regular file of at most kMaxSnapshotBytes is read (a committed
// baseline may be a FIFO or a link to /dev/zero). Every pass over it reads
// what was opened, whatever the path names by then.
error::Result<fileio::Descriptor> open_snapshot(const fs::path& path) {
  auto opened = fileio::open_regular_file(path, kMaxSnapshotBytes);
  if (!opened.ok()) return std::move(opened).error();
  if (!*opened) return os_error(ENOENT);
  return std::move(**opened);
}

// The whole text of the snapshot open at `fd`, from its start.
error::Result<std::string> read_snapshot_bytes(int fd) {
  if (::lseek(fd, 0, SEEK_SET) != 0) return os_error(errno);
  return fileio::read_opened(fd, kMaxSnapshotBytes);
}

std::string regenerate() {
  return "this build reads version " + std::string(graph::kSchemaVersion) + "; regenerate it with `vorlix report`";
}

error::Result<void> check_schema(const fs::path& path, std::string_view version) {
  if (version == graph::kSchemaVersion) return {};
  return error::Error("snapshot " + text::shown_path(path) + " has schema_version " + text::escape_controls(version) +
                      ", but " + regenerate());
}

// What a JSON snapshot's text that does not decode says its schema version
// is: an error where it is none this build reads (another, a value that is
// no string, none); nothing where it is this build's, or given twice (the
// decoder tells that).
error::Result<void> check_schema(const fs::path& path, const jsonio::TopLevelMember& version) {
  using Found = jsonio::TopLevelMember::Found;
  switch (version.found) {
    case Found::Repeated:
      return {};
    case Found::Once:
      if (version.kind == jsonio::Kind::String) return check_schema(path, version.text);
      return error::Error("snapshot " + text::shown_path(path) + " has schema_version " +
                          text::escape_controls(jsonio::describe_member(version)) + ", but " + regenerate());
    case Found::Absent:
    case Found::NoObject:
      break;
  }
  return error::Error("snapshot " + text::shown_path(path) + " has no schema_version, but " + regenerate());
}

// A JSON snapshot is an object: a text whose first byte that is no blank
// begins anything else is told from it, before the rest of the file is
// read (a syntax fault there as the reader tells it, else what it begins
// with). Nothing where it begins an object, or the bytes looked at are all
// blank.
std::optional<error::Error> head_refusal(const fs::path& path, std::string_view head) {
  const std::size_t start = head.find_first_not_of(" \t\n\r");
  if (start == std::string_view::npos || head[start] == '{') return std::nullopt;
  jsonio::Reader reader(head);
  jsonio::Kind kind;
  if (!reader.peek(kind)) {
    return error::Error(reader.error() + reader.where(reader.error_offset()))
        .context("parsing snapshot " + text::shown_path(path));
  }
  return error::Error("snapshot " + text::shown_path(path) + " is no JSON object (it begins with " +
                      std::string(jsonio::kind_name(kind)) + ") and has no schema_version, but " + regenerate());
}

error::Result<graph::Snapshot> load_page(const fs::path& path) {
  const std::string shown = text::shown_path(path);
  auto file = open_snapshot(path);
  if (!file.ok()) return std::move(file).error().context("reading " + shown);
  auto bytes = read_snapshot_bytes(file->get());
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

error::Result<graph::Snapshot> load_json(const fs::path& path) {
  const std::string shown = text::shown_path(path);
  auto file = open_snapshot(path);
  if (!file.ok()) return std::move(file).error().context("reading snapshot " + shown);
  auto head = fileio::read_head(file->get(), kFirstBytes);
  if (!head.ok()) return std::move(head).error().context("reading snapshot " + shown);
  if (auto refused = head_refusal(path, *head)) return std::move(*refused);
  auto bytes = read_snapshot_bytes(file->get());
  if (!bytes.ok()) return std::move(bytes).error().context("reading snapshot " + shown);
  // The records are read straight from the text, with no generic value of
  // the whole document beside them (which would take some eight times the
  // file), and a long text is given back as it is passed. What does not
  // decode is told by the decoder, at its line and column; but a fault of
  // the text's syntax comes first, then a schema version of another build
  // (a text that is no snapshot of this build is told so, not by its first
  // field that this build does not read), which one more pass over the text
  // tells without building its value.
  std::string fault;
  bool given_back = false;
  {
    jsonio::PassedText passed(*bytes);
    jsonio::TextInput in(*bytes);
    passed.follow(in);
    graph::Snapshot direct;
    if (jsonio::Codec<graph::Snapshot>::read(in, direct) && in.finish()) {
      if (auto ok = check_schema(path, direct.schema_version); !ok.ok()) return std::move(ok).error();
      return direct;
    }
    if (in.syntax_fault()) return error::Error(in.error()).context("parsing snapshot " + shown);
    fault = in.error();
    given_back = passed.given_back();
  }
  if (given_back) {
    // What was given back reads as zeros: the text is read again from the
    // file opened, once the memory of the records decoded is given back too.
    *bytes = std::string();
    ::malloc_trim(0);
    bytes = read_snapshot_bytes(file->get());
    if (!bytes.ok()) return std::move(bytes).error().context("reading snapshot " + shown);
  }
  auto version = jsonio::top_level_member(*bytes, "schema_version");
  if (!version.ok()) return std::move(version).error().context("parsing snapshot " + shown);
  if (auto ok = check_schema(path, *version); !ok.ok()) return std::move(ok).error();
  return error::Error(std::move(fault)).context("parsing snapshot " + shown);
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
