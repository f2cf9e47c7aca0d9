#include "plugins/languages/csharp/graph.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/text/escape.hpp"
#include "platform/text/lists.hpp"
#include "platform/text/utf8.hpp"
#include "plugin-api/log.hpp"
#include "plugins/grammars/grammars.hpp"
#include "plugins/languages/csharp/namespace_scan.hpp"
#include "plugins/languages/csharp/namespace_text.hpp"
#include "plugins/languages/csharp/settings.hpp"
#include "plugins/languages/csharp/test_files.hpp"
#include "plugins/languages/shared/guard.hpp"
#include "plugins/languages/shared/listing.hpp"
#include "plugins/languages/shared/measure.hpp"
#include "plugins/languages/shared/paths.hpp"
#include "plugins/languages/shared/source.hpp"
#include "plugins/walker/source_files.hpp"

namespace plugins::csharp::structure {
namespace {

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// The namespaces of all scans as a tree of names: one node per distinct
// full name or prefix of one, reached from the node of the name before its
// last segment. A segment's text is kept once, where the scan holds it, so
// the tree grows with the source, however deep the nesting.
class NamespaceTree {
 public:
  explicit NamespaceTree(std::span<const CSharpFileScan> scans) {
    parent_.push_back(kTop);
    declared_by_.emplace_back();
    node_of_.resize(scans.size());
    for (std::uint32_t i = 0; i < scans.size(); ++i) {
      std::vector<std::uint32_t>& nodes = node_of_[i];
      nodes.reserve(scans[i].namespaces.size());
      for (const CSharpNamespace& declared : scans[i].namespaces) {
        std::uint32_t node = declared.outer == 0 ? kTop : nodes[declared.outer - 1];
        for_each_segment(declared.name, [&](std::string_view segment) { node = add_child(node, segment); });
        nodes.push_back(node);
        declared_by_[node].push_back(i);
      }
      for (const CSharpType& type : scans[i].types) types_.insert(key(nodes[type.scope - 1], segment_id(type.name)));
    }
  }

  // The scans that declare the namespace a directive of scan `scan` names,
  // looked up as the compiler does, from its innermost enclosing namespace
  // outwards to the top; nothing when none does.
  //
  // A name that may stand for a type (an alias, `using static`) finds, at
  // the first of these levels that has one, the longest of its leading parts
  // that a scan declares and that can hold the type: one followed by a
  // single segment (a type of that namespace), or by a type a scan declares
  // in it and the names nested in that type. So `Acme.Tests.XAssert` finds
  // Acme.Tests, `Acme.Tests.Cases.User` finds Acme.Tests when a scan
  // declares the type Cases there, and `System.IO.File` never finds a
  // project's own namespace System. `segments` is scratch space.
  const std::vector<std::uint32_t>* resolve(std::uint32_t scan, const CSharpUsing& one,
                                            std::vector<std::uint32_t>& segments) const {
    segments.clear();
    std::size_t count = 0;  // the name's segments; the first `segments.size()` are known
    for_each_segment(one.target, [&](std::string_view segment) {
      if (count++ != segments.size()) return;
      const auto found = segment_ids_.find(segment);
      if (found != segment_ids_.end()) segments.push_back(found->second);
    });
    const bool known = segments.size() == count;
    // A segment no namespace or type has: only its leading parts can be one.
    const bool leading_parts = one.reach != CSharpReach::namespace_only;
    if (!known && !leading_parts) return nullptr;
    std::uint32_t level = one.scope == 0 || one.absolute ? kTop : node_of_[scan][one.scope - 1];
    while (true) {
      const std::vector<std::uint32_t>* longest = nullptr;
      std::uint32_t node = level;
      for (std::size_t at = 0; at < segments.size(); ++at) {
        node = child(node, segments[at]);
        if (node == kNone) break;
        if (leading_parts && !declared_by_[node].empty() && holds_type(node, one, segments, at + 1, count)) {
          longest = &declared_by_[node];
        }
      }
      if (leading_parts) {
        if (longest != nullptr) return longest;
      } else if (node != kNone && !declared_by_[node].empty()) {
        return &declared_by_[node];
      }
      if (level == kTop) return nullptr;
      level = parent_[level];
    }
  }

 private:
  static constexpr std::uint32_t kTop = 0;
  static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

  template <class Visit>
  static void for_each_segment(std::string_view name, Visit visit) {
    while (true) {
      const std::size_t dot = name.find('.');
      visit(name.substr(0, dot));
      if (dot == std::string_view::npos) return;
      name.remove_prefix(dot + 1);
    }
  }

  static std::uint64_t key(std::uint32_t node, std::uint32_t segment) {
    return (static_cast<std::uint64_t>(node) << 32) | segment;
  }

  // Whether the namespace `node`, reached by the first `used` of the name's
  // `count` segments, can hold what the name stands for: the namespace
  // itself (all used, where the name may be a namespace), a type one
  // segment on, or a type a scan declares in it with types nested in it.
  bool holds_type(std::uint32_t node, const CSharpUsing& one, std::span<const std::uint32_t> segments,
                  std::size_t used, std::size_t count) const {
    if (used == count) return one.reach == CSharpReach::namespace_or_type;
    if (used + 1 == count) return true;
    return used < segments.size() && types_.contains(key(node, segments[used]));
  }

  std::uint32_t child(std::uint32_t node, std::uint32_t segment) const {
    const auto found = children_.find(key(node, segment));
    return found == children_.end() ? kNone : found->second;
  }

  std::uint32_t segment_id(std::string_view segment) {
    return segment_ids_.try_emplace(segment, static_cast<std::uint32_t>(segment_ids_.size())).first->second;
  }

  std::uint32_t add_child(std::uint32_t node, std::string_view segment) {
    const std::uint32_t id = segment_id(segment);
    const auto [entry, added] = children_.try_emplace(key(node, id), static_cast<std::uint32_t>(parent_.size()));
    if (added) {
      parent_.push_back(node);
      declared_by_.emplace_back();
    }
    return entry->second;
  }

  std::unordered_map<std::string_view, std::uint32_t> segment_ids_;
  std::unordered_map<std::uint64_t, std::uint32_t> children_;
  std::unordered_set<std::uint64_t> types_;  // (namespace node, type name)
  std::vector<std::uint32_t> parent_;                     // per node
  std::vector<std::vector<std::uint32_t>> declared_by_;  // per node: the declaring scans, in scan order
  std::vector<std::vector<std::uint32_t>> node_of_;      // per scan: the node of each of its namespaces
};

// The file paths below the root, for the warning.
std::string shown_paths(std::span<const std::string> paths, const std::filesystem::path& root) {
  std::string out;
  for (const std::string& path : paths) {
    if (!out.empty()) out += ", ";
    const std::optional<std::string> relative = shared::relative_text(path, root);
    out += text::escape_controls(relative ? *relative : text::repair_utf8(path));
  }
  return out;
}

// How many files of the unread-namespace warning it names.
constexpr std::size_t kNamedUnread = 5;

// The files the parse could not read a namespace declaration of, in one
// warning: what they declare there is no namespace of the graph, and a
// `using` of it makes an external node.
void warn_unread_namespaces(std::span<const CSharpFileScan> scans, const std::filesystem::path& root) {
  std::vector<std::string> named;
  std::size_t count = 0;
  for (const CSharpFileScan& scan : scans) {
    if (scan.unread_namespaces == 0) continue;
    if (count++ < kNamedUnread) {
      named.push_back(shared::shown_below(scan.path, root) + " (line " + std::to_string(scan.unread_line) + ")");
    }
  }
  if (count == 0) return;
  api::log_info("⚠ csharp: " + std::to_string(count) +
                " file(s) declare a namespace the parse cannot read, which no `using` finds: " +
                text::listed(named, count));
}

// The id is the path repaired as UTF-8; the path it was found at is kept for
// measuring when the two differ.
api::Node file_node(std::string_view path, std::int64_t loc, const Settings& s) {
  api::Node node;
  shared::set_file_path(node, path);
  node.name = std::string(shared::file_name(node.id));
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

// The scan, for its namespaces and types alone, of a test file left out,
// when it may declare a namespace that answers a directive of `wanted`
// (namespace_text.hpp); else nothing. A file that plainly declares one
// namespace alone, which no alias or `using static` wants, is not parsed:
// its text gives the name. One that cannot be read or parsed is passed
// over: it is no file of the graph.
std::optional<CSharpFileScan> test_scan(const shared::Parser& parser, fileio::UnlinkedReader& reader,
                                        const std::string& file, const WantedSegments& wanted) {
  const error::Result<std::string> bytes = shared::read_source(reader, file);
  if (!bytes) return std::nullopt;
  if (const std::optional<std::vector<std::string_view>> names = plain_declarations(*bytes)) {
    bool last = false;
    bool any = false;
    for (const std::string_view name : *names) {
      last = last || wanted.last.contains(last_segment(name));
      any = any || wanted.any.contains(last_segment(name));
    }
    if (!last && !any) return std::nullopt;
    if (!any && names->size() == 1) {
      CSharpFileScan scan;
      scan.path = file;
      scan.namespaces.push_back(CSharpNamespace{std::string(names->front()), 0});
      return scan;
    }
  }
  return scan_text(parser, file, *bytes, nullptr);
}

// Appends the scans of the test files left out that may declare a namespace
// that answers a directive of `wanted`.
error::Result<void> scan_tests(std::span<const std::string> tests, const WantedSegments& wanted,
                               std::vector<CSharpFileScan>& scans) {
  const error::Result<shared::Parser> parser = shared::Parser::for_grammar(grammars::by_name("c_sharp"));
  if (!parser) return {};
  fileio::UnlinkedReader reader;
  for (const std::string& file : tests) {
    error::Result<std::optional<CSharpFileScan>> scanned =
        shared::analysing(file, [&] { return test_scan(*parser, reader, file, wanted); });
    if (!scanned) return std::move(scanned).error();
    if (*scanned) {
      (*scanned)->usings.clear();
      scans.push_back(std::move(**scanned));
    }
  }
  return {};
}

// While test files are left out (`tests`), a name that no file of the graph
// declares (a null entry of `resolved`, one per directive of the graph's
// files, `scans`, in order) but that test files do names no library: such
// an entry is made to name no file, so that it gives no edge and no
// external node, as an import of a test file gives none. The test files
// that may declare such a name are scanned into `scans`, after the graph's.
error::Result<void> drop_test_namespaces(std::vector<CSharpFileScan>& scans, std::span<const std::string> tests,
                                         std::vector<const std::vector<std::uint32_t>*>& resolved) {
  const std::size_t production = scans.size();
  WantedSegments wanted;
  auto entry = resolved.begin();
  for (const CSharpFileScan& scan : scans) {
    for (const CSharpUsing& one : scan.usings) {
      if (*entry++ == nullptr && one.reach != CSharpReach::type_part) wanted.add(one);
    }
  }
  if (tests.empty() || wanted.empty()) return {};
  if (error::Result<void> scanned = scan_tests(tests, wanted, scans); !scanned) return std::move(scanned).error();
  if (scans.size() == production) return {};
  static const std::vector<std::uint32_t> kNoFile;
  const NamespaceTree with_tests(scans);
  std::vector<std::uint32_t> segments;
  entry = resolved.begin();
  for (std::uint32_t i = 0; i < production; ++i) {
    error::Result<void> done = shared::analysing(scans[i].path, [&] {
      for (const CSharpUsing& one : scans[i].usings) {
        if (*entry == nullptr && one.reach != CSharpReach::type_part && with_tests.resolve(i, one, segments)) {
          *entry = &kNoFile;
        }
        ++entry;
      }
    });
    if (!done) return std::move(done).error();
  }
  return {};
}

}  // namespace

error::Result<api::FileGraph> build(const std::filesystem::path& root, bool skip_tests,
                                    const walker::Switches& switches) {
  const Settings& s = config();
  std::vector<std::string> files = shared::graph_source_files(root, s.skip_dirs, switches, s.extensions);
  std::vector<std::string> tests;
  if (skip_tests) {
    TestFiles test_files(root);
    const auto left_out = std::stable_partition(files.begin(), files.end(), [&](const std::string& file) {
      return !test_files.contains(file);
    });
    tests.assign(std::make_move_iterator(left_out), std::make_move_iterator(files.end()));
    files.erase(left_out, files.end());
  }
  error::Result<api::FileGraph> graph = graph_of(root, std::move(files), tests);
  if (graph) {
    graph->left_out.reserve(graph->left_out.size() + tests.size());
    for (const std::string& file : tests) {
      graph->left_out.push_back(api::LeftOutFile{text::repair_utf8(file), api::LeftOutFile::Why::test_file});
    }
  }
  return graph;
}

error::Result<api::FileGraph> graph_of(const std::filesystem::path& root, std::vector<std::string> files,
                                       std::span<const std::string> tests) {
  const Settings& s = config();
  std::vector<CSharpFileScan> scans;
  // Room for the test files too: the namespaces of the graph's files are
  // indexed, and point into their scans, before any test file is scanned.
  scans.reserve(files.size() + tests.size());
  std::vector<std::string> left_out;
  {
    const error::Result<shared::Parser> parser = shared::Parser::for_grammar(grammars::by_name("c_sharp"));
    fileio::UnlinkedReader reader;
    for (std::string& file : files) {
      const error::Result<std::optional<std::string>> bytes =
          shared::read_source_within_limit(reader, file, root, "csharp");
      if (bytes && !*bytes) continue;  // too large, and said so
      bool over_budget = false;
      error::Result<std::optional<CSharpFileScan>> scanned = shared::analysing(file, [&] {
        return parser && bytes ? scan_text(*parser, file, **bytes, &over_budget) : std::nullopt;
      });
      if (!scanned) return std::move(scanned).error();
      std::optional<CSharpFileScan>& scan = *scanned;
      if (scan) {
        scans.push_back(std::move(*scan));
      } else if (over_budget) {
        shared::warn_over_budget(file, (*bytes)->size(), root, "csharp");
      } else {
        left_out.push_back(std::move(file));
      }
    }
  }
  if (!left_out.empty()) {
    api::log_info("⚠ csharp: " + std::to_string(left_out.size()) +
                  " file(s) left out, they cannot be read or parsed: " + shown_paths(left_out, root));
  }
  warn_unread_namespaces(scans, root);
  const std::uint32_t production = static_cast<std::uint32_t>(scans.size());

  const NamespaceTree namespaces(scans);
  // Each id is held once, and shared by every edge to or from its file.
  std::vector<api::SharedText> ids;
  ids.reserve(scans.size());
  for (const CSharpFileScan& scan : scans) ids.push_back(text::repair_utf8(scan.path));

  // Each directive is resolved once; a using names many files when many
  // declare its namespace, so room for all the edges is made once, and none
  // is moved as the list grows.
  std::vector<const std::vector<std::uint32_t>*> resolved;
  std::vector<std::uint32_t> segments;
  std::size_t edge_count = 0;
  for (std::uint32_t i = 0; i < production; ++i) {
    error::Result<void> done = shared::analysing(scans[i].path, [&] {
      for (const CSharpUsing& one : scans[i].usings) resolved.push_back(namespaces.resolve(i, one, segments));
    });
    if (!done) return std::move(done).error();
  }
  if (error::Result<void> done = drop_test_namespaces(scans, tests, resolved); !done) return std::move(done).error();
  for (const std::vector<std::uint32_t>* targets : resolved) edge_count += targets != nullptr ? targets->size() : 1;
  api::FileGraph graph;
  graph.edges.reserve(edge_count);
  std::unordered_map<std::string, api::SharedText, TextHash, std::equal_to<>> externals;  // id -> its text for edges
  auto declaring = resolved.begin();
  for (std::uint32_t i = 0; i < production; ++i) {
    error::Result<void> done = shared::analysing(scans[i].path, [&] {
      graph.nodes.push_back(file_node(scans[i].path, scans[i].loc, s));
      for (const CSharpUsing& one : scans[i].usings) {
        if (const std::vector<std::uint32_t>* targets = *declaring++) {
          for (const std::uint32_t target : *targets) {
            if (target != i) graph.edges.push_back(api::Edge{ids[i], ids[target], s.uses_edge, one.line, {}});
          }
          continue;
        }
        // The part of a type's name is no name of its own.
        if (one.reach == CSharpReach::type_part) continue;
        std::string external = s.external_prefix + one.target;
        auto [known, fresh] = externals.try_emplace(external);
        if (fresh) {
          graph.nodes.push_back(external_node(external, one.target, s));
          known->second = external;
        }
        graph.edges.push_back(api::Edge{ids[i], known->second, s.uses_edge, one.line, {}});
      }
    });
    if (!done) return std::move(done).error();
  }
  return graph;
}

}  // namespace plugins::csharp::structure
