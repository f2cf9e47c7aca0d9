#include "cli/check/codequality.hpp"

#include <cstdint>
#include <set>

#include "cli/check/checkout_prefix.hpp"
#include "cli/check/file_bytes.hpp"
#include "cli/check/focus.hpp"
#include "platform/json/writer.hpp"
#include "platform/text/escape.hpp"
#include "platform/text/utf8.hpp"

namespace cli::check::codequality {
namespace {

// 64-bit FNV-1a: small, fixed, and the same on every platform.
std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

std::string hex16(std::uint64_t value) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, value >>= 4) out[static_cast<std::size_t>(i)] = kHex[value & 15];
  return out;
}

}  // namespace

std::string fingerprint_of(const graph::Violation& v, std::string_view prefix) {
  return v.language + ":" + v.rule + ":" + location_from_top(v.location, prefix);
}

jsonio::Value issue_object(const graph::Violation& v, std::string fingerprint, std::string_view prefix,
                           const std::filesystem::path& tree) {
  const auto relative = relative_location(v.location);
  jsonio::Value issue = jsonio::Value::object();
  issue["check_name"] = v.rule;
  // The description is what a merge-request widget shows a person: with
  // the display escape, as the other findings formats write it; the path
  // and the fingerprint stay exact for the tools that match them.
  issue["description"] = text::escape_controls(v.location.empty() ? v.message : v.location + ": " + v.message);
  issue["fingerprint"] = std::move(fingerprint);
  issue["location"]["lines"]["begin"] = static_cast<std::uint64_t>(v.line.value_or(1));
  // A path is text: one whose bytes are no UTF-8, or are not known, is
  // left empty, as a finding of no file has it; the description names it.
  const bool named = relative && text::is_valid_utf8(prefix) && prefix_known(prefix) && names_file_as_is(*relative, tree);
  issue["location"]["path"] = named ? from_checkout_top(prefix, *relative) : relative ? std::string() : v.location;
  issue["severity"] = "major";
  return issue;
}

namespace {

// The issues through `out`, each written as it is made.
void emit_report(jsonio::Emitter& out, std::span<const graph::Violation> violations, std::string_view prefix,
                 const std::filesystem::path& tree) {
  out.begin_array();
  std::set<std::string> used;
  for (const graph::Violation& v : violations) {
    std::string fingerprint = fingerprint_of(v, prefix);
    if (used.contains(fingerprint)) {
      const std::string hashed = fingerprint + ":" + hex16(fnv1a(v.message));
      fingerprint = hashed;
      for (unsigned n = 2; used.contains(fingerprint); ++n) fingerprint = hashed + ":" + std::to_string(n);
    }
    used.insert(fingerprint);
    jsonio::emit(issue_object(v, std::move(fingerprint), prefix, tree), out);
  }
  out.end_array();
}

}  // namespace

void write_report(std::span<const graph::Violation> violations, std::string_view prefix,
                  const std::filesystem::path& tree, const TextSink& put) {
  write_json_pieces(put, [&](jsonio::Emitter& out) { emit_report(out, violations, prefix, tree); });
}

}  // namespace cli::check::codequality
