#include "cli/check/findings.hpp"

#include <utility>
#include <vector>

#include "cli/check/checkout_prefix.hpp"
#include "cli/check/file_bytes.hpp"
#include "cli/check/focus.hpp"
#include "cli/check/links.hpp"
#include "cli/check/suggest.hpp"
#include "cli/config/rule_sources.hpp"
#include "graph/snapshot_json.hpp"
#include "platform/json/writer.hpp"
#include "platform/text/code_span.hpp"
#include "platform/text/escape.hpp"
#include "platform/text/lists.hpp"
#include "platform/text/space.hpp"
#include "platform/text/utf8.hpp"

namespace cli::check {
namespace {

std::optional<RuleDoc> doc_of(const graph::Violation& v, const FindingsContext& context) {
  if (context.specs == nullptr) return std::nullopt;
  return rule_doc(v.rule, v.language, *context.specs);
}

// The violation's own text, else the one of its rule documentation.
std::optional<std::string> own_or_doc(const std::optional<std::string>& own, const std::optional<RuleDoc>& doc,
                                      std::optional<std::string> RuleDoc::*field) {
  if (own) return own;
  if (doc) return (*doc).*field;
  return std::nullopt;
}

// The `human` and `prompt` formats are read by people and land in CI logs,
// where a line break inside a file name, a message or a group would start a
// line of its own: every text taken from the run goes in with its control
// characters escaped.
void append_text(std::string& out, std::string_view text) { text::append_escaped(out, text); }

// A why or fix text, which may run over several lines (a description's
// line breaks, a check's own text written on several lines): the terminal
// is shown its line breaks, each line escaped on its own and the later ones
// indented by `indent`, so that none reads as a row or a block of its own.
// A line that a CI log would read as a command of its own ("::error::…",
// white space before it or not) stays on the line before, its break
// escaped as any other. Line breaks at the end are dropped.
void append_lines(std::string& out, std::string_view text, std::string_view indent) {
  while (text.ends_with('\n')) text.remove_suffix(1);
  std::size_t start = 0;
  for (auto at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', start)) {
    append_text(out, text.substr(start, at - start));
    start = at + 1;
    const std::string_view next = text.substr(start, text.find('\n', start) - start);
    if (text::skip_space(next).starts_with("::")) {
      append_text(out, "\n");
      continue;
    }
    out.push_back('\n');
    out.append(indent);
  }
  append_text(out, text.substr(start));
}

// A row's label, padded to the column its text starts in.
void append_label(std::string& out, std::string_view label) {
  out.append("  ").append(label);
  out.append(label.size() < 7 ? 7 - label.size() : 0, ' ');
}

void append_row(std::string& out, std::string_view label, std::string_view text) {
  append_label(out, label);
  append_text(out, text);
  out.push_back('\n');
}

// A row whose text keeps its line breaks, its later lines in the column of
// its first.
void append_lines_row(std::string& out, std::string_view label, std::string_view text) {
  append_label(out, label);
  append_lines(out, text, "         ");
  out.push_back('\n');
}

void append_prompt_row(std::string& out, std::string_view label, std::string_view text) {
  out.append("- **").append(label).append(":** ");
  append_text(out, text);
  out.push_back('\n');
}

// A list item of the prompt whose text keeps its line breaks, its later
// lines indented to stay inside the item.
void append_prompt_lines_row(std::string& out, std::string_view label, std::string_view text) {
  out.append("- **").append(label).append(":** ");
  append_lines(out, text, "  ");
  out.push_back('\n');
}

void append_verdict(std::string& out, const std::optional<Verdict>& verdict) {
  if (verdict) out.append("\nBaseline verdict: ").append(verdict_name(*verdict)).push_back('\n');
}

// How to change the rule a cycle or threshold violation breaks. Where an
// option typed for the run set the value in force, the hint names it: a
// file's table yields to it, and so does a value for every language to one
// for the violation's language alone. Otherwise it gives the option to
// type and the line to write in vorlix.toml, each in its own spelling
// (`mutual=off` on the command line, `mutual = false` in a file), and says
// which table holds the value in force: where that is the language's own
// table, `[plugins.base]` would change nothing.
void append_tune(std::string& out, const graph::Violation& v, const config::RuleSources* sources) {
  static constexpr std::string_view kCycle = "cycle.";
  static constexpr std::string_view kThreshold = "threshold.";
  std::string_view section;
  std::string_view rest;
  std::string_view value;
  std::string_view file_value;
  if (v.rule.starts_with(kCycle)) {
    section = "cycles";
    rest = std::string_view(v.rule).substr(kCycle.size());
    value = "=off";
    file_value = "false";
  } else if (v.rule.starts_with(kThreshold)) {
    section = "thresholds";
    rest = std::string_view(v.rule).substr(kThreshold.size());
    value = "=N";
    file_value = "N";
  } else {
    return;
  }
  std::string setting = "rules.";
  setting.append(section).append(".").append(rest);
  const std::string key = "plugins." + v.language + "." + setting;
  const config::RuleOrigin origin =
      sources ? config::rule_origin(*sources, v.language, v.rule) : config::RuleOrigin{};
  if (origin.by == config::RuleSetBy::typed_for_language || origin.by == config::RuleSetBy::typed_for_all) {
    out.append("  tune   set by ");
    append_text(out, origin.option);
    if (origin.by == config::RuleSetBy::typed_for_language) {
      out.append(" for ");
      append_text(out, v.language);
      out.append(" alone (typed values win over vorlix.toml)   ·   change that value\n");
      return;
    }
    out.append(" for every language (typed values win over vorlix.toml)   ·   change it, or add --config ");
    append_text(out, key);
    out.append(value).append(" for ");
    append_text(out, v.language);
    out.append(" alone\n");
    return;
  }
  // The line of the file and the headers of the tables it may go under:
  // "threshold.file.sloc" is `sloc = N` under [plugins.<lang>.rules.thresholds.file].
  std::string_view leaf = rest;
  std::string table_below = "rules.";
  table_below.append(section);
  if (section == "thresholds" && rest.starts_with("file.")) {
    table_below.append(".file");
    leaf = rest.substr(5);
  }
  const std::string own_table = "[plugins." + check::toml_key(v.language) + "." + table_below + "]";
  const std::string base_table = "[plugins.base." + table_below + "]";
  out.append("  tune   set with --config ");
  append_text(out, key);
  out.append(value).append("   ·   `");
  append_text(out, check::toml_key(leaf));
  out.append(" = ").append(file_value).append("` under ");
  switch (origin.by) {
    case config::RuleSetBy::file_language:
      append_text(out, own_table);
      out.append(" in vorlix.toml, the table that sets the value in force ([plugins.base] would change nothing)\n");
      return;
    case config::RuleSetBy::builtin_language:
      append_text(out, own_table);
      out.append(" in vorlix.toml (the built-in [plugins.");
      append_text(out, check::toml_key(v.language));
      out.append("] sets the value in force: [plugins.base] would change nothing)\n");
      return;
    case config::RuleSetBy::file_base:
      out.append(base_table).append(" in vorlix.toml, the table that sets the value in force, for every language, or under ");
      append_text(out, own_table);
      out.append(" for ");
      append_text(out, v.language);
      out.append(" alone\n");
      return;
    default:
      append_text(out, own_table);
      out.append(" in vorlix.toml (or ").append(base_table).append(" for all)\n");
      return;
  }
}

// Where the rules the shown violations break were set, for the opening of
// the prompt: "configured in `vorlix.toml`", "given on the command line",
// "built into vorlix", or several of them joined; nothing when none is
// shown (`--top 0`).
std::string rules_origin_text(std::span<const graph::Violation> shown, const config::RuleSources* sources) {
  static constexpr std::string_view kFile = "configured in `vorlix.toml`";
  if (sources == nullptr) return std::string(kFile);
  bool typed = false;
  bool file = false;
  bool builtin = false;
  for (const graph::Violation& v : shown) {
    switch (config::rule_origin(*sources, v.language, v.rule).by) {
      case config::RuleSetBy::typed_for_language:
      case config::RuleSetBy::typed_for_all: typed = true; break;
      case config::RuleSetBy::file_language:
      case config::RuleSetBy::file_base: file = true; break;
      default: builtin = true; break;
    }
  }
  std::vector<std::string> parts;
  if (typed) parts.emplace_back("given on the command line");
  if (file) parts.emplace_back(kFile);
  if (builtin) parts.emplace_back("built into vorlix");
  return text::listed(parts, parts.size(), " and ");
}

// The violation's keys in the order of its fields (the record codec writes
// them in byte order).
void write_in_record_order(jsonio::Emitter& out, const graph::Violation& v) {
  out.begin_object();
  out.key("language");
  out.string(v.language);
  out.key("rule");
  out.string(v.rule);
  out.key("group");
  out.string(v.group);
  out.key("graph");
  out.string(v.graph);
  out.key("location");
  out.string(v.location);
  out.key("line");
  if (v.line) out.unsigned_integer(*v.line);
  else out.null();
  out.key("message");
  out.string(v.message);
  out.key("weight");
  out.floating(v.weight);  // null when not finite
  if (v.why) {
    out.key("why");
    out.string(*v.why);
  }
  if (v.fix) {
    out.key("fix");
    out.string(*v.fix);
  }
  out.end_object();
}

}  // namespace

void write_human(std::span<const graph::Violation> shown, const FindingsContext& context, const TextSink& put) {
  PieceText pieces(put);
  std::string& out = pieces.text();
  // A run in which no language was found or chosen has no plugin to name.
  const std::string languages = context.plugins.empty() ? "no language analysed" : context.plugins + " plugin";
  const std::string scope = text::escape_controls(context.project + " (" + languages + ")" + context.focus);
  if (context.count == 0 && context.verdict) {
    // Against a baseline the gate passes with the baseline's violations
    // still there: say how many it holds.
    out.append("✓ vorlix check: no new violations in ").append(scope).append("; the baseline holds ");
    out.append(std::to_string(context.baseline_held)).append(" violation(s).\n");
    append_verdict(out, context.verdict);
    pieces.finish();
    return;
  }
  if (context.count == 0) {
    out.append("✓ vorlix check: no violations in ").append(scope).append(".\n");
    append_verdict(out, context.verdict);
    pieces.finish();
    return;
  }
  const bool partial = shown.size() < context.count;
  out.append("vorlix check — ").append(std::to_string(context.count)).append(" violation(s) in ");
  out.append(scope).push_back('\n');
  if (partial) {
    out.append("  showing the ").append(std::to_string(shown.size()));
    out.append(" worst by severity; run without --top to see all\n");
  }
  out.append("Each finding below is self-contained — copy a block into an AI assistant to act on it.\n");
  out.append("Full rule reference: ").append(rule_reference_url()).append("\n\n");

  std::vector<std::pair<std::string_view, std::size_t>> groups;  // first-occurrence order
  for (const graph::Violation& v : shown) {
    const std::optional<RuleDoc> doc = doc_of(v, context);
    for (const std::string* part : {&v.rule, &v.language, &v.group}) {
      append_text(out, *part);
      out.append("  ·  ");
    }
    append_text(out, v.graph);
    out.append(" graph\n");
    if (!v.location.empty()) append_row(out, "where", v.location);
    append_row(out, "issue", v.message);
    if (auto why = own_or_doc(v.why, doc, &RuleDoc::why)) append_lines_row(out, "why", *why);
    if (auto fix = own_or_doc(v.fix, doc, &RuleDoc::fix)) append_lines_row(out, "fix", *fix);
    append_tune(out, v, context.rule_sources);
    append_row(out, "ref", group_reference_url(v.group));
    out.push_back('\n');
    pieces.hand_on_if_full();

    auto group = groups.begin();
    while (group != groups.end() && group->first != v.group) ++group;
    if (group == groups.end()) groups.emplace_back(v.group, 1);
    else ++group->second;
  }
  out.append("Summary (").append(partial ? "shown" : "total").append("): ");
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (i) out.append("  ");
    append_text(out, groups[i].first);
    out.append("×").append(std::to_string(groups[i].second));
  }
  out.push_back('\n');
  append_verdict(out, context.verdict);
  pieces.finish();
}

namespace {

// The workflow command's own encoding: "%", CR and LF, and in a property
// ":" and ","; the runner decodes exactly these.
std::string encode_workflow(std::string_view text, bool property) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '%': out.append("%25"); break;
      case '\r': out.append("%0D"); break;
      case '\n': out.append("%0A"); break;
      case ':': out.append(property ? "%3A" : ":"); break;
      case ',': out.append(property ? "%2C" : ","); break;
      default: out.push_back(c); break;
    }
  }
  return out;
}

}  // namespace

std::string escape_annotation_data(std::string_view text) {
  return encode_workflow(text::escape_controls(text), false);
}

std::string escape_annotation_property(std::string_view text) {
  return encode_workflow(text::escape_controls(text), true);
}

std::string annotation_file(std::string_view path) { return encode_workflow(path, true); }

bool steers_terminal(std::string_view path) {
  for (std::size_t i = 0; i < path.size(); ++i) {
    const auto c = static_cast<unsigned char>(path[i]);
    if ((c < 0x20 && c != '\r' && c != '\n') || c == 0x7f) return true;
    if (c == 0xc2 && i + 1 < path.size() && static_cast<unsigned char>(path[i + 1]) <= 0x9f &&
        static_cast<unsigned char>(path[i + 1]) >= 0x80) {
      return true;
    }
  }
  return false;
}

void write_github(std::span<const graph::Violation> shown, const std::filesystem::path& tree, std::string_view prefix,
                  const TextSink& put) {
  // A prefix of bytes that are no UTF-8, or with a control, names the file
  // of no annotation either, nor one known only repaired.
  const bool prefix_as_is = text::is_valid_utf8(prefix) && !steers_terminal(prefix) && prefix_known(prefix);
  PieceText pieces(put);
  std::string& out = pieces.text();
  for (const graph::Violation& v : shown) {
    out.append("::error ");
    const auto relative = relative_location(v.location);
    if (relative && prefix_as_is && !steers_terminal(*relative) && names_file_as_is(*relative, tree)) {
      out.append("file=").append(annotation_file(from_checkout_top(prefix, *relative)));
      out.append(",line=").append(std::to_string(v.line.value_or(1))).append(",");
    }
    out.append("title=").append(escape_annotation_property("vorlix " + v.rule + " (" + v.graph + ")"));
    out.append("::");
    out.append(escape_annotation_data(v.location.empty() ? v.message : v.location + ": " + v.message));
    out.push_back('\n');
    pieces.hand_on_if_full();
  }
  pieces.finish();
}

void write_json(std::span<const graph::Violation> shown, std::optional<Verdict> verdict, const TextSink& put) {
  write_json_pieces(put, [&](jsonio::Emitter& out) {
    if (!verdict) {
      out.begin_array();
      for (const graph::Violation& v : shown) write_in_record_order(out, v);
      out.end_array();
      return;
    }
    // Keys in byte order throughout, as the record codec writes a violation.
    out.begin_object();
    out.key("verdict");
    out.string(verdict_name(*verdict));
    out.key("violations");
    out.begin_array();
    for (const graph::Violation& v : shown) jsonio::emit_as(v, out);
    out.end_array();
    out.end_object();
  });
  put("\n");
}

void write_prompt(std::span<const graph::Violation> shown, const FindingsContext& context, const TextSink& put) {
  if (context.count == 0) return;
  PieceText pieces(put);
  std::string& out = pieces.text();
  out.append("# Fix ").append(std::to_string(context.count)).append(" vorlix violation(s) in ");
  append_text(out, context.project);
  out.append("\n\n");
  out.append("The modules below violate the rules");
  if (const std::string origin = rules_origin_text(shown, context.rule_sources); !origin.empty()) {
    out.append(" ").append(origin);
  }
  out.append(". Fix each one, keeping existing behavior and public APIs intact.\n\n");
  for (const graph::Violation& v : shown) {
    const std::optional<RuleDoc> doc = doc_of(v, context);
    const std::string& title = doc && doc->title ? *doc->title : v.rule;
    out.append("## ");
    append_text(out, title);
    out.append(" (");
    append_text(out, v.group);
    out.append(")\n");
    std::string_view module = v.location;
    if (const auto relative = relative_location(v.location)) module = *relative;
    if (!module.empty()) {
      out.append("- **Module:** ");
      text::append_code_span(out, module);
      if (v.line) out.append(" (line ").append(std::to_string(*v.line)).append(")");
      out.push_back('\n');
    }
    append_prompt_row(out, "Issue", v.message);
    if (auto why = own_or_doc(v.why, doc, &RuleDoc::why)) append_prompt_lines_row(out, "Why", *why);
    if (auto fix = own_or_doc(v.fix, doc, &RuleDoc::fix)) append_prompt_lines_row(out, "Fix", *fix);
    out.append("- **Reference:** ");
    append_text(out, group_reference_url(v.group));
    out.append("\n\n");
    pieces.hand_on_if_full();
  }
  out.append("## Task\n\n");
  out.append("Address each finding above. After the fix, re-run `vorlix check .` until the gate passes.\n");
  pieces.finish();
}

}  // namespace cli::check
