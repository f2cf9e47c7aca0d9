#include "plugins/languages/csharp/graph.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/text/utf8.hpp"
#include "plugin-api/log.hpp"
#include "plugins/grammars/grammars.hpp"
#include "plugins/languages/csharp/namespace_scan.hpp"
#include "plugins/languages/csharp/settings.hpp"
#include "plugins/languages/csharp/test_files.hpp"
#include "plugins/languages/shared/paths.hpp"
#include "plugins/walker/source_files.hpp"

namespace plugins::csharp::structure {
namespace {

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// Namespace full name -> the scans that declare it, in scan order (a scan
// that declares it twice is listed twice).
using NamespaceIndex = std::unordered_map<std::string, std::vector<std::uint32_t>, TextHash, std::equal_to<>>;

NamespaceIndex index_of(std::span<const CSharpFileScan> scans) {
  NamespaceIndex index;
  for (std::uint32_t i = 0; i < scans.size(); ++i) {
    for (const std::string& name : scans[i].namespaces) index[name].push_back(i);
  }
  return index;
}

// Looks a directive's target up as the compiler does, from its innermost
// enclosing namespace outwards to the top. `candidate` is scratch space.
const std::vector<std::uint32_t>* resolve(const NamespaceIndex& index, const CSharpFileScan& scan,
                                          const CSharpUsing& one, std::string& candidate) {
  std::string_view outer = one.scope == 0 || one.absolute ? std::string_view{} : scan.namespaces[one.scope - 1];
  while (!outer.empty()) {
    candidate.assign(outer).append(".").append(one.target);
    if (const auto found = index.find(candidate); found != index.end()) return &found->second;
    const std::size_t dot = outer.rfind('.');
    outer = dot == std::string_view::npos ? std::string_view{} : outer.substr(0, dot);
  }
  const auto found = index.find(one.target);
  return found == index.end() ? nullptr : &found->second;
}

// The file paths below the root, for the warning.
std::string shown_paths(std::span<const std::string> paths, const std::filesystem::path& root) {
  std::string out;
  for (const std::string& path : paths) {
    if (!out.empty()) out += ", ";
    const std::optional<std::string> relative = shared::relative_text(path, root);
    out += relative ? *relative : text::repair_utf8(path);
  }
  return out;
}

api::Node file_node(std::string id, std::int64_t loc, const Settings& s) {
  api::Node node;
  node.name = std::string(shared::file_name(id));
  node.id = std::move(id);
  node.kind = "file";
  node.attributes.emplace(s.loc_attribute, loc);
  return node;
}

api::Node external_node(std::string id, std::string_view name, const Settings& s) {
  api::Node node;
  node.id = std::move(id);
  node.kind = "external";
  node.name = std::string(name);
  node.attributes.emplace(s.external_attribute, true);
  return node;
}

}  // namespace

api::FileGraph build(const std::filesystem::path& root, bool skip_tests, const walker::Switches& switches) {
  const Settings& s = config();
  std::vector<std::string> files = walker::source_files(root, s.skip_dirs, switches, s.extensions);
  if (skip_tests) std::erase_if(files, [&](const std::string& file) { return csharp_is_test_path(file, root); });
  return graph_of(root, std::move(files));
}

api::FileGraph graph_of(const std::filesystem::path& root, std::vector<std::string> files) {
  const Settings& s = config();
  std::vector<CSharpFileScan> scans;
  std::vector<std::string> left_out;
  {
    const error::Result<shared::Parser> parser = shared::Parser::for_grammar(grammars::by_name("c_sharp"));
    for (std::string& file : files) {
      std::optional<CSharpFileScan> scan = parser ? scan_file(*parser, file) : std::nullopt;
      if (scan) {
        scans.push_back(std::move(*scan));
      } else {
        left_out.push_back(std::move(file));
      }
    }
  }
  if (!left_out.empty()) {
    api::log_info("⚠ csharp: " + std::to_string(left_out.size()) +
                  " file(s) left out, they cannot be read or parsed: " + shown_paths(left_out, root));
  }

  const NamespaceIndex index = index_of(scans);
  std::vector<std::string> ids;
  ids.reserve(scans.size());
  for (const CSharpFileScan& scan : scans) ids.push_back(text::repair_utf8(scan.path));

  api::FileGraph graph;
  std::string candidate;
  // A using names many files when many declare its namespace: room for all
  // the edges is made once, so that none is moved as the list grows.
  std::size_t edge_count = 0;
  for (const CSharpFileScan& scan : scans) {
    for (const CSharpUsing& one : scan.usings) {
      const std::vector<std::uint32_t>* declaring = resolve(index, scan, one, candidate);
      edge_count += declaring != nullptr ? declaring->size() : 1;
    }
  }
  graph.edges.reserve(edge_count);
  std::unordered_set<std::string, TextHash, std::equal_to<>> externals;
  for (std::uint32_t i = 0; i < scans.size(); ++i) {
    graph.nodes.push_back(file_node(ids[i], scans[i].loc, s));
    for (const CSharpUsing& one : scans[i].usings) {
      if (const std::vector<std::uint32_t>* declaring = resolve(index, scans[i], one, candidate)) {
        for (const std::uint32_t target : *declaring) {
          if (target != i) graph.edges.push_back(api::Edge{ids[i], ids[target], s.uses_edge, one.line, {}});
        }
        continue;
      }
      std::string external = s.external_prefix + one.target;
      if (!externals.contains(external)) {
        externals.insert(external);
        graph.nodes.push_back(external_node(external, one.target, s));
      }
      graph.edges.push_back(api::Edge{ids[i], std::move(external), s.uses_edge, one.line, {}});
    }
  }
  return graph;
}

}  // namespace plugins::csharp::structure
