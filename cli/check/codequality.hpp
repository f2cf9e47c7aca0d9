// The violations as a GitLab Code Quality report: a JSON array of issues,
// one per violation in the order given, keys in byte order, pretty form.
//
// GitLab folds issues of equal fingerprint into one, so a fingerprint that
// an earlier issue of the report already has gets a suffix: ":" and 16 hex
// digits of a hash of the message, and a counter (":2", ":3", …) should the
// messages also be the same. The first issue keeps the plain fingerprint.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "cli/check/pieces.hpp"
#include "graph/violation.hpp"
#include "platform/json/value.hpp"

namespace cli::check::codequality {

// The report handed to `put` piece by piece as its issues are written,
// each issue's value made and dropped in turn. `prefix`, the analysed
// folder's path below the top of its git work tree (checkout_prefix.hpp),
// names each file from that top, in its `path` and its fingerprint. A
// `path` is text, so a file whose path from the top is no UTF-8 (in the
// prefix, or in its name in `tree`, the analysed folder), or holds U+FFFD
// that nothing can tell from a repaired byte (a snapshot read back), gets
// an empty one, as a finding of no file does; its description names it as
// the run does.
void write_report(std::span<const graph::Violation> violations, std::string_view prefix,
                  const std::filesystem::path& tree, const TextSink& put);

// One issue with the given fingerprint.
jsonio::Value issue_object(const graph::Violation& v, std::string fingerprint, std::string_view prefix = {},
                           const std::filesystem::path& tree = {});

// "{language}:{rule}:{location}", the location named from the top of the
// work tree (location_from_top).
std::string fingerprint_of(const graph::Violation& v, std::string_view prefix = {});

}  // namespace cli::check::codequality
