// The value populations of a level and the reducers over them: what the host
// function agg(metric, reducer, population) computes in graph formulas and
// check rules.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cel/cel.hpp"
#include "plugin-api/node.hpp"

namespace graph::stats {

// Name → number, one per counted node.
using ValueMap = std::map<std::string, double, std::less<>>;
// Metric key → omit floor.
using Floors = std::map<std::string, double, std::less<>>;

struct Populations {
  // The values that differ from the metric's floor, in node order.
  std::map<std::string, std::vector<double>, std::less<>> not_empty;
  // One entry per counted node: the values found, in node order, then the
  // floor once for every node without the metric.
  std::map<std::string, std::vector<double>, std::less<>> all;
};

// The numeric attributes of a node: integers as doubles, floats as they are;
// booleans and texts are left out.
ValueMap numeric_values(const api::AttrMap& attributes);

// The populations of `keys` over the value maps (floor 0.0 for a key
// without one).
Populations collect_populations(std::span<const ValueMap> maps, std::span<const std::string> keys,
                                const Floors& floors);

// The populations of a level for its graph formulas: the numeric attributes
// of the nodes whose kind is not "external", for every attribute name that
// occurs on any of them.
Populations level_populations(std::span<const api::Node> nodes, const Floors& floors);

// Reduces a list: "sum", "avg"/"mean", "min", "max" (NaN passed over),
// "count", "median", "top<N>[_<inner>]" (the N largest, reduced by inner,
// "avg" by default) and "p<q>" (percentile q). An empty list or an unknown
// reducer gives nothing.
std::optional<double> reduce_values(std::span<const double> values, std::string_view reducer);

// Percentile q of a non-empty list by linear interpolation between the
// closest ranks; q <= 0 (or NaN) reads from the smallest value, q >= 100 gives
// the largest.
double percentile(std::span<const double> values, double q);

// The value of agg over populations: the population "all" or, for any other
// text, "not_empty"; NaN when the metric has no list there or the reducer
// gives nothing.
double agg_value(const Populations& populations, std::string_view metric, std::string_view reducer,
                 std::string_view population);

// The steps of a formula's budget that agg_value takes: an eighth of a step
// for each value a sum, mean, least or greatest reads, and for a reducer
// that sorts (median, a percentile, top N, each top of a nested one) an
// eighth for each value and comparison of the sort.
uint64_t agg_steps(const Populations& populations, std::string_view metric, std::string_view reducer,
                   std::string_view population);

// The host function agg(metric, reducer, population) over `populations`,
// which must outlive every evaluation that calls it. Each argument must be a
// string.
cel::HostFunction agg_function(const Populations& populations);

}  // namespace graph::stats
