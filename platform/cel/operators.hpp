// The strict operators of CEL on values: arithmetic with overflow checks,
// comparisons, membership, indexing and field selection. An operand that is
// an error is passed through; a combination no operator accepts gives a
// "no matching overload" error value.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/cel/ast.hpp"
#include "platform/cel/value.hpp"

namespace cel::detail {

// kNeg or kNot.
Value apply_unary(Op op, const Value& v);
// Arithmetic, comparison, kIn and kIndex.
Value apply_binary(Op op, const Value& a, const Value& b);
// kEq, kNe or kIn as apply_binary gives them, comparing with equals_within:
// nothing when `allowance` runs out first.
std::optional<Value> apply_equality_within(Op op, const Value& a, const Value& b, uint64_t& allowance);
// target.field on a map; has(target.field) when test_only.
Value select_field(const Value& target, const Value& field, bool test_only);

// "no matching overload for 'name' applied to (int, string)".
Value no_overload(std::string_view name, std::span<const Value> args);
// "_+_", "_<_", "!_" ... as error messages name operators.
std::string_view op_name(Op op);

}  // namespace cel::detail
