/*
 * Turns the numeric attributes of a level's nodes into per-metric value lists and reduces those
 * lists for the formula function agg. level_populations skips nodes of kind "external" and
 * converts each remaining node with numeric_values. collect_populations then builds two lists per
 * key: one that leaves out the floor, and one that pads every node lacking the key with the floor.
 * reduce_values reads the reducer text and dispatches to sum, mean, min/max, count, percentile or
 * the recursive top-N helper. agg_function returns a closure that holds only a pointer to the
 * populations. Each call charges agg_steps to the budget and then returns agg_value, with NaN
 * wherever no result exists.
 */
#include "graph/stats/aggregate.hpp"

#include <bit>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>

namespace graph::stats {
namespace {

// Serves two roles: the "no result" value of agg, and the starting point of the min/max fold,
// because fmin and fmax return the other operand when one is NaN.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Ascending and descending, NaN last in both: strict weak orders even with
// NaN in the list.
bool ascending(double a, double b) { return a < b || (!std::isnan(a) && std::isnan(b)); }
bool descending(double a, double b) { return a > b || (!std::isnan(a) && std::isnan(b)); }

// Only ASCII digits count, and the function doubles as the predicate passed to std::all_of.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Only `a` is lowered, so `b` must already be lower case; each caller passes a lower-case literal.
// For example, "INF" matches "inf".
bool equals_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

// A decimal floating-point number in the usual syntax: an optional sign,
// digits with an optional fraction (or a fraction alone), an optional
// exponent; or inf, infinity, nan in any letter case.
std::optional<double> parse_number(std::string_view text) {
  // The sign is stripped here and applied at the end, so from_chars never sees a leading '+', and
  // "inf"/"nan" are matched without their sign.
  std::string_view body = text;
  bool negative = false;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (equals_nocase(body, "inf") || equals_nocase(body, "infinity"))
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  if (equals_nocase(body, "nan")) return kNaN;
  // The hand-written scan checks the whole syntax first. For "0x10" it reads one integer digit,
  // stops at 'x', and is then rejected because the text was not used up.
  size_t i = 0, int_digits = 0, frac_digits = 0;
  while (i < body.size() && is_digit(body[i])) ++i, ++int_digits;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && is_digit(body[i])) ++i, ++frac_digits;
  }
  // A fraction alone (".5") and a trailing point ("50.") pass, but "." or an empty body fails.
  if (int_digits + frac_digits == 0) return std::nullopt;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    size_t exp_digits = 0;
    while (i < body.size() && is_digit(body[i])) ++i, ++exp_digits;
    // An exponent mark with no digits, as in "5e", is rejected.
    if (exp_digits == 0) return std::nullopt;
  }
  // This rejects any trailing text, such as spaces or letters, after a well-formed number.
  if (i != body.size()) return std::nullopt;
  double value = 0.0;
  auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // Beyond the double range: overflow to infinity, underflow to zero.
    const std::string copy(body);
    // The copy supplies the terminating null that strtod needs and a string_view lacks. strtod
    // gives infinity for "1e999".
    value = std::strtod(copy.c_str(), nullptr);
  } else if (ec != std::errc() || end != body.data() + body.size()) {
    return std::nullopt;
  }
  // Applying the sign after parsing also covers infinities, so "-1e999" becomes minus infinity.
  return negative ? -value : value;
}

// `spec` is the text after "top". For "5_top2_sum" the count is 5 and the inner reducer "top2_sum"
// is reduced recursively.
std::optional<double> reduce_top(std::span<const double> values, std::string_view spec) {
  const size_t underscore = spec.find('_');
  const std::string_view count = spec.substr(0, underscore);
  // "top" with no count, or "topx", fails here before any parsing.
  if (count.empty() || !std::all_of(count.begin(), count.end(), is_digit)) return std::nullopt;
  size_t n = 0;
  auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), n);
  // A count too large for size_t, such as "top99999999999999999999999", comes back out of range
  // and gives nothing.
  if (ec != std::errc() || end != count.data() + count.size()) return std::nullopt;
  // With no underscore the inner reducer is "avg". With a trailing underscore ("top3_") the inner
  // text is empty and is rejected on the next line.
  const std::string_view inner = underscore == std::string_view::npos ? "avg" : spec.substr(underscore + 1);
  if (inner.empty()) return std::nullopt;
  std::vector<double> sorted(values.begin(), values.end());
  // NaN sorts last, so truncation drops NaN values first. For {NaN, 2, 1}, top1 keeps only 2.
  std::sort(sorted.begin(), sorted.end(), descending);
  // A count of 0 leaves an empty list, which reduces to nothing. A count above the size keeps
  // every value, so "top10" of five values is their mean, 3.
  sorted.resize(std::min(n, sorted.size()));
  return reduce_values(sorted, inner);
}

}  // namespace

// Only int64 and double alternatives are kept. The end hint costs nothing extra when names arrive
// in ascending order and is only a hint otherwise.
ValueMap numeric_values(const api::AttrMap& attributes) {
  ValueMap out;
  for (const auto& [name, value] : attributes) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) out.emplace_hint(out.end(), name, static_cast<double>(*i));
    else if (const auto* d = std::get_if<double>(&value)) out.emplace_hint(out.end(), name, *d);
  }
  return out;
}

Populations collect_populations(std::span<const ValueMap> maps, std::span<const std::string> keys,
                                const Floors& floors) {
  Populations pops;
  for (const std::string& key : keys) {
    auto f = floors.find(key);
    // A key missing from `floors` uses floor 0.0.
    const double floor = f == floors.end() ? 0.0 : f->second;
    std::vector<double> found;
    for (const ValueMap& m : maps) {
      if (auto it = m.find(key); it != m.end()) found.push_back(it->second);
    }
    std::vector<double> not_empty;
    for (double v : found) {
      // The comparison is exact, so NaN values never equal the floor and stay in not_empty.
      if (v != floor) not_empty.push_back(v);
    }
    std::vector<double> all = std::move(found);
    // Padding appends the floor after the found values, so "all" has exactly one entry per map.
    // With three maps and sloc in two, sloc becomes {10, 20, 0}.
    all.resize(maps.size(), floor);
    // A key repeated in `keys` recomputes the same lists and replaces them.
    pops.not_empty.insert_or_assign(key, std::move(not_empty));
    pops.all.insert_or_assign(key, std::move(all));
  }
  return pops;
}

Populations level_populations(std::span<const api::Node> nodes, const Floors& floors) {
  std::vector<ValueMap> maps;
  std::set<std::string> names;
  for (const api::Node& n : nodes) {
    // Only the kind decides exclusion here; an "external" attribute is not consulted.
    if (n.kind == "external") continue;
    maps.push_back(numeric_values(n.attributes));
    // Every attribute name becomes a key, non-numeric ones included, so a text attribute gets a
    // list made only of floors. The set removes duplicates and sorts the names.
    for (const auto& [name, value] : n.attributes) names.insert(name);
  }
  const std::vector<std::string> keys(names.begin(), names.end());
  return collect_populations(maps, keys, floors);
}

double percentile(std::span<const double> values, double q) {
  // With one value, an infinite or NaN q makes the rank NaN, which would otherwise reach v[i + 1]
  // past the end.
  if (values.size() == 1) return values[0];
  std::vector<double> v(values.begin(), values.end());
  std::sort(v.begin(), v.end(), ascending);
  const size_t n = v.size();
  // For {10, 20, 30, 40, 50} and q = 90, rank = 0.9 × 4 = 3.6 and whole = 3. The result is 40 +
  // (50 − 40) × 0.6 = 46.
  const double rank = q / 100.0 * static_cast<double>(n - 1);
  const double whole = std::floor(rank);
  // A negative or NaN rank reads from the first value; a rank at or beyond
  // the last (q >= 100, an infinite q) gives the largest.
  size_t i = 0;
  // This test comes before any cast, so an out-of-range double is never converted to an index. For
  // p150 of five values, rank 6 ≥ 4 gives the largest.
  if (whole >= static_cast<double>(n - 1)) return v[n - 1];
  // A negative whole keeps i = 0. For p-25 on {1, 2, 3}, rank −0.5 and whole −1 give 1 + 1 × 0.5 =
  // 1.5.
  if (whole > 0.0) i = static_cast<size_t>(whole);
  return v[i] + (v[i + 1] - v[i]) * (rank - whole);
}

std::optional<double> reduce_values(std::span<const double> values, std::string_view reducer) {
  if (values.empty()) return std::nullopt;
  auto sum = [&] {
    // Starting from −0.0 keeps a sum of only −0.0 values negative, which a +0.0 start would turn
    // positive.
    double s = -0.0;
    for (double v : values) s += v;
    return s;
  };
  if (reducer == "sum") return sum();
  if (reducer == "avg" || reducer == "mean") return sum() / static_cast<double>(values.size());
  if (reducer == "min" || reducer == "max") {
    // fmin/fmax skip NaN operands, so {NaN, 3, 1} gives min 1. A list made only of NaN stays NaN.
    double best = kNaN;
    for (double v : values) best = reducer == "min" ? std::fmin(best, v) : std::fmax(best, v);
    return best;
  }
  // An empty list never gets here, so "count" of no values gives nothing rather than 0.
  if (reducer == "count") return static_cast<double>(values.size());
  if (reducer == "median") return percentile(values, 50.0);
  if (reducer.starts_with("top")) return reduce_top(values, reducer.substr(3));
  // Everything after 'p' must parse as a number. "pinf" gives the largest value, and "pnan" gives
  // NaN.
  if (reducer.starts_with("p")) {
    auto q = parse_number(reducer.substr(1));
    if (!q) return std::nullopt;
    return percentile(values, *q);
  }
  return std::nullopt;
}

double agg_value(const Populations& populations, std::string_view metric, std::string_view reducer,
                 std::string_view population) {
  // Any population text other than "all", such as "notempty", selects not_empty.
  const auto& lists = population == "all" ? populations.all : populations.not_empty;
  auto it = lists.find(metric);
  if (it == lists.end()) return kNaN;
  // An unknown metric or reducer becomes NaN rather than an error, so the formula keeps running.
  return reduce_values(it->second, reducer).value_or(kNaN);
}

uint64_t agg_steps(const Populations& populations, std::string_view metric, std::string_view reducer,
                   std::string_view population) {
  const auto& lists = population == "all" ? populations.all : populations.not_empty;
  auto it = lists.find(metric);
  // A missing metric costs as an empty list, so the charge is 1 plus the reducer's length.
  const uint64_t n = it == lists.end() ? 0 : it->second.size();
  uint64_t reads = n;
  if (reducer.starts_with("top") || reducer.starts_with("p") || reducer == "median") {
    const auto sorts = static_cast<uint64_t>(1 + std::count(reducer.begin(), reducer.end(), '_'));
    // The sort cost is n × bit_width(n) per sort, and each underscore adds a sort. For n = 5 and
    // "top2_sum": 5 × 3 × 2 = 30, so 1 + 30 / 8 + 8 = 12 steps.
    reads = n * static_cast<uint64_t>(std::bit_width(n)) * sorts;
  }
  return 1 + reads / 8 + reducer.size();
}

cel::HostFunction agg_function(const Populations& populations) {
  // Only a pointer to `populations` is captured; no copy is made.
  return [pops = &populations](cel::HostArgs& args) -> error::Result<cel::Value> {
    // Arguments are taken in order, and a non-text or missing argument returns its error at once.
    auto metric = args.text();
    if (!metric) return std::move(metric).error();
    auto reducer = args.text();
    if (!reducer) return std::move(reducer).error();
    auto population = args.text();
    if (!population) return std::move(population).error();
    // The charge is computed from the argument texts and list size before the reduction runs.
    args.charge(agg_steps(*pops, *metric, *reducer, *population));
    return cel::Value::from_double(agg_value(*pops, *metric, *reducer, *population));
  };
}

}  // namespace graph::stats
