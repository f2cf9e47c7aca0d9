// The namespaces one C# file declares and the `using` directives it holds.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tree_sitter/api.h>

#include "plugins/languages/shared/syntax.hpp"

namespace plugins::csharp::structure {

// What the name of a `using` directive may stand for.
enum class CSharpReach : std::uint8_t {
  // `using N;`: the namespace N alone.
  namespace_only,
  // An alias or `using static`: a namespace, or a type inside one (the type
  // a namespace's, or nested in another type).
  namespace_or_type,
  // The name of a type written with type arguments, up to the first segment
  // that has them (`Acme.Core.Box` of `Acme.Core.Box<int>`, `Acme.Box` of
  // `Acme.Box<int>.Inner`): its last segment is a type, never a namespace.
  type_part,
};

// One `using` directive.
struct CSharpUsing {
  // The namespace (or, for `using static` and aliases, the type) it names,
  // as written, without a leading "global::"; for a type with type
  // arguments, the part up to the first segment that has them, without
  // them.
  std::string target;
  // 1-based line of the directive.
  std::uint32_t line = 0;
  // The innermost namespace the directive stands in: 1 + its index in the
  // file's namespaces, or 0 outside every namespace.
  std::uint32_t scope = 0;
  // Written with "global::" or an extern alias ("Lib::"): looked up from the
  // top, never inside the enclosing namespaces.
  bool absolute = false;
  CSharpReach reach = CSharpReach::namespace_only;

  friend bool operator==(const CSharpUsing&, const CSharpUsing&) = default;
};

// One namespace a file declares. Its full name is its own name after those
// of the namespaces around it, joined with "." (`namespace Outer { namespace
// Inner {} }` declares "Outer" and "Outer.Inner"); it is kept as the name
// and a link to the namespace around it, so that deep nesting costs memory
// in proportion to the source, not to the square of the depth.
struct CSharpNamespace {
  // The name as written in the declaration ("Other.Deep").
  std::string name;
  // The namespace it stands in: 1 + its index in the file's namespaces, or 0
  // at the top.
  std::uint32_t outer = 0;

  friend bool operator==(const CSharpNamespace&, const CSharpNamespace&) = default;
};

// A type a namespace holds: one declared in a namespace, outside every
// other type.
struct CSharpType {
  std::string name;
  // The namespace: 1 + its index in the file's namespaces (never 0: a type
  // outside every namespace is not listed).
  std::uint32_t scope = 0;

  friend bool operator==(const CSharpType&, const CSharpType&) = default;
};

// The full name of the file's namespace `scope` (1 + its index); "" for 0.
std::string full_name(std::span<const CSharpNamespace> namespaces, std::uint32_t scope);

// What one file yields.
struct CSharpFileScan {
  std::string path;
  // The namespaces the file declares, in source order. A name declared twice
  // is listed twice.
  std::vector<CSharpNamespace> namespaces;
  std::vector<CSharpUsing> usings;
  std::vector<CSharpType> types;
  // Line-feed bytes plus one.
  std::int64_t loc = 1;
  // The namespace declarations the parse could not read (each a `namespace`
  // keyword it found outside every declaration), and the line of the first:
  // no `using` finds what they declare.
  std::uint32_t unread_namespaces = 0;
  std::uint32_t unread_line = 0;
};

// Appends the namespaces declared, the `using` directives and the types
// namespaces hold found below `node` (a node of a tree made with the C#
// grammar), in source order.
//  - A block namespace encloses its body; a file-scoped namespace
//    (`namespace A.B;`) encloses everything after it in the same block, the
//    rest of the file.
//  - A directive's target is its last qualified or simple name outside the
//    alias (`using Json = Newtonsoft.Json;` targets "Newtonsoft.Json"). An
//    alias or `using static` of a type with type arguments targets the
//    plain part of its name up to the first segment that has them, that
//    segment's name included (`using L = Acme.Core.Box<int>;` targets
//    "Acme.Core.Box", reach `type_part`); nothing when the first segment
//    has them. An alias of any other type (tuple, array, pointer,
//    predefined) gives nothing. The `global` modifier changes nothing.
//  - A type counts for the namespace around it when no other type encloses
//    it; one outside every namespace is not listed.
//  - A name whose text is not valid UTF-8 is left out; what a namespace so
//    left out encloses counts as enclosed by the namespace around it.
// The walk keeps its path in a cursor, not on the call stack, so a tree of
// any depth is read.
void scan(TSNode node, std::string_view source, std::vector<CSharpNamespace>& namespaces,
          std::vector<CSharpUsing>& usings, std::vector<CSharpType>& types);

// Reads and scans one file with `parser` (set to the C# grammar): nothing
// when the file cannot be read or the parse yields no tree. A tree with
// syntax errors is read as it stands; the bytes need not be UTF-8.
std::optional<CSharpFileScan> scan_file(const shared::Parser& parser, std::string path);

// As `scan_file`, over the file's bytes already read. When the parse yields
// no tree, `*over_budget`, when given, tells whether it ran out of its budget.
//
// Where the parse loses a namespace declaration and the file holds
// conditional directives, the text is read again as the compiler reads it
// with no symbol defined but the file's own (conditional_text.hpp), and
// that reading is kept when it loses fewer: the branches of a group that
// split a declaration between them are read one at a time. The `using`
// directives of the branches left out that stand before the first
// namespace are kept too, as the first reading has them.
std::optional<CSharpFileScan> scan_text(const shared::Parser& parser, std::string path, std::string_view bytes,
                                        bool* over_budget = nullptr);

}  // namespace plugins::csharp::structure
