/*
 * Reads each file node's bytes back from its listed path and hands them to a language's hooks,
 * gathering per-file counts, and builds the ids and nodes of function units. A file whose listed
 * path is not valid UTF-8 keeps a repaired id and the raw path beside it; set_file_path writes
 * that pair and source_path picks the raw one for reading.
 */
#include "plugins/languages/shared/measure.hpp"

#include "platform/text/utf8.hpp"
#include "plugins/engine/parse.hpp"
#include "plugins/languages/shared/guard.hpp"
#include "plugins/languages/shared/source.hpp"

namespace plugins::shared {

std::string_view source_path(const api::Node& file) { return file.found_path.empty() ? std::string_view(file.id) : file.found_path.view(); }

void set_file_path(api::Node& file, std::string_view path) {
  // A repaired id could name no file on disk, so the raw bytes are kept for opening it.
  if (text::is_valid_utf8(path)) {
    file.id = path;
    file.found_path.clear();
  } else {
    file.id = text::repair_utf8(path);
    file.found_path = path;
  }
}

error::Result<void> for_each_source(std::span<const api::Node> nodes,
                                    const std::function<void(const api::Node&, std::string_view)>& visit) {
  fileio::UnlinkedReader reader;
  for (const api::Node& node : nodes) {
    if (node.kind != "file") continue;
    const std::string_view path = source_path(node);
    const error::Result<std::string> bytes = read_source(reader, path);
    if (!bytes) continue;
    if (auto done = analysing(path, [&] { visit(node, *bytes); }); !done) return done;
  }
  return {};
}

error::Result<api::Measurements> measure_files(std::span<const api::Node> nodes, const MeasureFile& measure) {
  api::Measurements out;
  error::Result<void> done = for_each_source(nodes, [&](const api::Node& file, std::string_view bytes) {
    bool over_budget = false;
    if (std::optional<api::AstMetrics> counts = measure(file, bytes, over_budget)) {
      out.measured.emplace_back(file.id, *counts);
    } else if (over_budget) {
      out.left_out.push_back(api::LeftOut{file.id, engine::over_budget_reason(bytes.size())});
    }
  });
  if (!done) return std::move(done).error();
  return out;
}

std::string unit_id(std::string_view file_id, std::string_view name, std::uint32_t first_line) {
  std::string id;
  const std::string line = std::to_string(first_line);
  // Room for both separators: "a.c", "parse", 12 gives 3 + 1 + 5 + 1 + 2 = 12 bytes,
  // "a.c#parse@12".
  id.reserve(file_id.size() + name.size() + line.size() + 2);
  id.append(file_id).append(1, '#').append(name).append(1, '@').append(line);
  return id;
}

api::Node unit_node(const api::Node& file, std::string_view kind, std::string_view name,
                    std::uint32_t first_line) {
  api::Node node;
  node.id = unit_id(file.id, name, first_line);
  node.kind = kind;
  node.name = name;
  node.parent = file.id;
  return node;
}

}  // namespace plugins::shared
