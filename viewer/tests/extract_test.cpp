/*
 * Checks extract_embedded_snapshot against hand-built pages. sample builds a fixed snapshot,
 * embedded turns it into the text a page carries, and page puts a current and a baseline body into
 * the two JSON script elements, among other markup and a plain script. Outcomes checks which pages
 * yield a snapshot and that a found one equals the original. Failures checks that a body that does
 * not decode fails with the element's context first in the error chain.
 */
#include "viewer/extract.hpp"

#include <gtest/gtest.h>

#include <string>

#include "graph/snapshot_json.hpp"

namespace viewer {
namespace {

graph::Snapshot sample(std::string command) {
  return graph::Snapshot::create(std::move(command), "/w", "/w/p", {"python"}, std::nullopt, {{"vorlix", "5.0.4"}},
                                 {{"target", "/w/p"}}, graph::GitInfo{"main", "abc", 0, std::nullopt}, {}, {});
}

// The JSON as a page carries it: every "</" written "<\/".
std::string embedded(const graph::Snapshot& s) {
  std::string json = graph::write_snapshot(s, jsonio::Style::Compact);
  std::string out;
  for (size_t i = 0; i < json.size(); ++i) {
    // Near the end, compare only sees what is left, so a final "<" never matches; ++i skips the
    // "/" already written. For example "a</b" becomes "a<\/b".
    if (json.compare(i, 2, "</") == 0) {
      out += "<\\/";
      ++i;
    } else {
      out += json[i];
    }
  }
  return out;
}

std::string page(const std::string& current, const std::string& baseline) {
  return "<html><head><style>p{}</style>"
         "<script type=\"application/json\" id=\"cs-baseline\">" + baseline + "</script>\n"
         "<script type=\"application/json\" id=\"cs-current\">" + current + "</script>"
         "</head><body><script>start()</script></body></html>";
}

TEST(ExtractEmbeddedSnapshot, Outcomes) {
  // The command holds "</script>", which must be escaped, as the assertion checks. It also holds
  // "<!--", which embedded leaves as written.
  const graph::Snapshot current = sample("vorlix report </script> <!-- x");
  const std::string body = embedded(current);
  ASSERT_EQ(body.find("</script>"), std::string::npos);

  const struct {
    const char* what;
    std::string html;
    const char* id;
    bool found;
  } cases[] = {
      {"current", page(body, "null"), "cs-current", true},
      {"baseline holds null", page(body, "null"), "cs-baseline", false},
      {"null with white space", page(body, " null \n"), "cs-baseline", false},
      {"only white space", page(body, " \n\t\xC2\xA0\xE3\x80\x80"), "cs-baseline", false},
      {"white space around the JSON", page("\n  " + body + "\n\xE2\x80\x83", "null"), "cs-current", true},
      {"no such element", page(body, "null"), "cs-other", false},
      {"marker not closed", "<script id=\"cs-current\">" + body, "cs-current", false},
      {"attribute after the id", "<script id=\"cs-current\" class=\"x\">" + body + "</script>", "cs-current", false},
  };
  for (const auto& c : cases) {
    auto r = extract_embedded_snapshot(c.html, c.id);
    // Every case must succeed: a missing or empty element gives no snapshot, not an error.
    ASSERT_TRUE(r.ok()) << c.what << ": " << r.error().message();
    ASSERT_EQ(r->has_value(), c.found) << c.what;
    // The escaped "</script>" in a text reads back unescaped.
    if (c.found) {
      EXPECT_EQ(**r, current) << c.what;
    }
  }
}

TEST(ExtractEmbeddedSnapshot, Failures) {
  const std::string body = embedded(sample("vorlix report"));
  // Each body fails to decode: it is cut in half, it is followed by text other than white space,
  // or it is valid JSON that is not a snapshot. The context comes first in the chain, and at least
  // one message from the reader sits beneath it.
  const struct {
    const char* what;
    std::string html;
  } cases[] = {
      {"truncated", page(body.substr(0, body.size() / 2), "null")},
      {"trailing text", page(body + " x", "null")},
      {"not a snapshot", page("{\"schema_version\": 5}", "null")},
  };
  for (const auto& c : cases) {
    auto r = extract_embedded_snapshot(c.html, "cs-current");
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error().chain().front(), "parsing embedded snapshot `cs-current`") << c.what;
    EXPECT_GE(r.error().chain().size(), 2u) << c.what;
  }
}

}  // namespace
}  // namespace viewer
