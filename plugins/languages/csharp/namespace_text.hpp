// A quick look at a C# file's text, before any parse, for the namespaces it
// may declare: it tells the files that cannot declare a given name from
// those that may, and reads the name of a file that plainly declares one
// namespace alone.
#pragma once

#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "plugins/languages/csharp/namespace_scan.hpp"

namespace plugins::csharp::structure {

// Segments of namespace names, viewing the texts they were taken from.
using SegmentSet = std::unordered_set<std::string_view>;

// The segments of the `using` directives' targets that the last segment of
// a namespace declaration that answers one may be: of `using N;` the last
// one (`last`: a namespace answers it only by its whole name, looked up
// from an enclosing namespace or from the top); of an alias or a `using
// static` every one (`any`: the longest declared leading part of the name
// answers it, and a type declared in that part may decide which).
struct WantedSegments {
  SegmentSet last;
  SegmentSet any;

  void add(const CSharpUsing& one);
  bool empty() const { return last.empty() && any.empty(); }
};

// The names written after each word `namespace` of `source`, in order, when
// every one is written plainly: identifiers (ASCII letters, digits and
// underscores, or characters beyond ASCII) joined by dots, then `{` or `;`,
// with white space around. Nothing when one is written another way (a
// comment or a line break inside it, a verbatim `@name`, an escape) or when
// the word stands where no name follows (in a comment, in a string): the
// file may then declare anything.
std::optional<std::vector<std::string_view>> plain_declarations(std::string_view source);

// The last dot-separated segment of a name.
std::string_view last_segment(std::string_view name);

}  // namespace plugins::csharp::structure
