#include "platform/glob/ops.hpp"

#include "platform/text/utf8.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace globs {
namespace {

constexpr int kMaxNesting = 64;

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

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

bool in_set(const CharSet& set, std::uint32_t c, bool slash_stops) {
  if (slash_stops && c == '/') return false;
  bool hit = false;
  for (const CharRange& r : set.ranges) {
    if (c >= r.lo && c <= r.hi) {
      hit = true;
      break;
    }
  }
  return hit != set.negated;
}

namespace {

// The ASCII ranges of a [:name:] class; false for an unknown name.
bool add_named_class(std::string_view name, CharSet& set) {
  using R = CharRange;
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
  std::string compile(std::vector<Op>& ops, std::vector<CharSet>& sets) {
    ops_ = &ops;
    sets_ = &sets;
    // Room for an op a byte, as most patterns take.
    ops.reserve(ops.size() + t_.size() + 1);
    if (!sequence(0)) return error_;
    if (ops.size() >= kMostOps || sets.size() >= kMostOps) return "pattern too long";
    return {};
  }

 private:
  bool fail(std::string message) {
    error_ = std::move(message);
    return false;
  }
  std::string at(size_t offset) const { return " at offset " + std::to_string(offset); }

  size_t emit(OpKind kind, std::uint32_t arg = 0) {
    ops_->emplace_back(kind, arg);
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
    CharSet set;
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
  std::vector<CharSet>* sets_ = nullptr;
  std::string error_;
};

}  // namespace

Needs needs_of(const std::vector<Op>& ops, const std::vector<CharSet>& sets, Flavor flavor) {
  const bool bytes = flavor == Flavor::gitignore;
  // The byte a character stands for alone, or none (256).
  auto byte_of = [&](std::uint32_t c) -> unsigned {
    if (bytes) return c < 256 ? c : 256;
    if (c < 0x80) return c;
    if (c >= kRawByte && c < kRawByte + 256) return c - kRawByte;
    return 256;
  };
  // The bytes a character of a class may start with, where its ranges
  // are of bytes alone (ASCII ones in the glob flavour); false if not.
  auto bytes_of = [&](const CharSet& set, ByteBits& out, unsigned& count) {
    ByteBits listed{};
    for (const CharRange& r : set.ranges) {
      const unsigned lo = byte_of(r.lo), hi = byte_of(r.hi);
      if (lo == 256 || hi == 256 || (!bytes && r.hi >= 0x80)) return false;
      for (unsigned b = lo; b <= hi; ++b) add_byte(listed, b);
    }
    for (unsigned b = 0; b < 256; ++b) {
      // Any character past ASCII, in the glob flavour, is outside a class
      // of ASCII ones.
      const bool member = set.negated ? !holds_byte(listed, b) || (!bytes && b >= 0x80) : holds_byte(listed, b);
      if (!member || (b == '/' && bytes)) continue;  // "/" is in no class of that flavour
      add_byte(out, b);
      ++count;
    }
    return true;
  };
  Needs out;
  unsigned narrowest = 256;
  // Classes looked at for one_of: a long pattern of classes costs no more
  // than its first few.
  int classes_left = 64;
  std::uint32_t reach = 0;  // the furthest target of a fork or jump before op i
  for (size_t i = 0; i < ops.size(); ++i) {
    const Op& op = ops[i];
    const bool required = reach <= i;
    if (op.kind == OpKind::fork || op.kind == OpKind::jump) {
      reach = std::max(reach, op.arg);
      continue;
    }
    // Every match reads each op that no fork or jump leaps over, a
    // character each but for a star.
    if (!required || op.kind == OpKind::star) continue;
    ++out.shortest;
    if (op.kind == OpKind::literal) {
      if (const unsigned b = byte_of(op.arg); b < 256) add_byte(out.all, b);
    } else if (op.kind == OpKind::set && classes_left-- > 0) {
      ByteBits members{};
      unsigned count = 0;
      if (!bytes_of(sets[op.arg], members, count)) continue;
      if (count == 1) out.all = {out.all[0] | members[0], out.all[1] | members[1], out.all[2] | members[2],
                                 out.all[3] | members[3]};
      if (count < narrowest) {
        narrowest = count;
        out.one_of = members;
      }
    }
  }
  return out;
}

std::string compile_ops(std::string_view text, Flavor flavor, std::vector<Op>& ops, std::vector<CharSet>& sets) {
  const size_t ops_before = ops.size();
  const size_t sets_before = sets.size();
  std::string problem = Compiler(text, flavor).compile(ops, sets);
  if (!problem.empty()) {
    ops.resize(ops_before);
    sets.resize(sets_before);
  }
  return problem;
}

}  // namespace globs
