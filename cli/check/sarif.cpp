/*
 * Turns violations into a SARIF log. emit_log writes the frame by hand, emitting each
 * result_object value as soon as it is made, then one rule_object per first-seen rule id. Paths
 * become URI references through uri_from_path, and a result gets a physical location only when its
 * file's bytes and the checkout prefix are known. Texts a person reads go through the display
 * escape, while ids and fingerprints stay exact.
 */
#include "cli/check/sarif.hpp"

#include <cmath>
#include <set>

#include "cli/check/checkout_prefix.hpp"
#include "cli/check/file_bytes.hpp"
#include "cli/check/focus.hpp"
#include "cli/check/links.hpp"
#include "cli/version.hpp"
#include "platform/json/writer.hpp"
#include "platform/text/escape.hpp"
#include "platform/text/percent.hpp"

namespace cli::check::sarif {
namespace {

// The bytes a URI path segment allows unescaped: letters, digits, unreserved marks, sub-delims,
// ":" and "@"; every other byte is percent-encoded.
bool segment_byte(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    // unreserved
    case '-': case '.': case '_': case '~':
    // sub-delims
    case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',': case ';': case '=':
    case ':': case '@':
      return true;
    default:
      return false;
  }
}

// A text a person reads where the log is shown (a code-scanning page):
// JSON would carry a hidden character through as a "\u" escape that the
// page decodes, so it goes in with the display escape, as every other
// findings format writes it. Identifiers that tools match (rule ids, the
// artifact's uri, fingerprints) stay exact.
jsonio::Value text_object(std::string_view text, const text::EscapeOptions& options = {}) {
  jsonio::Value object = jsonio::Value::object();
  object["text"] = text::escape_controls(text, options);
  return object;
}

jsonio::Value weight_value(double weight) {
  // JSON has no NaN or infinity, so a non-finite weight is written as null.
  if (!std::isfinite(weight)) return nullptr;
  return weight;
}

}  // namespace

std::string uri_from_path(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  bool first_segment = true;
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    // Every "/" ends the first segment, so in "a:b/c:d" only the first ":" is percent-encoded.
    if (c == '/') {
      first_segment = false;
      out.push_back('/');
    } else if (segment_byte(c) && !(c == ':' && first_segment)) {
      out.push_back(ch);
    } else {
      text::append_percent_escape(out, c);
    }
  }
  return out;
}

jsonio::Value result_object(const graph::Violation& v, const std::filesystem::path& tree, std::string_view prefix) {
  jsonio::Value result = jsonio::Value::object();
  result["level"] = "error";
  const auto relative = relative_location(v.location);
  // All three must hold: a location relative to the tree, a known prefix and a file whose bytes
  // are known; otherwise the result has no locations and only its message names the file.
  if (relative && prefix_known(prefix) && file_bytes_known(*relative, tree)) {
    jsonio::Value physical = jsonio::Value::object();
    physical["artifactLocation"]["uri"] = uri_from_path(from_checkout_top(prefix, file_bytes(tree, *relative)));
    physical["region"]["startLine"] = static_cast<std::uint64_t>(v.line.value_or(1));
    jsonio::Value location = jsonio::Value::object();
    location["physicalLocation"] = std::move(physical);
    result["locations"] = jsonio::Value::array({std::move(location)});
  }
  result["message"] = text_object(v.location.empty() ? v.message : v.location + ": " + v.message);
  // The fingerprint joins language, rule and the location named from the checkout top, so it does
  // not change with where the analysed folder sits in the work tree.
  result["partialFingerprints"]["vorlixRuleLocation/v1"] =
      v.language + ":" + v.rule + ":" + location_from_top(v.location, prefix);
  jsonio::Value properties = jsonio::Value::object();
  properties["graph"] = v.graph;
  properties["group"] = v.group;
  properties["weight"] = weight_value(v.weight);
  result["properties"] = std::move(properties);
  result["ruleId"] = v.rule;
  return result;
}

std::string help_uri(std::string_view group) {
  const std::string prefix = group_reference_url("");
  // Only the group part is encoded: the reference URL with an empty group is kept as it is, and
  // the lower-cased group after it goes through uri_from_path, so a group "A B" ends in
  // "#group-a%20b".
  return prefix + uri_from_path(std::string_view(group_reference_url(group)).substr(prefix.size()));
}

jsonio::Value rule_object(const graph::Violation& v, const RuleSpecs& specs) {
  const std::optional<RuleDoc> doc = rule_doc(v.rule, v.language, specs);
  std::string why;
  if (doc && doc->why) why = *doc->why;
  else if (v.why) why = *v.why;
  jsonio::Value rule = jsonio::Value::object();
  rule["fullDescription"] = text_object(why, text::kMultiLine);
  rule["helpUri"] = help_uri(v.group);
  rule["id"] = v.rule;
  rule["properties"]["group"] = v.group;
  // Without a spec title, the short description is the rule id itself.
  rule["shortDescription"] = text_object(doc && doc->title ? *doc->title : v.rule);
  return rule;
}

namespace {

// The log through `out`: results are written as they are made, and the
// rules, which come after them, are made from the first violation of each
// rule id.
void emit_log(jsonio::Emitter& out, std::span<const graph::Violation> violations, const RuleSpecs& specs,
              const std::filesystem::path& tree, std::string_view prefix) {
  out.begin_object();
  out.key("$schema");
  out.string(kSchemaUri);
  out.key("runs");
  out.begin_array();
  out.begin_object();
  out.key("results");
  out.begin_array();
  for (const graph::Violation& v : violations) jsonio::emit(result_object(v, tree, prefix), out);
  out.end_array();
  out.key("tool");
  out.begin_object();
  out.key("driver");
  out.begin_object();
  out.key("informationUri");
  out.string(information_uri());
  out.key("name");
  out.string(program_name());
  out.key("rules");
  out.begin_array();
  // The views point into `violations`, which outlives the loop; only the first violation of each
  // id is made into its rule.
  std::set<std::string_view> seen;
  for (const graph::Violation& v : violations) {
    if (seen.insert(v.rule).second) jsonio::emit(rule_object(v, specs), out);
  }
  out.end_array();
  out.key("version");
  out.string(program_version());
  out.end_object();
  out.end_object();
  out.end_object();
  out.end_array();
  out.key("version");
  out.string("2.1.0");
  out.end_object();
}

}  // namespace

void write_log(std::span<const graph::Violation> violations, const RuleSpecs& specs, const std::filesystem::path& tree,
               std::string_view prefix, const TextSink& put) {
  write_json_pieces(put, [&](jsonio::Emitter& out) { emit_log(out, violations, specs, tree, prefix); });
}

}  // namespace cli::check::sarif
