/*
 * Builds the list of metrics that take a per-file threshold from the built-in node and coupling
 * attribute catalogues plus eight fixed counters. Lookups by name rebuild that list and scan it,
 * since nothing is cached.
 */
#include "cli/config/file_metrics.hpp"

#include "graph/builtin/specs.hpp"

namespace cli::config {

namespace {

// Only "coupling" and "loc" get their own category. Any other group, or no group (an empty
// optional never equals a string), falls to CPX.
std::string category_of(const std::optional<std::string>& group) {
  if (group == "coupling") return "CPL";
  if (group == "loc") return "SIZ";
  return "CPX";
}

void append(std::vector<FileMetric>& out, const api::AttributeSpecs& specs) {
  for (const auto& [key, spec] : specs) {
    // Skipping `cycle` here is what keeps it from ever taking a per-file threshold.
    if (key == "cycle") continue;
    // A spec's name is preferred, then its label, then the bare key.
    std::string label = spec.name ? *spec.name : spec.label ? *spec.label : key;
    out.push_back({key, std::move(label), category_of(spec.group)});
  }
}

}  // namespace

std::vector<FileMetric> file_metrics() {
  std::vector<FileMetric> out;
  append(out, graph::builtin::builtin_node_attributes().first);
  append(out, graph::builtin::builtin_coupling_attributes().first);
  out.push_back({"loc", "source loc", "SIZ"});
  out.push_back({"items", "item count", "SIZ"});
  out.push_back({"unsafe", "unsafe blocks", "CPX"});
  out.push_back({"headings", "headings", "SIZ"});
  out.push_back({"max_depth", "max heading depth", "SIZ"});
  out.push_back({"code_lines", "embedded code lines", "SIZ"});
  out.push_back({"links", "links", "CPL"});
  out.push_back({"broken_links", "broken links", "CPX"});
  return out;
}

std::optional<FileMetric> find_file_metric(std::string_view name) {
  // A linear scan over a freshly built temporary, so the first match can be moved out.
  for (FileMetric& metric : file_metrics()) {
    if (metric.name == name) return std::move(metric);
  }
  return std::nullopt;
}

bool is_file_metric(std::string_view name) { return find_file_metric(name).has_value(); }

}  // namespace cli::config
