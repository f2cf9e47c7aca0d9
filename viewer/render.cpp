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

using Put = std::function<void(std::string_view)>;

// Hands JSON text on with "<!--" written "<\u0021--" and "</" written
// "<\/". The two start with "<" and differ in the next character, and
// neither replacement holds either of them, so one pass gives what two
// replacements in turn would. The text may come in pieces: a piece that
// ends in the first characters of either is held back for the next one.
class EscapingPut {
 public:
  explicit EscapingPut(const Put& put) : put_(put) {}

  void operator()(std::string_view piece) {
    std::string_view json = piece;
    if (!held_.empty()) {
      held_.append(piece);
      json = held_;
    }
    std::string_view rest = json;
    if (const size_t last = json.rfind('<'); last != std::string_view::npos && json.size() - last < 4 &&
                                             std::string_view("<!--").starts_with(json.substr(last))) {
      rest = json.substr(last);
      json = json.substr(0, last);
    } else {
      rest = {};
    }
    out_.clear();
    size_t at = 0;
    for (size_t hit = json.find('<'); hit != std::string_view::npos; hit = json.find('<', hit + 1)) {
      const std::string_view tail = json.substr(hit);
      if (tail.starts_with("<!--")) {
        out_.append(json, at, hit - at).append("<\\u0021--");
        at = hit + 4;
      } else if (tail.starts_with("</")) {
        out_.append(json, at, hit - at).append("<\\/");
        at = hit + 2;
      }
    }
    if (at == 0) {
      put_(json);
    } else {
      out_.append(json, at);
      put_(out_);
    }
    std::string kept(rest);
    held_ = std::move(kept);
  }

  // Hands on what was held back: the text ended before it could become
  // either sequence.
  void finish() {
    if (!held_.empty()) put_(held_);
    held_.clear();
  }

 private:
  const Put& put_;
  std::string held_;
  std::string out_;
};

void put_script_tag(const Put& put, std::string_view id, const graph::Snapshot* snapshot) {
  put("<script type=\"application/json\" id=\"");
  put(id);
  put("\">");
  if (snapshot) {
    EscapingPut escaped(put);
    graph::write_snapshot(*snapshot, jsonio::Style::Compact, [&](std::string_view piece) { escaped(piece); });
    escaped.finish();
  } else {
    put("null");
  }
  put("</script>");
}

}  // namespace

std::string snapshot_script_tag(std::string_view id, const graph::Snapshot* snapshot) {
  std::string tag;
  put_script_tag([&](std::string_view piece) { tag += piece; }, id, snapshot);
  return tag;
}

void render(const graph::Snapshot* baseline, const graph::Snapshot* current, const Put& put) {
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

  // The snapshots, the bulk of the page, go in last, handed on as they are
  // written. Nothing changes by it: no script holds the data placeholder,
  // and the escaped JSON can hold no "</", so no script placeholder either.
  const std::string data = placeholder("data.js");
  size_t at = 0;
  for (size_t hit = page.find(data); hit != std::string::npos; hit = page.find(data, at)) {
    put(std::string_view(page).substr(at, hit - at));
    put("<script>window.SCHEMA_VERSION = \"");
    put(kViewerSchemaVersion);
    put("\";</script>\n");
    put_script_tag(put, "cs-baseline", baseline);
    put("\n");
    put_script_tag(put, "cs-current", current);
    at = hit + data.size();
  }
  put(std::string_view(page).substr(at));
}

std::string render(const graph::Snapshot* baseline, const graph::Snapshot* current) {
  std::string page;
  render(baseline, current, [&](std::string_view piece) { page += piece; });
  return page;
}

}  // namespace viewer
