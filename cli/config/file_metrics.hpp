// The metrics that accept a per-file threshold: every labelled measured and
// every derived metric of the catalogue (in key order), the coupling metrics
// but `cycle`, and eight counters that only some languages carry.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli::config {

struct FileMetric {
  std::string name;      // the metric key ("sloc", "hk")
  std::string label;     // short human-readable name
  std::string category;  // "CPX", "SIZ" or "CPL"

  friend bool operator==(const FileMetric&, const FileMetric&) = default;
};

// The list, freshly built from the catalogue on every call.
std::vector<FileMetric> file_metrics();
// The first entry named exactly `name`.
std::optional<FileMetric> find_file_metric(std::string_view name);
bool is_file_metric(std::string_view name);

}  // namespace cli::config
