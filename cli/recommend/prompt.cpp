/*
 * Builds the prompt in three parts joined by blank lines: the framing from the principle and the
 * template, a module section, and connection sections. modules_section fills the selection that
 * connection_sections reads, so it must run first. The selection is either the members of the
 * chosen cycles or the top of a metric ranking that passes the focus paths. Paths go in as code
 * spans, and other texts with their control characters escaped.
 */
#include "cli/recommend/prompt.hpp"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "cli/recommend/model.hpp"
#include "graph/builtin/specs.hpp"
#include "platform/text/code_span.hpp"
#include "platform/text/escape.hpp"

namespace cli::recommend {

namespace {

// Replaces each occurrence left to right and resumes after it, so inserted text is never searched
// again: "{id}/{id}" with "x" gives "x/x".
std::string replaced(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t at = 0;
  for (std::size_t hit; (hit = text.find(from, at)) != std::string_view::npos; at = hit + from.size()) {
    out.append(text.substr(at, hit - at)).append(to);
  }
  out.append(text.substr(at));
  return out;
}

std::string filled(std::string_view text, std::string_view id, std::string_view language) {
  // {id} is filled first, so an id that itself holds "{lang}" has that part replaced too.
  return replaced(replaced(text, "{id}", id), "{lang}", language);
}

void trim_end(std::string& text) {
  // Sections end without trailing blank space; the caller adds the separators.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\t' || text.back() == '\r')) {
    text.pop_back();
  }
}

// A module's path, a line or a kind come from the analysed tree: a path is
// written as one code span, whatever backticks or line breaks its name holds,
// and the other texts with their control characters escaped, so that no
// name starts a line of its own in the prompt.
std::string code(std::string_view path) { return text::code_span(path); }

// The principle's texts and the template's prose may come from the
// project's configuration: they go in with their control characters
// escaped, a title on its one line, the others keeping their line breaks.
std::string prose(std::string_view text) { return text::escape_controls(text, text::kMultiLine); }

std::string framing(const api::Principle& p, const api::PromptTemplate& t, std::string_view focus_id,
                    std::string_view language) {
  std::string out = "# " + text::escape_controls(p.title) + "\n\n" + prose(t.intro) + "\n\n## Summary\n\n" +
                    prose(p.prompt) + "\n\n";
  // The doc note shows only when the principle has a doc link. The focus text ends the framing
  // with no line feed, and the caller adds "\n\n".
  if (p.doc_url) out += prose(filled(t.doc_note, focus_id, language)) + "\n\n";
  out += "## Task\n\n";
  for (const std::string& line : t.task) out += prose(filled(line, focus_id, language)) + "\n";
  out += "\n" + prose(t.focus);
  return out;
}

void member_lines(std::string& out, const CycleSelection& cycle) {
  for (const api::Node* node : cycle.members) out += "- " + code(display_path(node->id)) + "\n";
}

// The module section and the selection it names.
std::string modules_section(const graph::LevelGraph& level, const api::Principle& p, const api::PromptTemplate& t,
                            std::optional<std::uint64_t> top, const check::FocusFilter& filter,
                            std::vector<const api::Node*>& selection) {
  std::string out;
  // A cycle principle lists whole cycles, one unless --top asks for more, and the focus paths do
  // not filter their members.
  if (p.sort_metric == "cycle") {
    const std::vector<CycleSelection> cycles = select_cycles(level, top.value_or(1));
    for (const CycleSelection& c : cycles) selection.insert(selection.end(), c.members.begin(), c.members.end());
    // With no cycle, or none whose members are nodes of the level, the section is empty and the
    // caller leaves it out.
    if (selection.empty()) return out;
    if (cycles.size() == 1) {
      out += "## Modules in a dependency cycle (" + text::escape_controls(cycles.front().cycle->kind) + ", " +
             std::to_string(cycles.front().members.size()) + " modules)\n\n";
      // The template's cycle note is shown only with a single cycle.
      if (!t.cycle_note.empty()) out += prose(t.cycle_note) + "\n\n";
      member_lines(out, cycles.front());
    } else {
      out += "## " + std::to_string(cycles.size()) + " dependency cycles (every member listed)\n\n";
      for (std::size_t i = 0; i < cycles.size(); ++i) {
        out += "### Cycle " + std::to_string(i + 1) + " — " + text::escape_controls(cycles[i].cycle->kind) + ", " +
               std::to_string(cycles[i].members.size()) + " modules\n\n";
        member_lines(out, cycles[i]);
        out += "\n";
      }
    }
  } else {
    const ModuleRanking ranking = rank_modules(level, p.sort_metric);
    // Without --top, the count is the number of modules that breach the warning tier, else the
    // info tier, and at least 1. For example, warn 0 and info 4 give 4; 0 and 0 give 1.
    const std::uint64_t count =
        top ? *top : std::max<std::uint64_t>(1, ranking.warn_count > 0 ? ranking.warn_count : ranking.info_count);
    for (const api::Node* node : ranking.modules) {
      // The count caps the modules kept after the focus filter, so the walk goes on past filtered
      // ones.
      if (selection.size() >= count) break;
      if (module_in_focus(*node, filter)) selection.push_back(node);
    }
    if (selection.empty()) return out;
    const std::string label = text::escape_controls(metric_label(level, p.sort_metric));
    out += selection.size() == 1 ? "## Target module (" + label + ")\n\n" : "## Modules ordered by " + label + "\n\n";
    const auto spec = level.node_attributes.find(p.sort_metric);
    // The metric's description is added only when it differs from the principle prompt already in
    // the summary. For a principle built by metric_principle it is the same text.
    if (spec != level.node_attributes.end() && spec->second.description) {
      const std::string description = graph::builtin::br_to_lines(*spec->second.description);
      if (description != p.prompt) out += prose(description) + "\n\n";
    }
    for (const api::Node* node : selection) {
      const double v = metric_value(*node, p.sort_metric);
      out += "- " + code(display_path(node->id));
      // A zero shows the path alone; a NaN passes this test and prints as 0.
      if (v != 0.0) out += " (" + label + ": " + std::to_string(rounded(v)) + ")";
      out += "\n";
    }
  }
  trim_end(out);
  return out;
}

bool is_flow(const graph::LevelGraph& level, std::string_view kind) {
  const auto it = level.edge_kinds.find(std::string(kind));
  // An edge kind the level does not declare counts as flow.
  return it == level.edge_kinds.end() || it->second.flow;
}

// The edges of the level between two modules, of a flow kind, each with
// whether its source and its target are selected; found once for every
// section.
struct Connection {
  // Borrowed from level.edges, so the level must outlive the connections.
  const api::Edge* edge;
  bool from;
  bool to;
};

// Also sets `single` when the selection holds one distinct module, which switches append_line to
// its short form.
std::vector<Connection> connections_of(const graph::LevelGraph& level,
                                       const std::vector<const api::Node*>& selection, bool& single) {
  std::unordered_set<std::string_view> in_selection, modules;
  in_selection.reserve(selection.size());
  for (const api::Node* node : selection) in_selection.insert(node->id);
  single = in_selection.size() == 1;  // a module in two cycles is listed twice
  modules.reserve(level.nodes.size());
  for (const api::Node& node : level.nodes) {
    if (is_module(node)) modules.insert(node.id);
  }
  std::vector<Connection> out;
  for (const api::Edge& e : level.edges) {
    const bool from = in_selection.contains(e.source), to = in_selection.contains(e.target);
    if (!from && !to) continue;
    // An edge to or from an external node, or of a non-flow kind, is left out even when it touches
    // the selection.
    if (!modules.contains(e.source) || !modules.contains(e.target) || !is_flow(level, e.kind)) continue;
    out.push_back({&e, from, to});
  }
  return out;
}

void append_line(std::string& lines, const Connection& c, bool single) {
  const api::Edge& e = *c.edge;
  // The line feed goes between lines, so the section text ends without one.
  if (!lines.empty()) lines += "\n";
  lines += "- ";
  const std::string kind = text::escape_controls(e.kind);
  // With one module selected, its outgoing edges name only the target, plus the kind and any line.
  // Every other edge names its source, with ":line" inside the code span. The target follows after
  // an arrow only when several modules are selected.
  if (single && c.from) {
    text::append_code_span(lines, display_path(e.target));
    lines.append(" (").append(kind);
    if (e.line) lines.append(", line ").append(std::to_string(*e.line));
    lines += ")";
    return;
  }
  std::string source(display_path(e.source));
  if (e.line) source.append(":").append(std::to_string(*e.line));
  text::append_code_span(lines, source);
  if (!single) {
    lines.append(" → ");
    text::append_code_span(lines, display_path(e.target));
  }
  lines.append(" (").append(kind).append(")");
}

std::vector<std::string> connection_sections(const graph::LevelGraph& level, const api::Principle& p,
                                             const std::vector<const api::Node*>& selection) {
  std::vector<std::string> sections;
  if (selection.empty() || p.connections.empty()) return sections;
  bool single = false;
  const std::vector<Connection> connections = connections_of(level, selection, single);
  // Sections come in this fixed order, whatever the order of p.connections.
  for (std::string_view name : {"common", "in", "out"}) {
    if (std::find(p.connections.begin(), p.connections.end(), name) == p.connections.end()) continue;
    std::string lines;
    for (const Connection& c : connections) {
      // common: both ends selected; in: only the target selected; out: only the source selected.
      const bool wanted = name == "common" ? c.from && c.to : name == "in" ? c.to && !c.from : c.from && !c.to;
      if (wanted) append_line(lines, c, single);
    }
    // A kind with no matching edge gives no section.
    if (!lines.empty()) sections.push_back("## Connections — " + std::string(name) + "\n\n" + lines);
  }
  return sections;
}

}  // namespace

error::Result<std::string> render_fix_prompt(const graph::LevelGraph& level,
                                             std::span<const api::Principle> principles,
                                             const api::PromptTemplate& prompt_template, std::string_view focus_id,
                                             std::string_view language, std::optional<std::uint64_t> top,
                                             const check::FocusFilter& filter) {
  // Only an exact principle id is accepted, so a metric focus must already be among `principles`
  // as a principle.
  const auto p = std::find_if(principles.begin(), principles.end(),
                              [&](const api::Principle& candidate) { return candidate.id == focus_id; });
  if (p == principles.end()) {
    std::string ids;
    for (const api::Principle& candidate : principles) ids += (ids.empty() ? "" : ", ") + candidate.id;
    return error::Error(text::escape_controls("unknown principle '" + std::string(focus_id) + "'. Known principles: " + ids));
  }
  std::vector<const api::Node*> selection;
  std::string out = framing(*p, prompt_template, focus_id, language);
  const std::string modules = modules_section(level, *p, prompt_template, top, filter, selection);
  if (!modules.empty()) out += "\n\n" + modules;
  // Connection sections read the selection that modules_section filled just above.
  for (const std::string& section : connection_sections(level, *p, selection)) out += "\n\n" + section;
  out += "\n";
  return out;
}

}  // namespace cli::recommend
