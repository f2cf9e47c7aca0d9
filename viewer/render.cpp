#include "viewer/render.hpp"

#include <array>

#include "graph/canonical.hpp"
#include "graph/snapshot_json.hpp"
#include "platform/json/writer.hpp"
#include "plugin-api/texts.hpp"

namespace viewer {

namespace {

constexpr std::array<std::string_view, 7> kStyles = {"base.css",   "map.css",  "modal.css",  "tables.css",
                                                     "export.css", "snap.css", "map-svg.css"};

constexpr std::array<std::string_view, 21> kModules = {
    "schema.js",       "grouping.js",  "diff.js",      "layout.js",      "utils.js",       "tooltip.js",
    "modal.js",        "panzoom.js",   "source-links.js", "node-popup.js", "modal-content.js", "map-interactions.js",
    "map-render.js",   "ui.js",        "summary.js",   "export-popup.js", "node-table.js",  "nav.js",
    "view-state.js",   "snap-controls.js", "app.js"};

std::string_view asset(std::string_view name) {
  std::string path = "viewer/assets/";
  path += name;
  return api::embedded_text(path);
}

// Replaces every occurrence of `from` in `text`, left to right, without
// searching the inserted text again.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  size_t at = 0;
  bool found = false;
  for (size_t hit = text.find(from); hit != std::string::npos; hit = text.find(from, at)) {
    if (!found) out.reserve(text.size() + to.size());
    found = true;
    out.append(text, at, hit - at);
    out += to;
    at = hit + from.size();
  }
  if (!found) return;
  out.append(text, at, std::string::npos);
  text = std::move(out);
}

std::string inline_script(std::string_view body) {
  std::string s;
  s.reserve(body.size() + 17);
  s += "<script>";
  s += body;
  s += "</script>";
  return s;
}

// The version comes from a snapshot and lands in markup: it is written as
// text, so it can neither add elements nor form a later placeholder.
std::string escape_markup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string placeholder(std::string_view file) {
  std::string s = "<script src=\"./";
  s += file;
  s += "\"></script>";
  return s;
}

}  // namespace

error::Result<std::string> snapshot_json(const graph::Snapshot& snapshot) {
  jsonio::Value value = graph::snapshot_to_value(snapshot);
  graph::canonicalize_snapshot_json(value);
  std::string out;
  out.reserve(128);
  jsonio::append(out, value, jsonio::Style::Compact);
  return out;
}

std::string snapshot_script_tag(std::string_view id, const graph::Snapshot* snapshot) {
  std::string json = "null";
  if (snapshot) {
    auto written = snapshot_json(*snapshot);
    if (!written.ok()) api::embedded_fault("serialize snapshot", written.error().message());
    json = std::move(*written);
  }
  // "<!--" first: its "<" is not followed by "/", so the two never overlap.
  replace_all(json, "<!--", "<\\u0021--");
  replace_all(json, "</", "<\\/");
  std::string tag = "<script type=\"application/json\" id=\"";
  tag += id;
  tag += "\">";
  tag += json;
  tag += "</script>";
  return tag;
}

std::string render(const graph::Snapshot* baseline, const graph::Snapshot* current) {
  std::string data = "<script>window.SCHEMA_VERSION = \"";
  data += kViewerSchemaVersion;
  data += "\";</script>\n";
  data += snapshot_script_tag("cs-baseline", baseline);
  data += '\n';
  data += snapshot_script_tag("cs-current", current);

  std::string version(kProgramVersion);
  if (const graph::Snapshot* source = current ? current : baseline) {
    if (auto it = source->versions.find("vorlix"); it != source->versions.end()) version = it->second;
  }

  std::string page(asset("index.html"));
  replace_all(page, "__VORLIX_VERSION__", "v" + escape_markup(version));
  std::string styles = "<style>";
  for (std::string_view sheet : kStyles) styles += asset(sheet);
  styles += "</style>";
  replace_all(page, "<link rel=\"stylesheet\" href=\"./index.css\">", styles);
  replace_all(page, placeholder("graphviz.umd.js"), inline_script(asset("graphviz.umd.js")));
  replace_all(page, placeholder("snarkdown.umd.js"), inline_script(asset("snarkdown.umd.js")));
  replace_all(page, placeholder("data.js"), data);
  for (std::string_view module : kModules) replace_all(page, placeholder(module), inline_script(asset(module)));
  return page;
}

}  // namespace viewer
