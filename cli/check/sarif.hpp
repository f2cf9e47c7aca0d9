// The violations as a SARIF 2.1.0 log: one run of one tool, one result per
// violation, one rule per distinct rule id (in order of first occurrence).
// Its keys come out in byte order (each result and rule is a generic JSON
// value, the frame around them written in that order), in the pretty form.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "cli/check/pieces.hpp"
#include "cli/check/rule_docs.hpp"
#include "graph/violation.hpp"
#include "platform/json/value.hpp"

namespace cli::check::sarif {

// The published schema of the format.
inline constexpr std::string_view kSchemaUri =
    "https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/sarif-schema-2.1.0.json";

// The log handed to `put` piece by piece as its results are written, each
// result's value made and dropped in turn. `tree`, the analysed folder
// (none for a snapshot read back), names each result's file by its bytes
// (file_bytes.hpp); `prefix`, the folder's path below the top of its git
// work tree (checkout_prefix.hpp), names it from that top, in its `uri` and
// its fingerprint. A result whose file is not known to the byte (a name or
// a prefix holding U+FFFD that nothing can tell from a repaired byte:
// file_bytes.hpp) has no location; its message names the file as the run
// does.
void write_log(std::span<const graph::Violation> violations, const RuleSpecs& specs, const std::filesystem::path& tree,
               std::string_view prefix, const TextSink& put);

jsonio::Value result_object(const graph::Violation& v, const std::filesystem::path& tree = {},
                            std::string_view prefix = {});
jsonio::Value rule_object(const graph::Violation& v, const RuleSpecs& specs);

// A relative file path as a URI reference: every byte that a path segment
// does not allow is percent-encoded (blanks, "%", "#", "?", non-ASCII
// bytes, …), "/" separates segments, and a ":" in the first segment is
// encoded too so that it cannot read as a scheme. Ordinary paths come back
// unchanged.
std::string uri_from_path(std::string_view path);

// A rule's "helpUri": the section of its group in the rule reference, the
// group's text encoded as uri_from_path encodes a path, so that a group
// holding a blank or a line break still gives a URI.
std::string help_uri(std::string_view group);

}  // namespace cli::check::sarif
