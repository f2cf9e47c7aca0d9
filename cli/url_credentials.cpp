#include "cli/url_credentials.hpp"

namespace cli {
namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_scheme_char(char c) { return is_alpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }

// Whether `c` ends the authority of a URL that stands among other text: a
// path, query or fragment starts, or a character that no URL holds (white
// space, controls, quotes, brackets of text). Bytes past ASCII do not end
// it: an internationalised user name is still a user name.
bool ends_authority(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u <= 0x20 || u == 0x7f) return true;
  switch (c) {
    case '/': case '?': case '#': case '"': case '<': case '>': case '\\':
    case '^': case '`': case '{': case '|': case '}':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string strip_url_credentials(std::string_view url) {
  const size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos || scheme_end == 0) return std::string(url);
  for (char c : url.substr(0, scheme_end)) {
    if (!is_scheme_char(c)) return std::string(url);
  }
  const size_t authority = scheme_end + 3;
  const size_t authority_end = url.find_first_of("/?#", authority);
  const std::string_view host_part = url.substr(authority, authority_end - authority);
  const size_t at = host_part.rfind('@');
  if (at == std::string_view::npos) return std::string(url);
  std::string out(url.substr(0, authority));
  out += url.substr(authority + at + 1);
  return out;
}

std::string strip_argument_credentials(std::string_view arg) {
  std::string out;
  size_t copied = 0;  // arg[0, copied) is in `out`
  size_t from = 0;
  for (size_t sep = arg.find("://"); sep != std::string_view::npos; sep = arg.find("://", from)) {
    // The scheme: the scheme characters just before "://", from a letter on.
    size_t scheme = sep;
    while (scheme > 0 && is_scheme_char(arg[scheme - 1])) --scheme;
    while (scheme < sep && !is_alpha(arg[scheme])) ++scheme;
    const size_t authority = sep + 3;
    size_t end = authority;
    while (end < arg.size() && !ends_authority(arg[end])) ++end;
    from = authority;
    if (scheme == sep) continue;
    const size_t at = arg.substr(authority, end - authority).rfind('@');
    if (at == std::string_view::npos) continue;
    out.append(arg.substr(copied, authority - copied));
    copied = authority + at + 1;
  }
  if (copied == 0) return std::string(arg);
  out.append(arg.substr(copied));
  return out;
}

}  // namespace cli
