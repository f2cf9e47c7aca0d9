/*
 * Joins texts for messages. list_of walks the named texts, puts a separator before each one after
 * the first, and adds " and N more" when `total` is larger than the named count. listed and
 * listed_escaped differ only in how each text is added: as it is, or through append_escaped.
 * counted puts a number before its singular or plural word.
 */
#include "platform/text/lists.hpp"

#include "platform/text/escape.hpp"

namespace text {
namespace {

template <class Append>
std::string list_of(std::span<const std::string> named, std::size_t total, std::string_view last, Append append) {
  // A total at or below the named count names every text, so no " more" tail follows.
  const bool all = total <= named.size();
  std::string out;
  for (std::size_t i = 0; i < named.size(); ++i) {
    // Only a full list uses `last`, and only before its final text: {a,b,c} with " or " gives "a,
    // b or c". A cut list joins every text with ", ".
    if (i > 0) out += all && i + 1 == named.size() ? last : ", ";
    append(out, named[i]);
  }
  // This runs only when total > named.size(), so the subtraction cannot wrap. For example, 3 named
  // of 5 gives " and 2 more".
  if (!all) out.append(" and ").append(std::to_string(total - named.size())).append(" more");
  return out;
}

}  // namespace

std::string listed(std::span<const std::string> named, std::size_t total, std::string_view last) {
  return list_of(named, total, last, [](std::string& out, std::string_view one) { out += one; });
}

std::string listed_escaped(std::span<const std::string> named, std::size_t total, std::string_view last) {
  return list_of(named, total, last, [](std::string& out, std::string_view one) { append_escaped(out, one); });
}

std::string counted(std::size_t n, std::string_view one, std::string_view many) {
  std::string out = std::to_string(n);
  out += ' ';
  out += n == 1 ? one : many;
  return out;
}

}  // namespace text
