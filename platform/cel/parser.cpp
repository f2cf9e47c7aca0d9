/*
 * Turns CEL source text into an Ast whose nodes sit in one vector and refer to their children by
 * index, always added after those children. parse() first refuses text that is too long or not
 * valid UTF-8, then runs one Parser, which pulls tokens from a Lexer one at a time and descends
 * through the precedence levels: conditional, ||, &&, relations, + and -, * / and %, unary, member
 * postfixes, then primary. The first error is stored once, and every later step sees failed_ and
 * returns -1, so the descent unwinds without exceptions; run() then turns that error into a
 * message naming the line and column. Depth is bounded twice: add() tracks each node's tree height
 * in depths_, and nesting_ counts recursion through expr(). has() and the comprehension macros are
 * rewritten into select and comprehension nodes as they are parsed.
 */
#include "platform/cel/parser.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/cel/lexer.hpp"

namespace cel::detail {

namespace {

// Words primary() refuses as identifiers or function names; a linear search is enough for this few
// entries.
constexpr std::array<std::string_view, 17> kReserved = {
    "as",  "break", "const",   "continue", "else",      "for",    "function", "if",  "import",
    "let", "loop",  "package", "namespace", "return",   "var",    "void",     "while"};

bool is_reserved(std::string_view word) {
  return std::find(kReserved.begin(), kReserved.end(), word) != kReserved.end();
}

// Offset of the first invalid UTF-8 sequence, or npos.
size_t invalid_utf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    size_t len;
    uint32_t cp;
    // The lead byte gives the sequence length: 0xxxxxxx is one byte, 110xxxxx two, 1110xxxx three,
    // 11110xxx four. A stray continuation byte or any other lead byte fails at its own offset.
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return i;
    }
    // A sequence cut off by the end of the text reports the offset of its lead byte.
    if (i + len > s.size()) return i;
    for (size_t k = 1; k < len; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return i;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Smallest code point each length may encode, so overlong forms are refused; e.g. bytes C0 80
    // decode to 0, which is below kMin[2] = 0x80. Surrogates and values above 0x10FFFF fail too.
    static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
    i += len;
  }
  return std::string_view::npos;
}

// Used once: the constructor reads the first token, and run() parses the whole text and hands over
// the tree.
class Parser {
 public:
  explicit Parser(std::string_view src) : src_(src), lex_(src) { advance(); }

  error::Result<Ast> run() {
    int32_t root = expr();
    // A complete expression followed by more tokens, such as "1 2", is an error rather than a
    // silent truncation.
    if (!failed_ && tok_.kind != Tok::kEnd) {
      fail(tok_.pos, "unexpected " + describe(tok_) + " after the end of the expression");
    }
    if (failed_) {
      return error::Error("syntax error at " + describe_position(src_, error_pos_) + ": " +
                          error_);
    }
    // The root is set only on success; on failure the partly built tree is dropped with the
    // Parser.
    ast_.root = root;
    return std::move(ast_);
  }

 private:
  // --- plumbing -------------------------------------------------------------
  void advance() {
    tok_ = lex_.next();
    // A lexer error token becomes the parse error, with the token's text as the message.
    if (tok_.kind == Tok::kError) fail(tok_.pos, tok_.text);
  }
  // Once a failure is recorded at() is false for every kind, so every grammar loop stops without
  // consuming more tokens.
  bool at(Tok k) const { return !failed_ && tok_.kind == k; }
  bool accept(Tok k) {
    if (!at(k)) return false;
    advance();
    return true;
  }
  bool expect(Tok k, std::string_view what) {
    if (accept(k)) return true;
    if (!failed_) fail(tok_.pos, "expected " + std::string(what) + ", found " + describe(tok_));
    return false;
  }
  // Only the first failure is kept, since later ones are usually knock-on effects. It returns -1
  // so callers can write "return fail(...)".
  int32_t fail(uint32_t pos, std::string message) {
    if (!failed_) {
      failed_ = true;
      error_pos_ = pos;
      error_ = std::move(message);
    }
    return -1;
  }
  static std::string describe(const Token& t) {
    if (t.kind == Tok::kIdent) return "'" + t.text + "'";
    return std::string(token_name(t.kind));
  }

  // A node's height is one more than its tallest child; e.g. in a+b the two literals have height 1
  // and the call has height 2. Any kid index is valid here, because a negative one only comes with
  // failed_ already set.
  int32_t add(Node n) {
    if (failed_) return -1;
    int depth = 1;
    for (int32_t k : n.kids) depth = std::max(depth, depths_[k] + 1);
    if (depth > kMaxDepth) return fail(n.pos, too_deep());
    ast_.nodes.push_back(std::move(n));
    depths_.push_back(depth);
    return static_cast<int32_t>(ast_.nodes.size() - 1);
  }
  static std::string too_deep() {
    return "expression nested too deeply (more than " + std::to_string(kMaxDepth) + " levels)";
  }
  // A negative kid means a failure is already recorded, so no node is built.
  int32_t call(uint32_t pos, Op op, std::vector<int32_t> kids) {
    for (int32_t k : kids) {
      if (k < 0) return -1;
    }
    Node n;
    n.kind = NodeKind::kCall;
    n.op = op;
    n.pos = pos;
    n.kids = std::move(kids);
    return add(std::move(n));
  }
  int32_t literal(uint32_t pos, Value v) {
    Node n;
    n.kind = NodeKind::kLiteral;
    n.pos = pos;
    n.literal = std::move(v);
    return add(std::move(n));
  }

  // Counts recursion through expr(): parentheses, arguments, elements.
  struct Nesting {
    explicit Nesting(Parser& p) : p(p) { ++p.nesting_; }
    ~Nesting() { --p.nesting_; }
    Parser& p;
  };

  // --- grammar --------------------------------------------------------------
  int32_t expr() {
    Nesting guard(*this);
    // Parentheses add no node, so "((((x))))" never raises depths_; this counter is what bounds
    // the recursion for such input.
    if (nesting_ > kMaxDepth) return fail(tok_.pos, too_deep());
    int32_t cond = logical_or();
    // The else branch recurses into expr(), so a ? b : c ? d : e groups as a ? b : (c ? d : e). A
    // conditional in the middle branch needs parentheses, because that branch is only a
    // logical_or.
    if (!at(Tok::kQuestion)) return cond;
    uint32_t pos = tok_.pos;
    advance();
    int32_t yes = logical_or();
    if (!expect(Tok::kColon, "':'")) return -1;
    int32_t no = expr();
    return call(pos, Op::kCond, {cond, yes, no});
  }

  int32_t logical_or() {
    int32_t left = logical_and();
    // Left-associative: a || b || c builds (a || b) || c. Each operator adds one level of height,
    // so a chain of more than kMaxDepth operands fails the depth check in add().
    while (at(Tok::kOr)) {
      uint32_t pos = tok_.pos;
      advance();
      left = call(pos, Op::kOr, {left, logical_and()});
    }
    return left;
  }

  int32_t logical_and() {
    int32_t left = relation();
    while (at(Tok::kAnd)) {
      uint32_t pos = tok_.pos;
      advance();
      left = call(pos, Op::kAnd, {left, relation()});
    }
    return left;
  }

  int32_t relation() {
    int32_t left = addition();
    for (;;) {
      Op op;
      // Once failed, the switch sees kEnd and the loop ends. Relations also group left, so a < b <
      // c is (a < b) < c.
      switch (failed_ ? Tok::kEnd : tok_.kind) {
        case Tok::kEq: op = Op::kEq; break;
        case Tok::kNe: op = Op::kNe; break;
        case Tok::kLt: op = Op::kLt; break;
        case Tok::kLe: op = Op::kLe; break;
        case Tok::kGt: op = Op::kGt; break;
        case Tok::kGe: op = Op::kGe; break;
        case Tok::kIn: op = Op::kIn; break;
        default: return left;
      }
      uint32_t pos = tok_.pos;
      advance();
      left = call(pos, op, {left, addition()});
    }
  }

  int32_t addition() {
    int32_t left = multiplication();
    for (;;) {
      Op op;
      if (at(Tok::kPlus)) op = Op::kAdd;
      else if (at(Tok::kMinus)) op = Op::kSub;
      else return left;
      uint32_t pos = tok_.pos;
      advance();
      left = call(pos, op, {left, multiplication()});
    }
  }

  int32_t multiplication() {
    int32_t left = unary();
    for (;;) {
      Op op;
      if (at(Tok::kStar)) op = Op::kMul;
      else if (at(Tok::kSlash)) op = Op::kDiv;
      else if (at(Tok::kPercent)) op = Op::kMod;
      else return left;
      uint32_t pos = tok_.pos;
      advance();
      left = call(pos, op, {left, unary()});
    }
  }

  int32_t unary() {
    // A run of the same prefix operator is gathered in a loop rather than by recursion, and is
    // capped at kMaxDepth so a long run of '!' cannot build an overly deep chain.
    if (at(Tok::kBang) || at(Tok::kMinus)) {
      Tok kind = tok_.kind;
      std::vector<uint32_t> positions;
      while (at(kind)) {
        positions.push_back(tok_.pos);
        if (positions.size() > static_cast<size_t>(kMaxDepth)) return fail(tok_.pos, too_deep());
        advance();
      }
      bool folded = false;
      // For "--5", positions holds two offsets; primary() folds the last minus into the literal
      // -5, one offset is dropped, and one kNeg call wraps it: -(-5).
      int32_t operand = member(kind == Tok::kMinus, &folded);
      // The minus next to a number literal was folded into it.
      if (folded) positions.pop_back();
      Op op = kind == Tok::kBang ? Op::kNot : Op::kNeg;
      // positions.back() is the operator nearest the operand, so the innermost call is built
      // first.
      while (!positions.empty()) {
        operand = call(positions.back(), op, {operand});
        positions.pop_back();
      }
      return operand;
    }
    return member(false, nullptr);
  }

  int32_t member(bool negate_literal, bool* folded) {
    bool folded_literal = false;
    int32_t e = primary(negate_literal, folded_literal);
    if (folded != nullptr) *folded = folded_literal;
    for (;;) {
      if (failed_) return -1;
      if (at(Tok::kDot)) {
        uint32_t pos = tok_.pos;
        advance();
        if (failed_) return -1;
        if (tok_.kind != Tok::kIdent && tok_.kind != Tok::kQuotedIdent) {
          return fail(tok_.pos, "expected a field name after '.', found " + describe(tok_));
        }
        bool quoted = tok_.kind == Tok::kQuotedIdent;
        std::string name = tok_.text;
        uint32_t name_pos = tok_.pos;
        advance();
        // A quoted name after '.' is always a field selection, even when '(' follows.
        if (at(Tok::kLParen) && !quoted) {
          advance();
          std::vector<int32_t> args = arguments(Tok::kRParen, "')'");
          if (failed_) return -1;
          e = member_call(name_pos, std::move(name), e, std::move(args));
        } else {
          Node n;
          n.kind = NodeKind::kSelect;
          n.pos = pos;
          n.name = std::move(name);
          n.kids = {e};
          e = add(std::move(n));
        }
      } else if (at(Tok::kLBracket)) {
        uint32_t pos = tok_.pos;
        advance();
        int32_t index = expr();
        if (!expect(Tok::kRBracket, "']'")) return -1;
        e = call(pos, Op::kIndex, {e, index});
      } else if (at(Tok::kLBrace) && is_name_chain(e)) {
        e = message(e);
      } else {
        return e;
      }
    }
  }

  // Walks down through select nodes to an identifier. Selects marked test_only by has() break the
  // chain.
  bool is_name_chain(int32_t e) const {
    while (e >= 0) {
      const Node& n = ast_.nodes[e];
      if (n.kind == NodeKind::kIdent) return true;
      if (n.kind != NodeKind::kSelect || n.test_only) return false;
      e = n.kids[0];
    }
    return false;
  }

  // Prepends each select's name while walking to the root identifier; e.g. the chain for .a.b
  // yields ".a.b".
  std::string chain_name(int32_t e) const {
    std::string name;
    while (ast_.nodes[e].kind == NodeKind::kSelect) {
      name.insert(0, "." + ast_.nodes[e].name);
      e = ast_.nodes[e].kids[0];
    }
    const Node& root = ast_.nodes[e];
    return (root.absolute ? "." : "") + root.name + name;
  }

  // name{field: value, ...}: a message literal.
  int32_t message(int32_t type) {
    Node n;
    n.kind = NodeKind::kStruct;
    n.pos = tok_.pos;
    n.name = chain_name(type);
    advance();
    while (!failed_ && !at(Tok::kRBrace)) {
      if (tok_.kind != Tok::kIdent && tok_.kind != Tok::kQuotedIdent) {
        return fail(tok_.pos, "expected a field name, found " + describe(tok_));
      }
      n.fields.push_back(tok_.text);
      advance();
      if (!expect(Tok::kColon, "':'")) return -1;
      n.kids.push_back(expr());
      // The loop checks for '}' again after each comma, so a trailing comma as in T{a: 1,} is
      // accepted.
      if (!accept(Tok::kComma)) break;
    }
    if (!expect(Tok::kRBrace, "'}'")) return -1;
    return add(std::move(n));
  }

  // Entries may be -1 after a failure; callers check failed_ or negative indexes before using
  // them.
  std::vector<int32_t> arguments(Tok close, std::string_view close_name) {
    std::vector<int32_t> args;
    while (!failed_ && !at(close)) {
      args.push_back(expr());
      if (!accept(Tok::kComma)) break;
    }
    expect(close, close_name);
    return args;
  }

  int32_t primary(bool negate_literal, bool& folded) {
    if (failed_) return -1;
    Token t = tok_;
    switch (t.kind) {
      case Tok::kInt: {
        advance();
        // When '.' or '[' follows the literal, the minus must apply to the whole postfix
        // expression, so it is not folded in.
        bool fold = negate_literal && !postfix_follows();
        // 2^63 is allowed only when folded: -9223372036854775808 becomes INT64_MIN, because 0 -
        // 2^63 wraps to 2^63 in uint64_t and converts to INT64_MIN. Unfolded, 9223372036854775808
        // is out of range.
        uint64_t limit = fold ? (uint64_t{1} << 63) : uint64_t(INT64_MAX);
        if (t.number.u > limit) return fail(t.pos, "integer literal out of range");
        folded = fold;
        int64_t v = fold ? static_cast<int64_t>(0 - t.number.u) : static_cast<int64_t>(t.number.u);
        return literal(t.pos, Value::from_int(v));
      }
      case Tok::kDouble: {
        advance();
        bool fold = negate_literal && !postfix_follows();
        folded = fold;
        return literal(t.pos, Value::from_double(fold ? -t.number.d : t.number.d));
      }
      // Unsigned, string and other literals never fold, so a minus before them stays a kNeg call.
      case Tok::kUint: advance(); return literal(t.pos, Value::from_uint(t.number.u));
      case Tok::kString: advance(); return literal(t.pos, Value::from_string(std::move(t.text)));
      case Tok::kBytes: advance(); return literal(t.pos, Value::from_bytes(std::move(t.text)));
      case Tok::kTrue: advance(); return literal(t.pos, Value::from_bool(true));
      case Tok::kFalse: advance(); return literal(t.pos, Value::from_bool(false));
      case Tok::kNull: advance(); return literal(t.pos, Value::null());
      // Parentheses return the inner node itself; grouping leaves no trace in the tree.
      case Tok::kLParen: {
        advance();
        int32_t e = expr();
        if (!expect(Tok::kRParen, "')'")) return -1;
        return e;
      }
      case Tok::kLBracket: {
        advance();
        Node n;
        n.kind = NodeKind::kList;
        n.pos = t.pos;
        n.kids = arguments(Tok::kRBracket, "']'");
        return add(std::move(n));
      }
      // Map entries are stored flat in kids, alternating key and value.
      case Tok::kLBrace: {
        advance();
        Node n;
        n.kind = NodeKind::kMap;
        n.pos = t.pos;
        while (!failed_ && !at(Tok::kRBrace)) {
          n.kids.push_back(expr());
          if (!expect(Tok::kColon, "':'")) return -1;
          n.kids.push_back(expr());
          if (!accept(Tok::kComma)) break;
        }
        if (!expect(Tok::kRBrace, "'}'")) return -1;
        return add(std::move(n));
      }
      case Tok::kDot:
      case Tok::kIdent: {
        // A leading '.' marks an absolute name; the reserved-word check applies to the name that
        // follows the dot.
        bool absolute = t.kind == Tok::kDot;
        if (absolute) {
          advance();
          if (failed_) return -1;
          if (tok_.kind != Tok::kIdent) {
            return fail(tok_.pos, "expected a name after '.', found " + describe(tok_));
          }
          t = tok_;
        }
        if (is_reserved(t.text)) {
          return fail(t.pos, "'" + t.text + "' is a reserved word and cannot be used as a name");
        }
        advance();
        if (at(Tok::kLParen)) {
          advance();
          std::vector<int32_t> args = arguments(Tok::kRParen, "')'");
          if (failed_) return -1;
          // An absolute function keeps its leading dot in the call name.
          return global_call(t.pos, absolute ? "." + t.text : t.text, std::move(args));
        }
        Node n;
        n.kind = NodeKind::kIdent;
        n.pos = t.pos;
        n.name = std::move(t.text);
        n.absolute = absolute;
        return add(std::move(n));
      }
      case Tok::kEnd: return fail(t.pos, "expected an expression, found end of input");
      default: return fail(t.pos, "expected an expression, found " + describe(t));
    }
  }

  bool postfix_follows() const {
    return !failed_ && (tok_.kind == Tok::kDot || tok_.kind == Tok::kLBracket);
  }

  // --- calls and macros -----------------------------------------------------
  int32_t global_call(uint32_t pos, std::string name, std::vector<int32_t> args) {
    for (int32_t a : args) {
      if (a < 0) return -1;
    }
    if (name == "has" && args.size() == 1) {
      Node& arg = ast_.nodes[args[0]];
      if (arg.kind != NodeKind::kSelect) {
        return fail(pos, "has() takes a field selection such as has(m.field)");
      }
      arg.test_only = true;
      return args[0];
    }
    Node n;
    n.kind = NodeKind::kCall;
    n.pos = pos;
    n.name = std::move(name);
    n.kids = std::move(args);
    return add(std::move(n));
  }

  int32_t member_call(uint32_t pos, std::string name, int32_t target, std::vector<int32_t> args) {
    if (target < 0) return -1;
    for (int32_t a : args) {
      if (a < 0) return -1;
    }
    size_t n_args = args.size();
    // Macros are matched by name and argument count, where the leading arguments are the variable
    // names; e.g. l.map(x, x > 0, x * 2) matches the filtered map shape, and its kids become [l, x
    // > 0, x * 2].
    struct Shape {
      std::string_view name;
      Macro macro;
      size_t vars;
      size_t args;
      bool filter;
    };
    static constexpr Shape kShapes[] = {
        {"all", Macro::kAll, 1, 2, false},
        {"all", Macro::kAll, 2, 3, false},
        {"exists", Macro::kExists, 1, 2, false},
        {"exists", Macro::kExists, 2, 3, false},
        {"exists_one", Macro::kExistsOne, 1, 2, false},
        {"exists_one", Macro::kExistsOne, 2, 3, false},
        {"existsOne", Macro::kExistsOne, 1, 2, false},
        {"existsOne", Macro::kExistsOne, 2, 3, false},
        {"map", Macro::kMap, 1, 2, false},
        {"map", Macro::kMap, 1, 3, true},
        {"filter", Macro::kFilter, 1, 2, false},
        {"transformList", Macro::kTransformList, 2, 3, false},
        {"transformList", Macro::kTransformList, 2, 4, true},
        {"transformMap", Macro::kTransformMap, 2, 3, false},
        {"transformMap", Macro::kTransformMap, 2, 4, true},
    };
    for (const Shape& s : kShapes) {
      if (s.name != name || s.args != n_args) continue;
      Node n;
      n.kind = NodeKind::kComprehension;
      n.macro = s.macro;
      n.pos = pos;
      n.has_filter = s.filter;
      for (size_t v = 0; v < s.vars; ++v) {
        const Node& var = ast_.nodes[args[v]];
        if (var.kind != NodeKind::kIdent || var.absolute) {
          return fail(var.pos, name + "() takes a simple variable name as argument " +
                                   std::to_string(v + 1));
        }
        (v == 0 ? n.var : n.var2) = var.name;
      }
      if (s.vars == 2 && n.var == n.var2) {
        return fail(pos, name + "() needs two different variable names");
      }
      n.kids.push_back(target);
      // The identifier nodes that named the variables stay in ast_.nodes, but no node refers to
      // them.
      n.kids.insert(n.kids.end(), args.begin() + static_cast<long>(s.vars), args.end());
      return add(std::move(n));
    }
    // Anything that matches no macro shape is an ordinary member call, with the target as first
    // kid.
    Node n;
    n.kind = NodeKind::kCall;
    n.pos = pos;
    n.member = true;
    n.name = std::move(name);
    n.kids.push_back(target);
    n.kids.insert(n.kids.end(), args.begin(), args.end());
    return add(std::move(n));
  }

  std::string_view src_;
  Lexer lex_;
  Token tok_;
  Ast ast_;
  // Parallel to ast_.nodes: the height of the subtree rooted at each node.
  std::vector<int> depths_;
  // Current depth of recursion through expr(), held by Nesting guards.
  int nesting_ = 0;
  bool failed_ = false;
  uint32_t error_pos_ = 0;
  std::string error_;
};

}  // namespace

std::string describe_position(std::string_view text, size_t offset) {
  // An offset past the end is clamped, so it reports the position just after the last character.
  offset = std::min(offset, text.size());
  size_t line = 1, column = 1;
  for (size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

error::Result<Ast> parse(std::string_view text) {
  // The length check comes first, so oversized text is never scanned or parsed.
  if (text.size() > kMaxSourceBytes) {
    return error::Error("expression too long (" + std::to_string(text.size()) +
                        " bytes; at most " + std::to_string(kMaxSourceBytes) + ")");
  }
  size_t bad = invalid_utf8(text);
  if (bad != std::string_view::npos) {
    return error::Error("syntax error at " + describe_position(text, bad) + ": invalid UTF-8");
  }
  return Parser(text).run();
}

}  // namespace cel::detail
