/*
 * Compiles a pattern with compile_ops into ops and character classes, then sorts it into a shape.
 * Exact, suffix and prefix shapes keep one fixed text and are answered by string comparison alone.
 * The general shape first gets texts that every match starts with, ends with and contains, and,
 * when the ops fit in one 64-bit word, a table of the states each op reaches without reading.
 * matches tries those texts before simulating the automaton, with run_small when that table exists
 * and run otherwise. compile must call choose_shape before the other two steps, since they run
 * only for the general shape.
 */
#include "platform/glob/pattern.hpp"

#include "platform/text/utf8.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

namespace globs {
namespace {

// Turns a character back into the bytes it was read from. A raw byte is written as the byte
// itself. For example, 0xE9 becomes 0xC3 (0xC0 | 0xE9 >> 6) and then 0xA9 (0x80 | 0x29).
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

}  // namespace

error::Result<Pattern> Pattern::compile(std::string_view text, Flavor flavor) {
  Pattern p;
  p.text_ = std::string(text);
  p.utf8_ = flavor == Flavor::glob;
  p.slash_stops_ = flavor == Flavor::gitignore;
  std::string problem = compile_ops(text, flavor, p.ops_, p.sets_);
  if (!problem.empty()) return error::Error(std::move(problem));
  if (p.ops_.capacity() > 2 * p.ops_.size() + 16) p.ops_.shrink_to_fit();
  p.choose_shape();
  // The other shapes never reach the automaton, so they need neither the fixed texts nor the
  // closure.
  if (p.shape_ == Shape::general) {
    p.find_required_text();
    p.close_states();
  }
  return p;
}

Needs Pattern::needs() const { return needs_of(ops_, sets_, utf8_ ? Flavor::glob : Flavor::gitignore); }

// Finds the runs of literal ops that every match passes through: a run is
// required when no fork or jump leaps from before its start to beyond it.
void Pattern::find_required_text() {
  const size_t n = ops_.size();
  // Whether no fork or jump before op s leaps past it, worked out once, so
  // that the test below costs the same for every start (a long ignore-file
  // line must not take quadratic time); a bit an op.
  std::vector<bool> passed(n + 1, true);
  // reach is the furthest target of any fork or jump seen so far. For ops [a, fork->3, b, c],
  // passed is true, true, false, true: "b" can be leapt over, but "c" cannot.
  std::uint32_t reach = 0;
  for (size_t i = 0; i < n; ++i) {
    passed[i] = reach <= i;
    const Op& op = ops_[i];
    if (op.kind == OpKind::fork || op.kind == OpKind::jump) reach = std::max<std::uint32_t>(reach, op.arg);
  }
  passed[n] = reach <= n;
  auto required = [&](size_t start) { return static_cast<bool>(passed[start]); };
  auto text_of = [&](size_t from, size_t to) {
    std::string out;
    for (size_t i = from; i < to; ++i) append_char(out, ops_[i].arg, utf8_);
    return out;
  };
  auto literal = [&](size_t i) { return ops_[i].kind == OpKind::literal; };

  // No fork or jump comes before the leading literals, so every match reads them first.
  size_t head_end = 0;
  while (head_end < n && literal(head_end)) ++head_end;
  head_ = text_of(0, head_end);

  // A trailing run of literals whose first ops a fork lands inside is cut back to its part from
  // the first op that nothing leaps past.
  size_t tail_start = n;
  while (tail_start > head_end && literal(tail_start - 1)) --tail_start;
  while (tail_start < n && !required(tail_start)) ++tail_start;  // a later start may still be required
  tail_ = text_of(tail_start, n);

  // Between head and tail, each run of literals gives its text from its first required start. A
  // later start of the same run would only be shorter, hence the break. The longest such text
  // becomes the needle.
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
  // One word holds accept + 1 states, so at most 63 ops. Larger automata leave closure_ empty, and
  // matches then uses run.
  if (accept + 1 > 64) return;
  closure_.assign(accept + 1, 0);
  closure_[accept] = std::uint64_t{1} << accept;
  // Targets always lie ahead, so closure_[i + 1] and closure_[op.arg] are already final when op i
  // is reached from the end.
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
      // A literal of a raw byte keeps the pattern in the general shape.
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
    // In the glob flavour the star always crosses "/". In the gitignore flavour it crosses only
    // when its op says so.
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
      // Without crossing, the part the star took must hold no "/": with gitignore "*.c", the path
      // "a/b.c" leaves "a/b" and is rejected.
      return path.ends_with(literal_) &&
             (star_crosses_ || path.substr(0, path.size() - literal_.size()).find('/') == std::string_view::npos);
    case Shape::prefix:
      return path.starts_with(literal_) &&
             (star_crosses_ || path.find('/', literal_.size()) == std::string_view::npos);
    case Shape::general:
      break;
  }
  // The size test stops head and tail from sharing bytes: head "ab" and tail "ba" both fit "aba",
  // but 3 < 4 rejects it.
  if (!path.starts_with(head_) || !path.ends_with(tail_) || path.size() < head_.size() + tail_.size()) return false;
  if (!needle_.empty() && path.find(needle_, head_.size()) == std::string_view::npos) return false;
  return closure_.empty() ? run(path) : run_small(path);
}

bool Pattern::run_small(std::string_view path) const {
  const size_t accept = ops_.size();
  // The start is op 0 together with everything it reaches without reading.
  std::uint64_t cur = closure_[0];
  for (size_t pos = 0; pos < path.size();) {
    const std::uint32_t c = next_char(path, pos, utf8_);
    const bool stops = slash_stops_ && c == '/';
    std::uint64_t next = 0;
    // The accept bit reads nothing. Forks and jumps fall to default, since their targets are
    // already in the closure that added them.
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
          if (in_set(sets_[op.arg], c, slash_stops_)) next |= closure_[i + 1];
          break;
        case OpKind::star:
          // A star stays on itself. closure_[i] also brings in the ops after it.
          if (!stops || op.arg == 1) next |= closure_[i];
          break;
        default:
          break;
      }
    }
    // Once no state is left, no longer text can match, so the rest of the path is not read.
    if (!next) return false;
    cur = next;
  }
  return (cur >> accept) & 1;
}

bool Pattern::run(std::string_view path) const {
  const size_t accept = ops_.size();
  // States need accept + 1 bits. The eight local words hold both cur and next for up to 256
  // states. For example, 100 ops need 2 words each, 4 in all, so nothing is allocated.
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
    // done marks the bits already handled in this word. Bits that set_bit adds here are picked up
    // by the while loop, and bits in later words by the for loop. No target lies in an earlier
    // word.
    for (size_t w = 0; w < words; ++w) {
      std::uint64_t done = 0;
      while (std::uint64_t pending = bits[w] & ~done) {
        const int b = std::countr_zero(pending);
        done |= std::uint64_t{1} << b;
        const size_t i = w * 64 + static_cast<size_t>(b);
        // The accept bit is the highest one ever set, so nothing past it needs handling.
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
            to_next = in_set(sets_[op.arg], c, slash_stops_);
            break;
          case OpKind::star:
            // A star keeps only its own bit. close(next) then adds the op after it.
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
    // Here alive is false only when next is empty, which is the same dead end as in run_small.
    if (!alive) return false;
    close(next);
    std::swap(cur, next);
  }
  // The path matches when the state past the last op is held after the final character.
  return (cur[accept / 64] >> (accept % 64)) & 1;
}

}  // namespace globs
