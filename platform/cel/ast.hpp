// The syntax tree that the parser builds and the compiler turns into code.
// Nodes live in one vector and refer to their children by index.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cel/value.hpp"

namespace cel::detail {

enum class NodeKind : uint8_t {
  kLiteral,
  kIdent,          // name; absolute when written with a leading dot
  kSelect,         // kids[0].name; test_only inside has()
  kCall,           // operator (op) or function (name); member: kids[0] is the receiver
  kList,           // kids: elements
  kMap,            // kids: key, value, key, value ...
  kStruct,         // message literal name{fields: kids}; parsed, never evaluated
  kComprehension,  // macro over kids[0]
};

enum class Op : uint8_t {
  kNone,  // a named function call
  kAdd,
  kSub,
  kMul,
  kDiv,
  kMod,
  kNeg,
  kNot,
  kEq,
  kNe,
  kLt,
  kLe,
  kGt,
  kGe,
  kIn,
  kIndex,
  kAnd,
  kOr,
  kCond,
};

enum class Macro : uint8_t {
  kAll,            // kids: range, predicate
  kExists,         // kids: range, predicate
  kExistsOne,      // kids: range, predicate
  kMap,            // kids: range, [filter,] transform
  kFilter,         // kids: range, predicate
  kTransformList,  // kids: range, [filter,] transform
  kTransformMap,   // kids: range, [filter,] transform
};

struct Node {
  NodeKind kind = NodeKind::kLiteral;
  Op op = Op::kNone;
  Macro macro = Macro::kAll;
  bool absolute = false;    // ident written as .name
  bool test_only = false;   // select of has()
  bool member = false;      // receiver-style call
  bool has_filter = false;  // comprehension with a filter before its transform
  uint32_t pos = 0;         // byte offset in the source
  std::string name;         // identifier, field, function or message name
  std::string var, var2;    // comprehension variables (var2 empty with one)
  Value literal;
  std::vector<int32_t> kids;
  std::vector<std::string> fields;  // message literal field names
};

struct Ast {
  std::vector<Node> nodes;
  int32_t root = -1;
};

}  // namespace cel::detail
