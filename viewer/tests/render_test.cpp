/*
 * Checks the report page from render and snapshot_script_tag. Every inlined asset is checked for
 * text that could break the page. Every placeholder must be replaced. The header version must come
 * from the right snapshot and be escaped. Hostile texts must stay inside the JSON and read back
 * through extract_embedded_snapshot. A snapshot large enough to be written in pieces must come out
 * escaped exactly as one pass over its whole JSON would give. render_sample, count and lower are
 * shared helpers.
 */
#include "viewer/render.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "graph/snapshot_json.hpp"
#include "plugin-api/texts.hpp"
#include "viewer/extract.hpp"

namespace viewer {
namespace {

graph::Snapshot render_sample(std::string command, std::map<std::string, std::string> versions) {
  return graph::Snapshot::create(std::move(command), "/w", "/w/p", {"python"}, std::nullopt, std::move(versions),
                                 {{"target", "/w/p"}}, graph::GitInfo{"main", "abc", 0, std::nullopt}, {}, {});
}

// Counts matches that do not overlap, resuming past each one: "aaaa" holds "aa" twice.
size_t count(const std::string& text, std::string_view what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// The cast to unsigned char keeps std::tolower defined for bytes above 127. Lowering lets one
// search also catch upper-case forms such as "</SCRIPT".
std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// No inlined asset may end its element early, open a comment or hold a
// placeholder that a later step would replace.
TEST(RenderPage, AssetsAreSafeToInline) {
  // Names the same sheets, libraries and modules that render.cpp inlines. An asset added there is
  // checked only once it is also listed here.
  const char* assets[] = {"base.css", "map.css", "modal.css", "tables.css", "export.css", "snap.css", "map-svg.css",
                          "graphviz.umd.js", "snarkdown.umd.js", "schema.js", "grouping.js", "diff.js", "layout.js",
                          "utils.js", "tooltip.js", "modal.js", "panzoom.js", "source-links.js", "node-popup.js",
                          "modal-content.js", "map-interactions.js", "map-render.js", "ui.js", "summary.js",
                          "export-popup.js", "node-table.js", "nav.js", "view-state.js", "snap-controls.js", "app.js"};
  for (const char* name : assets) {
    const std::string text = lower(api::embedded_text(std::string("viewer/assets/") + name));
    // Each text here would end the element early, open a comment, or be taken for a stylesheet or
    // script placeholder when render replaces text after inlining.
    EXPECT_EQ(text.find("</script"), std::string::npos) << name;
    EXPECT_EQ(text.find("<!--"), std::string::npos) << name;
    EXPECT_EQ(text.find("<script src=\"./"), std::string::npos) << name;
    EXPECT_EQ(text.find("<link rel=\"stylesheet\""), std::string::npos) << name;
    EXPECT_EQ(text.find("__vorlix_version__"), std::string::npos) << name;
    // Style sheets must not reach out to other files, so the page stays one self-contained file.
    if (std::string_view(name).ends_with(".css")) {
      EXPECT_EQ(text.find("@import"), std::string::npos) << name;
      EXPECT_EQ(text.find("@font-face"), std::string::npos) << name;
      EXPECT_EQ(text.find("url("), std::string::npos) << name;
    }
  }
  // Pins the library's exact byte size, so any change to the bundled copy fails here.
  EXPECT_EQ(api::embedded_text("viewer/assets/graphviz.umd.js").size(), 815660u);
}

TEST(RenderPage, EveryPlaceholderIsReplaced) {
  // With no snapshots, both data elements hold null and the header falls back to kProgramVersion.
  const std::string page = render(nullptr, nullptr);
  EXPECT_EQ(page.find("<script src="), std::string::npos);
  EXPECT_EQ(page.find("<link rel=\"stylesheet\""), std::string::npos);
  EXPECT_EQ(page.find("__VORLIX_VERSION__"), std::string::npos);
  EXPECT_NE(page.find("<span class=\"header-ver\">v5.0.4</span>"), std::string::npos);
  // All seven sheets share one style element, in kStyles order, as base.css followed directly by
  // map.css shows. Plain "<script>" counts 2 libraries, 1 schema line and 21 modules, which is 24.
  // The JSON elements carry attributes, so they do not match.
  EXPECT_EQ(count(page, "<style>"), 1u);
  EXPECT_NE(page.find("<style>" + std::string(api::embedded_text("viewer/assets/base.css")) +
                      std::string(api::embedded_text("viewer/assets/map.css"))),
            std::string::npos);
  // The data placeholder expands to the schema line, the baseline element, a newline and the
  // current element. The last newline comes from the template.
  EXPECT_NE(page.find("<script>window.SCHEMA_VERSION = \"5.0\";</script>\n"
                      "<script type=\"application/json\" id=\"cs-baseline\">null</script>\n"
                      "<script type=\"application/json\" id=\"cs-current\">null</script>\n"),
            std::string::npos);
  // One element per library and module, each from its own placeholder line.
  EXPECT_EQ(count(page, "<script>"), 2u + 1u + 21u);
  // The template's tail after the data placeholder is handed on whole.
  EXPECT_TRUE(page.ends_with("</body>\n</html>\n"));
}

// The version is looked up only in the chosen snapshot, which is current when present. So a
// current snapshot without a "vorlix" entry shows the default even if the baseline names a
// version.
TEST(RenderPage, VersionComesFromTheCurrentSnapshot) {
  const graph::Snapshot with = render_sample("a", {{"vorlix", "9.1.2"}});
  const graph::Snapshot without = render_sample("a", {{"python", "3"}});
  const struct {
    const graph::Snapshot* baseline;
    const graph::Snapshot* current;
    const char* shown;
  } cases[] = {
      {nullptr, &with, "v9.1.2"},
      {&with, nullptr, "v9.1.2"},
      {&with, &without, "v5.0.4"},
      {nullptr, nullptr, "v5.0.4"},
  };
  // A version is text: markup in it is escaped, and it cannot form a placeholder.
  const graph::Snapshot hostile =
      render_sample("a", {{"vorlix", "<img src=x onerror=alert(1)>\"'&<script src=\"./app.js\"></script>"}});
  // escape_markup turns each of & < > " ' into an entity, so the embedded `<script
  // src="./app.js">` can no longer match app.js's placeholder and be replaced.
  const std::string page = render(nullptr, &hostile);
  EXPECT_NE(page.find("<span class=\"header-ver\">v&lt;img src=x onerror=alert(1)&gt;&quot;&#39;&amp;&lt;script "
                      "src=&quot;./app.js&quot;&gt;&lt;/script&gt;</span>"),
            std::string::npos);
  for (const auto& c : cases) {
    const std::string page = render(c.baseline, c.current);
    EXPECT_NE(page.find(std::string("<span class=\"header-ver\">") + c.shown + "</span>"), std::string::npos) << c.shown;
  }
}

// Texts that could end the element or open a comment are escaped inside the
// JSON, and the page reads back to the same snapshot.
TEST(RenderPage, HostileTextsStayInsideTheJson) {
  // EscapingPut rewrites every "</", whatever case follows, so "</SCRIPT" becomes "<\/SCRIPT";
  // "-->" is left alone, as only "<!--" is rewritten.
  const std::string hostile = "</script><script>alert(1)</script> <!--<script> --> </SCRIPT> \"'`\\";
  const graph::Snapshot current = render_sample(hostile, {{"vorlix", "5.0.4"}});
  const std::string page = render(&current, &current);
  // The slice runs from the baseline element to the newline after the current one. Its only
  // "</script>" are the two closing tags.
  const size_t data = page.find("id=\"cs-baseline\">");
  const size_t end = page.find("\n", page.find("id=\"cs-current\">"));
  const std::string json_part = page.substr(data, end - data);
  EXPECT_EQ(count(json_part, "</script>"), 2u) << json_part;
  EXPECT_EQ(json_part.find("<!--"), std::string::npos);
  EXPECT_NE(json_part.find("<\\u0021--"), std::string::npos);
  // Both elements decode to the original command, so the JSON escapes read back unchanged.
  for (const char* id : {"cs-current", "cs-baseline"}) {
    auto back = extract_embedded_snapshot(page, id);
    ASSERT_TRUE(back.ok()) << back.error().message();
    ASSERT_TRUE(back->has_value());
    EXPECT_EQ((*back)->command, hostile);
  }
  // Rendering the same snapshots again gives the same bytes.
  EXPECT_EQ(render(&current, &current), page);
}

TEST(RenderPage, ScriptTagWithoutSnapshotHoldsNull) {
  EXPECT_EQ(snapshot_script_tag("cs-baseline", nullptr), "<script type=\"application/json\" id=\"cs-baseline\">null</script>");
}

// A snapshot whose JSON runs past a mebibyte is written into the page
// in pieces; the page holds exactly its compact JSON with "</" and "<!--"
// escaped, however the pieces fall.
TEST(RenderPage, ALargeSnapshotIsEscapedAcrossItsPieces) {
  // 20000 nodes push the JSON past a mebibyte. Names cycle through "</script>", "<!--<" and "<",
  // and paths add 0 to 6 "<" before "/--!<!-". This scatters whole and partial sequences at many
  // offsets, including near where pieces may split.
  graph::LevelGraph level;
  for (int i = 0; i < 20000; ++i) {
    api::Node node;
    node.id = "{target}/m" + std::to_string(i) + ".py";
    node.kind = "file";
    node.name = i % 3 == 0 ? "</script>" : (i % 3 == 1 ? "<!--<" : "<");
    node.attributes["path"] = std::string(i % 7, '<') + "/--!<!-";
    node.attributes["sloc"] = std::int64_t{i};
    level.nodes.push_back(std::move(node));
  }
  graph::LanguageSnapshot language;
  language.graphs.emplace("files", std::move(level));
  const graph::Snapshot current =
      graph::Snapshot::create("vorlix report", "/w", "/w/p", {"python"}, std::nullopt, {}, {{"target", "/w/p"}},
                              std::nullopt, {}, {{"python", std::move(language)}});
  std::string json = graph::write_snapshot(current, jsonio::Style::Compact);
  ASSERT_GT(json.size(), std::size_t{1} << 20);
  std::string expected;
  // A reference pass that checks "<!--" before "</". The skips of 3 and 1, plus the loop's step,
  // pass over each sequence. For example "<<</" becomes "<<<\/", and "<!-" stays unchanged.
  for (size_t at = 0; at < json.size(); ++at) {
    if (json.compare(at, 4, "<!--") == 0) {
      expected += "<\\u0021--";
      at += 3;
    } else if (json.compare(at, 2, "</") == 0) {
      expected += "<\\/";
      at += 1;
    } else {
      expected += json[at];
    }
  }
  const std::string page = render(nullptr, &current);
  const std::string open = "<script type=\"application/json\" id=\"cs-current\">";
  const size_t start = page.find(open);
  ASSERT_NE(start, std::string::npos);
  // The 9 extra characters are "</script>", so the element must close right after the JSON: text
  // held back at a piece boundary is handed on once by finish, neither lost nor doubled.
  EXPECT_EQ(page.compare(start + open.size(), expected.size() + 9, expected + "</script>"), 0);
  EXPECT_EQ(snapshot_script_tag("cs-current", &current), open + expected + "</script>");
}

}  // namespace
}  // namespace viewer
