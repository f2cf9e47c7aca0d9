#include "cli/url_credentials.hpp"

#include <algorithm>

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
  bool is_url = scheme_end != std::string_view::npos && scheme_end > 0;
  for (size_t i = 0; is_url && i < scheme_end; ++i) is_url = is_scheme_char(url[i]);
  if (is_url) {
    const size_t authority = scheme_end + 3;
    const size_t path = std::min(url.find('/', authority), url.size());
    const size_t at = url.substr(authority, path - authority).rfind('@');
    std::string out(url.substr(0, authority));
    const std::string_view rest = url.substr(at == std::string_view::npos ? authority : authority + at + 1);
    out += rest.substr(0, rest.find_first_of("?#"));
    return out;
  }
  // git's scp-like form: a ":" before any "/".
  const size_t colon = url.find(':');
  if (colon == std::string_view::npos || url.substr(0, colon).find('/') != std::string_view::npos) {
    return std::string(url);
  }
  const size_t query = url.find_first_of("?#", colon + 1);
  return std::string(url.substr(0, query));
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

std::vector<std::string> arguments_without_credentials(std::span<const std::string> args) {
  static constexpr std::string_view kOrigin = "--git.origin";
  std::vector<std::string> out;
  out.reserve(args.size());
  bool origin_next = false;
  for (const std::string& arg : args) {
    if (origin_next) {
      out.push_back(strip_url_credentials(arg));
    } else if (arg.starts_with(kOrigin) && arg.size() > kOrigin.size() && arg[kOrigin.size()] == '=') {
      out.push_back(std::string(kOrigin) + "=" + strip_url_credentials(std::string_view(arg).substr(kOrigin.size() + 1)));
    } else {
      out.push_back(strip_argument_credentials(arg));
    }
    origin_next = !origin_next && arg == kOrigin;
  }
  return out;
}

}  // namespace cli
