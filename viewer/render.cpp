#include "viewer/render.hpp"

#include <array>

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
  return graph::write_snapshot(snapshot, jsonio::Style::Compact);
}

namespace {

// Appends `json` to `out` with "<!--" written "<\u0021--" and "</" written
// "<\/". The two start with "<" and differ in the next character, and
// neither replacement holds either of them, so one pass gives what two
// replacements in turn would.
void append_escaped_json(std::string& out, std::string_view json) {
  size_t at = 0;
  for (size_t hit = json.find('<'); hit != std::string_view::npos; hit = json.find('<', hit + 1)) {
    const std::string_view rest = json.substr(hit);
    if (rest.starts_with("<!--")) {
      out.append(json, at, hit - at).append("<\\u0021--");
      at = hit + 4;
    } else if (rest.starts_with("</")) {
      out.append(json, at, hit - at).append("<\\/");
      at = hit + 2;
    }
  }
  out.append(json, at);
}

void append_script_tag(std::string& out, std::string_view id, const graph::Snapshot* snapshot) {
  std::string json = "null";
  if (snapshot) {
    auto written = snapshot_json(*snapshot);
    if (!written.ok()) api::embedded_fault("serialize snapshot", written.error().message());
    json = std::move(*written);
  }
  out.reserve(out.size() + json.size() + json.size() / 64 + id.size() + 64);
  out += "<script type=\"application/json\" id=\"";
  out += id;
  out += "\">";
  append_escaped_json(out, json);
  out += "</script>";
}

}  // namespace

std::string snapshot_script_tag(std::string_view id, const graph::Snapshot* snapshot) {
  std::string tag;
  append_script_tag(tag, id, snapshot);
  return tag;
}

std::string render(const graph::Snapshot* baseline, const graph::Snapshot* current) {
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
  for (std::string_view module : kModules) replace_all(page, placeholder(module), inline_script(asset(module)));

  // The snapshots, the bulk of the page, go in last so that the page is not
  // copied once per script with them inside. Nothing changes by it: no
  // script holds the data placeholder, and the escaped JSON can hold no
  // "</", so no script placeholder either.
  std::string data = "<script>window.SCHEMA_VERSION = \"";
  data += kViewerSchemaVersion;
  data += "\";</script>\n";
  append_script_tag(data, "cs-baseline", baseline);
  data += '\n';
  append_script_tag(data, "cs-current", current);
  replace_all(page, placeholder("data.js"), data);
  return page;
}

}  // namespace viewer
