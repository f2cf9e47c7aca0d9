#include "platform/toml/key_depth.hpp"

#include <string>
#include <vector>

#include "platform/toml/position.hpp"

namespace tomlio {

namespace {

bool opens_multiline(std::string_view text, std::size_t at) {
  return text.size() - at >= 3 && text[at + 1] == text[at] && text[at + 2] == text[at];
}

// The offset just past the string that starts with the quote at `at`; an
// unclosed one-line string ends before its line break.
std::size_t skip_string(std::string_view text, std::size_t at) {
  const char quote = text[at];
  const bool basic = quote == '"';
  const std::size_t n = text.size();
  std::size_t i = at;
  if (opens_multiline(text, at)) {
    for (i += 3; i < n; ++i) {
      if (basic && text[i] == '\\') {
        ++i;
      } else if (text[i] == quote && opens_multiline(text, i)) {
        i += 3;
        while (i < n && text[i] == quote) ++i;  // quotes just before the closing ones
        return i;
      }
    }
    return n;
  }
  for (++i; i < n && text[i] != '\n'; ++i) {
    if (text[i] == quote) return i + 1;
    if (basic && text[i] == '\\' && i + 1 < n && text[i + 1] != '\n') ++i;
  }
  return i;
}

// A table whose keys are being read: the depth of the table itself, and
// whether it is an array (whose elements the depth does not grow by).
struct Open {
  char bracket;       // '[' an array, '{' an inline table
  std::size_t depth;  // the depth of the key that holds it
};

}  // namespace

error::Result<void> check_keys(std::string_view text, std::size_t most_keys_and_values, const Origin* origin) {
  const std::size_t n = text.size();
  // The keys and values so far, and where the first past the bound starts.
  std::size_t keys_and_values = 0, too_many_at = 0;
  auto count = [&](std::size_t at) {
    if (keys_and_values++ == most_keys_and_values) too_many_at = at;
  };
  std::vector<Open> open;
  std::size_t table_depth = 0;  // the parts of the last table header
  // Reading a key: its depth before its own parts, the parts so far, where
  // it starts, and whether a part (and so a quoted one) may start here.
  bool key = true, header = false, line_start = true, part_start = true;
  std::size_t base = 0, parts = 0, key_at = 0;
  // Reading a value: the depth of its key, and whether a value (a string,
  // an array, an inline table) may start here.
  std::size_t value_depth = 0;
  bool value_start = false;

  auto start_key = [&](std::size_t depth) {
    key = true;
    header = false;
    base = depth;
    parts = 0;
    part_start = true;
  };
  auto start_value = [&](std::size_t depth) {
    key = false;
    value_depth = depth;
    value_start = true;
  };
  // One more part of the current key; false when it is too deep. A key
  // starts at its first part, a table header at its "[".
  auto add_part = [&](std::size_t at) {
    if (parts == 0 && !header) key_at = at;
    ++parts;
    count(at);
    return base + parts <= kMaxKeyDepth;
  };
  auto too_deep = [&] {
    return error_at(text, key_at, "key nested more than " + std::to_string(kMaxKeyDepth) + " levels deep", origin);
  };
  auto too_many = [&] {
    return error_at(text, too_many_at,
                    "more than " + std::to_string(most_keys_and_values) + " keys and values in the document", origin);
  };

  std::size_t i = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;  // a byte-order mark
  while (i < n) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '#') {
      while (i < n && text[i] != '\n') ++i;
      continue;
    }
    if (c == '\n') {
      if (open.empty()) {
        start_key(table_depth);
        line_start = true;
      }
      ++i;
      continue;
    }
    const bool first = line_start;
    line_start = false;
    if (keys_and_values > most_keys_and_values) return too_many();
    if (!open.empty() && open.back().bracket == '{' && (c == ',' || c == '}')) {
      if (c == ',') {
        start_key(open.back().depth);
      } else {
        open.pop_back();
        key = false;
        value_start = false;
      }
      ++i;
      continue;
    }
    if (key) {
      if (first && c == '[' && open.empty()) {
        header = true;
        base = 0;
        parts = 0;
        part_start = true;
        key_at = i;
        i += (i + 1 < n && text[i + 1] == '[') ? 2 : 1;
        continue;
      }
      if (c == '.') {
        if (parts == 0 && !add_part(i)) return too_deep();
        if (!add_part(i)) return too_deep();
        part_start = true;
        ++i;
        continue;
      }
      if (header && c == ']') {
        table_depth = parts;
        key = false;  // the rest of the line holds no key and no value
        value_start = false;
        ++i;
        continue;
      }
      if (!header && c == '=') {
        start_value(base + parts);
        ++i;
        continue;
      }
      if (part_start && parts == 0 && !add_part(i)) return too_deep();
      if (part_start && (c == '"' || c == '\'')) {
        i = skip_string(text, i);
      } else {
        ++i;
      }
      part_start = false;
      continue;
    }
    // A value.
    if (value_start && c != ']' && c != ',') count(i);
    if (value_start && (c == '"' || c == '\'')) {
      i = skip_string(text, i);
      value_start = false;
      continue;
    }
    if (value_start && c == '[') {
      open.push_back({'[', value_depth});
      ++i;
      continue;
    }
    if (value_start && c == '{') {
      open.push_back({'{', value_depth});
      start_key(value_depth);
      ++i;
      continue;
    }
    if (!open.empty() && open.back().bracket == '[' && (c == ',' || c == ']')) {
      if (c == ',') {
        start_value(open.back().depth);
      } else {
        open.pop_back();
        value_start = false;
      }
      ++i;
      continue;
    }
    value_start = false;
    ++i;
  }
  if (keys_and_values > most_keys_and_values) return too_many();
  return {};
}

}  // namespace tomlio
