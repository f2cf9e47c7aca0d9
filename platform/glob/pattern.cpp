#include "platform/glob/pattern.hpp"

#include "platform/text/utf8.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

namespace globs {
namespace {

using Op = Pattern::Op;
using OpKind = Pattern::OpKind;

// Characters that start no valid UTF-8 sequence stand for themselves above
// the code-point range, so they never equal a decoded character.
constexpr std::uint32_t kRawByte = 0x110000;
constexpr int kMaxNesting = 64;

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Reads the character at s[i] and advances i past it.
std::uint32_t next_char(std::string_view s, size_t& i, bool utf8) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (!utf8 || b0 < 0x80) {
    ++i;
    return b0;
  }
  const size_t left = s.size() - i;
  auto at = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  int len = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  }
  bool valid = len > 0 && left >= static_cast<size_t>(len) && at(1) >= lo && at(1) <= hi;
  for (int k = 2; valid && k < len; ++k) valid = is_continuation(at(k));
  if (!valid) {
    ++i;
    return kRawByte + b0;
  }
  std::uint32_t c = b0 & (0x7F >> len);
  for (int k = 1; k < len; ++k) c = (c << 6) | (at(k) & 0x3F);
  i += len;
  return c;
}

void append_char(std::string& out, std::uint32_t c, bool utf8) {
  if (!utf8 || c < 0x80) {
    out += static_cast<char>(c);
  } else if (c >= kRawByte) {
    out += static_cast<char>(c - kRawByte);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The ASCII ranges of a [:name:] class; false for an unknown name.
bool add_named_class(std::string_view name, Pattern::CharSet& set) {
  using R = Pattern::Range;
  static constexpr std::pair<std::string_view, std::array<R, 4>> kClasses[] = {
      {"alnum", {{{'0', '9'}, {'A', 'Z'}, {'a', 'z'}, {1, 0}}}},
      {"alpha", {{{'A', 'Z'}, {'a', 'z'}, {1, 0}, {1, 0}}}},
      {"blank", {{{' ', ' '}, {'\t', '\t'}, {1, 0}, {1, 0}}}},
      {"cntrl", {{{0, 31}, {127, 127}, {1, 0}, {1, 0}}}},
      {"digit", {{{'0', '9'}, {1, 0}, {1, 0}, {1, 0}}}},
      {"graph", {{{33, 126}, {1, 0}, {1, 0}, {1, 0}}}},
      {"lower", {{{'a', 'z'}, {1, 0}, {1, 0}, {1, 0}}}},
      {"print", {{{32, 126}, {1, 0}, {1, 0}, {1, 0}}}},
      {"punct", {{{33, 47}, {58, 64}, {91, 96}, {123, 126}}}},
      {"space", {{{'\t', '\r'}, {' ', ' '}, {1, 0}, {1, 0}}}},
      {"upper", {{{'A', 'Z'}, {1, 0}, {1, 0}, {1, 0}}}},
      {"xdigit", {{{'0', '9'}, {'A', 'F'}, {'a', 'f'}, {1, 0}}}},
  };
  for (const auto& [known, ranges] : kClasses) {
    if (known != name) continue;
    for (const R& r : ranges)
      if (r.lo <= r.hi) set.ranges.push_back(r);  // {1, 0} pads the table
    return true;
  }
  return false;
}

// Turns pattern text into the ops of the automaton. Every fork and jump
// points forward, which lets the matcher close a state set in one ascending
// sweep.
class Compiler {
 public:
  Compiler(std::string_view text, Flavor flavor)
      : t_(text), braces_(flavor == Flavor::glob), gitignore_(flavor == Flavor::gitignore),
        utf8_(flavor == Flavor::glob), first_wildcard_(text.find_first_of("*?[\\")) {}

  // Empty on success, else what is wrong with the pattern.
  std::string compile(std::vector<Op>& ops, std::vector<Pattern::CharSet>& sets) {
    ops_ = &ops;
    sets_ = &sets;
    if (!sequence(0)) return error_;
    return {};
  }

 private:
  bool fail(std::string message) {
    error_ = std::move(message);
    return false;
  }
  std::string at(size_t offset) const { return " at offset " + std::to_string(offset); }

  size_t emit(OpKind kind, std::uint32_t arg = 0) {
    ops_->push_back({kind, arg});
    return ops_->size() - 1;
  }
  std::uint32_t here() const { return static_cast<std::uint32_t>(ops_->size()); }

  bool ends_alternative(size_t pos, int depth) const {
    return braces_ && depth > 0 && pos < t_.size() && (t_[pos] == ',' || t_[pos] == '}');
  }

  bool sequence(int depth) {
    const size_t start = pos_;
    while (pos_ < t_.size()) {
      const char c = t_[pos_];
      if (ends_alternative(pos_, depth)) return true;
      switch (c) {
        case '\\':
          if (pos_ + 1 >= t_.size()) return fail("dangling escape '\\' at the end of the pattern");
          ++pos_;
          emit(OpKind::literal, next_char(t_, pos_, utf8_));
          break;
        case '*':
          stars(start, depth);
          break;
        case '?':
          ++pos_;
          emit(OpKind::any);
          break;
        case '[':
          if (!char_class()) return false;
          break;
        case '{':
          if (!braces_) {
            emit(OpKind::literal, next_char(t_, pos_, utf8_));
            break;
          }
          if (!alternatives(depth)) return false;
          break;
        default:
          emit(OpKind::literal, next_char(t_, pos_, utf8_));
      }
    }
    return true;
  }

  void stars(size_t sequence_start, int depth) {
    const size_t first = pos_;
    while (pos_ < t_.size() && t_[pos_] == '*') ++pos_;
    const bool run = pos_ - first >= 2;
    const bool slash_next = pos_ < t_.size() && t_[pos_] == '/';
    const bool component_start = first == sequence_start || t_[first - 1] == '/';
    // git compares the text before the first wildcard on its own and matches
    // the rest as a pattern of its own, so a run that starts right after that
    // text also counts as starting the pattern ("x**/a" matches "xy/z/a");
    // a run after an earlier wildcard is a single star ("?x**/a" does not).
    const bool leads = component_start || (gitignore_ && first == first_wildcard_);
    if (run && slash_next && leads) {
      // Zero or more directories: skip, or any text that ends with "/".
      const size_t fork = emit(OpKind::fork);
      emit(OpKind::star, 1);
      emit(OpKind::literal, '/');
      ++pos_;
      (*ops_)[fork].arg = here();
      return;
    }
    const bool at_end = pos_ == t_.size() || ends_alternative(pos_, depth);
    emit(OpKind::star, run && at_end && gitignore_ && leads ? 1 : 0);
  }

  bool alternatives(int depth) {
    if (depth >= kMaxNesting) return fail("alternatives nested too deeply" + at(pos_));
    const size_t open = pos_++;
    std::vector<size_t> jumps;
    while (true) {
      const size_t fork = emit(OpKind::fork);
      if (!sequence(depth + 1)) return false;
      if (pos_ >= t_.size()) return fail("unclosed '{'" + at(open));
      if (t_[pos_++] == ',') {
        jumps.push_back(emit(OpKind::jump));
        (*ops_)[fork].arg = here();
        continue;
      }
      (*ops_)[fork] = {OpKind::jump, static_cast<std::uint32_t>(fork + 1)};  // last: fall through
      break;
    }
    for (size_t j : jumps) (*ops_)[j].arg = here();
    return true;
  }

  bool class_char(std::uint32_t& c) {
    if (t_[pos_] == '\\') {
      if (++pos_ >= t_.size()) return fail("dangling escape '\\' at the end of the pattern");
    }
    c = next_char(t_, pos_, utf8_);
    return true;
  }

  bool char_class() {
    const size_t open = pos_++;
    Pattern::CharSet set;
    if (pos_ < t_.size() && (t_[pos_] == '!' || t_[pos_] == '^')) {
      set.negated = true;
      ++pos_;
    }
    for (bool first = true;; first = false) {
      if (pos_ >= t_.size()) return fail("unclosed character class '['" + at(open));
      if (t_[pos_] == ']' && !first) {
        ++pos_;
        break;
      }
      if (t_.compare(pos_, 2, "[:") == 0) {
        const size_t close = t_.find(":]", pos_ + 2);
        if (close != std::string_view::npos) {
          const std::string_view name = t_.substr(pos_ + 2, close - pos_ - 2);
          if (!add_named_class(name, set))
            return fail("unknown character class '[:" + text::cut(name, 40) + ":]'" + at(pos_));
          pos_ = close + 2;
          continue;
        }
      }
      const size_t item = pos_;
      std::uint32_t lo = 0;
      if (!class_char(lo)) return false;
      if (pos_ + 1 < t_.size() && t_[pos_] == '-' && t_[pos_ + 1] != ']') {
        ++pos_;
        std::uint32_t hi = 0;
        if (!class_char(hi)) return false;
        if (hi < lo) {
          // git keeps the first end and drops the empty range; a glob says no.
          if (!gitignore_)
            return fail("invalid character range '" + std::string(t_.substr(item, pos_ - item)) + "'" + at(item));
          hi = lo;
        }
        set.ranges.push_back({lo, hi});
      } else {
        set.ranges.push_back({lo, lo});
      }
    }
    sets_->push_back(std::move(set));
    emit(OpKind::set, static_cast<std::uint32_t>(sets_->size() - 1));
    return true;
  }

  std::string_view t_;
  size_t pos_ = 0;
  bool braces_, gitignore_, utf8_;
  size_t first_wildcard_;  // where the text before the first wildcard ends
  std::vector<Op>* ops_ = nullptr;
  std::vector<Pattern::CharSet>* sets_ = nullptr;
  std::string error_;
};

}  // namespace

error::Result<Pattern> Pattern::compile(std::string_view text, Flavor flavor) {
  Pattern p;
  p.text_ = std::string(text);
  p.utf8_ = flavor == Flavor::glob;
  p.slash_stops_ = flavor == Flavor::gitignore;
  std::string problem = Compiler(text, flavor).compile(p.ops_, p.sets_);
  if (!problem.empty()) return error::Error(std::move(problem));
  p.choose_shape();
  if (p.shape_ == Shape::general) {
    p.find_required_text();
    p.close_states();
  }
  return p;
}

// Finds the runs of literal ops that every match passes through: a run is
// required when no fork or jump leaps from before its start to beyond it.
void Pattern::find_required_text() {
  const size_t n = ops_.size();
  // reach[s]: the furthest target of any fork or jump before op s, so that
  // the test below costs the same for every start (a long ignore-file line
  // must not take quadratic time).
  std::vector<std::uint32_t> reach(n + 1, 0);
  for (size_t i = 0; i < n; ++i) {
    const Op& op = ops_[i];
    const bool leaps = op.kind == OpKind::fork || op.kind == OpKind::jump;
    reach[i + 1] = leaps ? std::max(reach[i], op.arg) : reach[i];
  }
  auto required = [&](size_t start) { return reach[start] <= start; };
  auto text_of = [&](size_t from, size_t to) {
    std::string out;
    for (size_t i = from; i < to; ++i) append_char(out, ops_[i].arg, utf8_);
    return out;
  };
  auto literal = [&](size_t i) { return ops_[i].kind == OpKind::literal; };

  size_t head_end = 0;
  while (head_end < n && literal(head_end)) ++head_end;
  head_ = text_of(0, head_end);

  size_t tail_start = n;
  while (tail_start > head_end && literal(tail_start - 1)) --tail_start;
  while (tail_start < n && !required(tail_start)) ++tail_start;  // a later start may still be required
  tail_ = text_of(tail_start, n);

  for (size_t i = head_end; i < tail_start;) {
    if (!literal(i)) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < tail_start && literal(end)) ++end;
    for (size_t start = i; start < end; ++start) {
      if (!required(start)) continue;
      if (end - start > needle_.size()) needle_ = text_of(start, end);
      break;
    }
    i = end;
  }
}

void Pattern::close_states() {
  const size_t accept = ops_.size();
  if (accept + 1 > 64) return;
  closure_.assign(accept + 1, 0);
  closure_[accept] = std::uint64_t{1} << accept;
  for (size_t i = accept; i-- > 0;) {
    std::uint64_t reach = std::uint64_t{1} << i;
    const Op& op = ops_[i];
    switch (op.kind) {
      case OpKind::fork:
        reach |= closure_[i + 1] | closure_[op.arg];
        break;
      case OpKind::jump:
        reach |= closure_[op.arg];
        break;
      case OpKind::star:
        reach |= closure_[i + 1];
        break;
      default:
        break;
    }
    closure_[i] = reach;
  }
}

// Recognises the shapes that a direct comparison answers: a plain text, a
// single leading star before a text, a text before a single trailing star.
void Pattern::choose_shape() {
  auto literal_text = [&](size_t from, size_t to, std::string& out) {
    out.clear();
    for (size_t i = from; i < to; ++i) {
      if (ops_[i].kind != OpKind::literal || ops_[i].arg >= kRawByte) return false;
      append_char(out, ops_[i].arg, utf8_);
    }
    return true;
  };
  const size_t n = ops_.size();
  std::string text;
  if (literal_text(0, n, text)) {
    shape_ = Shape::exact;
  } else if (n >= 1 && ops_[0].kind == OpKind::star && literal_text(1, n, text)) {
    shape_ = Shape::suffix;
    star_crosses_ = !slash_stops_ || ops_[0].arg == 1;
  } else if (n >= 1 && ops_[n - 1].kind == OpKind::star && literal_text(0, n - 1, text)) {
    shape_ = Shape::prefix;
    star_crosses_ = !slash_stops_ || ops_[n - 1].arg == 1;
  } else {
    return;
  }
  literal_ = std::move(text);
}

bool Pattern::matches(std::string_view path) const {
  switch (shape_) {
    case Shape::exact:
      return path == literal_;
    case Shape::suffix:
      // the last byte first: it rejects most paths without a call to memcmp
      if (!literal_.empty() && (path.empty() || path.back() != literal_.back())) return false;
      return path.ends_with(literal_) &&
             (star_crosses_ || path.substr(0, path.size() - literal_.size()).find('/') == std::string_view::npos);
    case Shape::prefix:
      return path.starts_with(literal_) &&
             (star_crosses_ || path.find('/', literal_.size()) == std::string_view::npos);
    case Shape::general:
      break;
  }
  if (!path.starts_with(head_) || !path.ends_with(tail_) || path.size() < head_.size() + tail_.size()) return false;
  if (!needle_.empty() && path.find(needle_, head_.size()) == std::string_view::npos) return false;
  return closure_.empty() ? run(path) : run_small(path);
}

bool Pattern::run_small(std::string_view path) const {
  const size_t accept = ops_.size();
  std::uint64_t cur = closure_[0];
  for (size_t pos = 0; pos < path.size();) {
    const std::uint32_t c = next_char(path, pos, utf8_);
    const bool stops = slash_stops_ && c == '/';
    std::uint64_t next = 0;
    for (std::uint64_t bits = cur & ~(std::uint64_t{1} << accept); bits; bits &= bits - 1) {
      const size_t i = static_cast<size_t>(std::countr_zero(bits));
      const Op& op = ops_[i];
      switch (op.kind) {
        case OpKind::literal:
          if (op.arg == c) next |= closure_[i + 1];
          break;
        case OpKind::any:
          if (!stops) next |= closure_[i + 1];
          break;
        case OpKind::set:
          if (in_set(sets_[op.arg], c)) next |= closure_[i + 1];
          break;
        case OpKind::star:
          if (!stops || op.arg == 1) next |= closure_[i];
          break;
        default:
          break;
      }
    }
    if (!next) return false;
    cur = next;
  }
  return (cur >> accept) & 1;
}

bool Pattern::in_set(const CharSet& set, std::uint32_t c) const {
  if (slash_stops_ && c == '/') return false;
  bool hit = false;
  for (const Range& r : set.ranges) {
    if (c >= r.lo && c <= r.hi) {
      hit = true;
      break;
    }
  }
  return hit != set.negated;
}

bool Pattern::run(std::string_view path) const {
  const size_t accept = ops_.size();
  const size_t words = (accept + 1 + 63) / 64;
  std::array<std::uint64_t, 8> local;
  std::vector<std::uint64_t> heap;
  std::uint64_t* cur = local.data();
  if (2 * words > local.size()) {
    heap.resize(2 * words);
    cur = heap.data();
  }
  std::uint64_t* next = cur + words;
  auto set_bit = [](std::uint64_t* bits, size_t i) { bits[i / 64] |= std::uint64_t{1} << (i % 64); };

  // Adds the states reachable without reading a character. Targets always
  // lie ahead, so one ascending sweep reaches them all.
  auto close = [&](std::uint64_t* bits) {
    for (size_t w = 0; w < words; ++w) {
      std::uint64_t done = 0;
      while (std::uint64_t pending = bits[w] & ~done) {
        const int b = std::countr_zero(pending);
        done |= std::uint64_t{1} << b;
        const size_t i = w * 64 + static_cast<size_t>(b);
        if (i >= accept) break;
        const Op& op = ops_[i];
        switch (op.kind) {
          case OpKind::fork:
            set_bit(bits, i + 1);
            set_bit(bits, op.arg);
            break;
          case OpKind::jump:
            set_bit(bits, op.arg);
            break;
          case OpKind::star:
            set_bit(bits, i + 1);
            break;
          default:
            break;
        }
      }
    }
  };

  std::fill(cur, cur + words, 0);
  set_bit(cur, 0);
  close(cur);
  for (size_t pos = 0; pos < path.size();) {
    const std::uint32_t c = next_char(path, pos, utf8_);
    const bool stops = slash_stops_ && c == '/';
    std::fill(next, next + words, 0);
    bool alive = false;
    for (size_t w = 0; w < words; ++w) {
      for (std::uint64_t bits = cur[w]; bits; bits &= bits - 1) {
        const size_t i = w * 64 + static_cast<size_t>(std::countr_zero(bits));
        if (i >= accept) break;
        const Op& op = ops_[i];
        bool to_next = false;
        switch (op.kind) {
          case OpKind::literal:
            to_next = op.arg == c;
            break;
          case OpKind::any:
            to_next = !stops;
            break;
          case OpKind::set:
            to_next = in_set(sets_[op.arg], c);
            break;
          case OpKind::star:
            if (!stops || op.arg == 1) {
              set_bit(next, i);
              alive = true;
            }
            break;
          default:
            break;
        }
        if (to_next) {
          set_bit(next, i + 1);
          alive = true;
        }
      }
    }
    if (!alive) return false;
    close(next);
    std::swap(cur, next);
  }
  return (cur[accept / 64] >> (accept % 64)) & 1;
}

}  // namespace globs
