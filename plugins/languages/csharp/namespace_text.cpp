/*
 * Two quick text checks that need no parse: WantedSegments gathers from each using directive the
 * segments a matching namespace declaration could end in, and plain_declarations finds each whole
 * word namespace in the raw bytes and reads the dotted name after it. The views both keep point
 * into the strings passed in, which must outlive them.
 */
#include "plugins/languages/csharp/namespace_text.hpp"

namespace plugins::csharp::structure {
namespace {

constexpr std::string_view kKeyword = "namespace";

// A byte of an identifier written plainly: an ASCII letter, digit or
// underscore, or any byte of a character beyond ASCII.
bool identifier_byte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 0x80 || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_';
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

}  // namespace

std::string_view last_segment(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

void WantedSegments::add(const CSharpUsing& one) {
  if (one.reach == CSharpReach::namespace_only) {
    last.insert(last_segment(one.target));
    return;
  }
  // Every segment goes in: an alias target "A.B.C" adds "A", "B" and "C".
  std::string_view name = one.target;
  while (true) {
    const std::size_t dot = name.find('.');
    any.insert(name.substr(0, dot));
    if (dot == std::string_view::npos) return;
    name.remove_prefix(dot + 1);
  }
}

std::optional<std::vector<std::string_view>> plain_declarations(std::string_view source) {
  std::vector<std::string_view> names;
  for (std::size_t at = source.find(kKeyword); at != std::string_view::npos; at = source.find(kKeyword, at + 1)) {
    const std::size_t end = at + kKeyword.size();
    // Skips words such as "namespaces" or "_namespace"; a neighbouring byte of 0x80 or above also
    // counts as part of the word.
    if ((at > 0 && identifier_byte(source[at - 1])) || (end < source.size() && identifier_byte(source[end]))) {
      continue;  // part of a longer word
    }
    std::size_t p = end;
    while (p < source.size() && blank(source[p])) ++p;
    const std::size_t start = p;
    while (true) {
      const std::size_t from = p;
      while (p < source.size() && identifier_byte(source[p])) ++p;
      // An empty segment, as in "namespace {" or "A..B", fails the whole file, not just this
      // match.
      if (p == from) return std::nullopt;  // no plain identifier here
      if (p < source.size() && source[p] == '.') {
        ++p;
        continue;
      }
      break;
    }
    const std::string_view name = source.substr(start, p - start);
    while (p < source.size() && blank(source[p])) ++p;
    // Only "{" or ";" may follow: "namespace A.B {" yields "A.B", while a comment after the name
    // gives nothing for the file.
    if (p == source.size() || (source[p] != '{' && source[p] != ';')) return std::nullopt;
    names.push_back(name);
  }
  return names;
}

}  // namespace plugins::csharp::structure
