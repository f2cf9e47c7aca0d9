#include "plugins/languages/cfamily/include_graph.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "platform/file/lexical.hpp"
#include "platform/file/tree.hpp"
#include "platform/text/escape.hpp"
#include "platform/text/folder.hpp"
#include "platform/text/utf8.hpp"
#include "plugin-api/log.hpp"
#include "plugins/languages/cfamily/include_scan.hpp"
#include "plugins/languages/cfamily/test_files.hpp"
#include "plugins/languages/shared/guard.hpp"
#include "plugins/languages/shared/held_imports.hpp"
#include "plugins/languages/shared/ignored_files.hpp"
#include "plugins/languages/shared/listing.hpp"
#include "plugins/languages/shared/measure.hpp"
#include "plugins/languages/shared/paths.hpp"
#include "plugins/languages/shared/source.hpp"
#include "plugins/walker/source_files.hpp"

namespace plugins::cfamily {
namespace {

namespace fs = std::filesystem;

struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// Relative path text ("src/a.h") to the listed path.
using PathIndex = std::unordered_map<std::string, std::string_view, TextHash, std::equal_to<>>;
// File name ("a.h") to the listed paths of that name, in list order.
using NameIndex = std::unordered_map<std::string, std::vector<std::string_view>, TextHash, std::equal_to<>>;

// The files of the language and the include folders, from one walk, with
// the test files moved out of `files` into `tests` when `skip_tests` is set.
struct Listed {
  walker::SourcesAndFolders found;
  std::vector<std::string> tests;
};

Listed list_files(const fs::path& root, bool skip_tests, const CFamilyConfig& cfg, const walker::Switches& switches) {
  Listed listed{shared::graph_sources_and_folders(root, cfg.skip_dirs, switches, cfg.extensions, cfg.include_dirs), {}};
  if (skip_tests) {
    const auto tests = std::stable_partition(listed.found.files.begin(), listed.found.files.end(),
                                             [&](const std::string& file) { return !cfamily_is_test_path(file, root, cfg); });
    listed.tests.assign(std::make_move_iterator(tests), std::make_move_iterator(listed.found.files.end()));
    listed.found.files.erase(tests, listed.found.files.end());
  }
  return listed;
}

std::string_view last_component(std::string_view text) {
  const size_t slash = text.rfind('/');
  return slash == std::string_view::npos ? text : text.substr(slash + 1);
}

class Builder {
 public:
  // `too_large` are the listed files left out for their size: an include
  // that finds one on disk is external, as one of a missing file. `tests`
  // are the test files left out: the include folders' search finds them
  // as it finds the others, and the edge to one, which ends at no node, is
  // dropped with every such edge. `folders` are the include folders below
  // the root, in search order.
  Builder(const fs::path& root, const CFamilyConfig& cfg, const std::vector<std::string>& files,
          const std::vector<std::string>& tests, const std::vector<std::string>& folders,
          const std::vector<std::string>& too_large, const shared::IgnoredFiles& ignored, std::string_view lang)
      : root_(root), tree_(root), cfg_(cfg), lang_(lang), ignored_(ignored), held_(ignored) {
    search_.emplace_back();  // the root
    for (const std::string& folder : folders) {
      if (std::optional<std::string> relative = shared::relative_text(folder, root)) {
        search_.push_back(std::move(*relative) + "/");
      }
    }
    for (const std::string& file : too_large) {
      if (std::optional<std::string> relative = shared::relative_text(file, root)) {
        too_large_.insert(std::move(*relative));
      }
    }
    by_path_.reserve(files.size());
    for (const std::string& file : files) {
      if (std::optional<std::string> relative = shared::relative_text(file, root)) {
        by_path_.insert_or_assign(std::move(*relative), file);
      }
      const std::string_view name = last_component(file);
      if (text::is_valid_utf8(name)) by_name_[std::string(name)].push_back(file);
    }
    for (const std::string& file : tests) {
      if (std::optional<std::string> relative = shared::relative_text(file, root)) {
        tests_.try_emplace(std::move(*relative), file);
      }
    }
  }

  void add_file(const std::string& file) {
    error::Result<std::optional<std::string>> bytes = shared::read_source_within_limit(reader_, file, root_, lang_);
    if (bytes && !*bytes) return;  // grown too large since it was listed, and said so
    if (!bytes || !text::is_valid_utf8(**bytes)) {
      skipped_.push_back(file);
      return;
    }
    const std::string_view source = **bytes;
    api::Node node;
    shared::set_file_path(node, file);
    const std::string id = node.id;
    node.name = std::string(last_component(id));
    node.kind = "file";
    node.attributes.emplace(cfg_.loc_attribute, count_lines(source));
    graph_.nodes.push_back(std::move(node));

    const std::string_view dir = text::folder_of(file);
    for (const Include& include : scan_includes(source, cfg_.include_directive)) {
      std::optional<std::string> target = include.angle ? resolve_angle(include.text) : resolve(dir, include.text);
      if (!target) {
        if (include.angle) count_held(file, include);
        external_include(include.text, include.line, cfg_, id, graph_.nodes, graph_.edges, externals_);
      } else if (*target != id) {
        graph_.edges.push_back(api::Edge{id, std::move(*target), cfg_.uses_kind, include.line, {}});
      }
    }
  }

  // The graph, after one warning that names the files left out and one
  // that counts the angle includes of headers below other folders.
  api::FileGraph take() && {
    if (!skipped_.empty()) {
      std::string names;
      for (const std::string_view file : skipped_) {
        names += names.empty() ? "" : ", ";
        text::append_escaped(names, shared::relative_text(file, root_).value_or(text::repair_utf8(file)));
      }
      api::log_info("⚠ " + std::to_string(skipped_.size()) + (skipped_.size() == 1 ? " file" : " files") +
                    " skipped, unreadable or not UTF-8 text: " + names);
    }
    warn_held();
    return std::move(graph_);
  }

 private:
  // The target text of a quoted include, or nothing for an external one:
  // beside the including file, then through the include folders as an
  // angle include (the root first), then by its file name. A joined path
  // that leads out of the root is never looked for on disk: whether a file
  // exists there is not the tree's to tell. The tree's own indexes are
  // still asked, as for any path that names no file.
  std::optional<std::string> resolve(std::string_view dir, std::string_view text) {
    if (!dir.empty()) {
      // Worked out on the text: a file deep below costs the bytes of its
      // path, not a path object for each folder on its way.
      const std::string joined = fileio::lexically_joined(dir, text);
      const std::optional<std::string> relative = shared::relative_text(joined, root_);
      if (relative) {
        if (const auto hit = by_path_.find(*relative); hit != by_path_.end()) return text::repair_utf8(hit->second);
      }
      if (tree_.place(joined) == fileio::Place::regular_file && !(relative && too_large_.contains(*relative))) {
        return text::repair_utf8(joined);
      }
    }
    if (std::optional<std::string> found = resolve_angle(text)) return found;
    if (const auto named = by_name_.find(last_component(text)); named != by_name_.end() && named->second.size() == 1) {
      return text::repair_utf8(named->second.front());
    }
    return std::nullopt;
  }

  // The target text of an angle-bracket include: the first include folder
  // (the root first) under which the text names a file of the language, a
  // test file left out among them. Nothing else is asked: not the disk,
  // whose other files are no header of this graph, nor the file-name index,
  // which would take a system header's name (<stdio.h>) for any file of
  // that name in the tree. The answer depends on the text alone and is kept
  // for the next file.
  std::optional<std::string> resolve_angle(std::string_view text) {
    if (const auto known = angle_.find(text); known != angle_.end()) return known->second;
    std::optional<std::string> target;
    std::string relative;
    for (const std::string& folder : search_) {
      relative = (fs::path(folder) / text).lexically_normal().native();
      if (const auto hit = by_path_.find(relative); hit != by_path_.end()) {
        target = text::repair_utf8(hit->second);
        break;
      }
      if (const auto hit = tests_.find(relative); hit != tests_.end()) {
        target = text::repair_utf8(hit->second);
        break;
      }
    }
    angle_.emplace(std::string(text), target);
    return target;
  }

  // An angle include that becomes external: counted when the tree holds the
  // header it names below some folder, another file than the includer (a
  // header that stands in for a library's own, <fmt/chrono.h> in
  // spdlog/fmt/chrono.h, includes the library's by its own path). The
  // includes of a file the ignore globs take out count for nothing, nor do
  // the folders of their headers.
  void count_held(std::string_view file, const Include& include) {
    const std::vector<Held>& headers = held_headers(include.text);
    const auto other = [&](const Held& one) { return one.file != file; };
    if (std::none_of(headers.begin(), headers.end(), other) || ignored_.contains(file)) return;
    for (const Held& one : headers) {
      if (other(one)) held_below_.insert(one.folder);
    }
    if (held_.count_as_example(file, include.line)) {
      held_.describe("includes <" + text::escape_controls(include.text) + ">", {});
    }
  }

  // A listed file of the language that an angle include names by its path
  // below a folder: "lib/x.hpp" is src/lib/x.hpp below src.
  struct Held {
    std::string_view file;
    std::string folder;
  };

  // The listed files an angle include's text names below some folder. A
  // text without a folder in it (<vector>, <stdio.h>) names none: the
  // system's headers are named so, and a file of the tree that bears such
  // a name is no sign that the include means it. Kept per text.
  const std::vector<Held>& held_headers(std::string_view text) {
    if (const auto known = held_by_text_.find(text); known != held_by_text_.end()) return known->second;
    std::vector<Held>& found = held_by_text_[std::string(text)];
    const std::string path = fs::path(text).lexically_normal().native();
    if (path.find('/') == std::string::npos || path.starts_with('/') || path.starts_with("../")) return found;
    const auto named = by_name_.find(last_component(path));
    if (named == by_name_.end()) return found;
    for (const std::string_view file : named->second) {
      const std::optional<std::string> relative = shared::relative_text(file, root_);
      if (!relative || relative->size() <= path.size() || !relative->ends_with(path)) continue;
      const size_t folder_end = relative->size() - path.size() - 1;
      if ((*relative)[folder_end] == '/') found.push_back(Held{file, relative->substr(0, folder_end)});
    }
    return found;
  }

  // "…; the headers lie below src, which is no include folder: add "src"
  // to [plugins.cpp] include_dirs".
  void warn_held() const {
    if (held_.size() == 0) return;
    const std::vector<std::string> folders(held_below_.begin(), held_below_.end());
    std::set<std::string> named;
    for (const std::string& folder : folders) named.insert(std::string(last_component(folder)));
    const std::vector<std::string> names(named.begin(), named.end());
    held_.warn(lang_, "angle include becomes an external node though the tree holds its header",
               "angle includes become external nodes though the tree holds their headers", root_,
               "the headers lie below " + shared::folder_list(folders) +
                   (folders.size() == 1 ? ", which is no include folder" : ", which are no include folders") +
                   ": add " + shared::quoted_list(names) + " to [plugins." + text::escape_controls(lang_) +
                   "] include_dirs");
  }

  const fs::path& root_;
  const fileio::TreeRoot tree_;
  fileio::UnlinkedReader reader_;  // the files, read one after the other
  const CFamilyConfig& cfg_;
  const std::string_view lang_;
  const shared::IgnoredFiles& ignored_;
  PathIndex by_path_;
  PathIndex tests_;  // the test files left out, by their relative path text
  NameIndex by_name_;
  std::vector<std::string> search_;  // the include folders below the root, "" (the root) first, each with its "/"
  std::unordered_map<std::string, std::optional<std::string>, TextHash, std::equal_to<>> angle_;
  std::unordered_set<std::string, TextHash, std::equal_to<>> too_large_;
  api::FileGraph graph_;
  ExternalIds externals_;
  std::vector<std::string_view> skipped_;
  std::unordered_map<std::string, std::vector<Held>, TextHash, std::equal_to<>> held_by_text_;
  std::set<std::string> held_below_;  // the folders below which the counted includes' headers lie
  shared::HeldImports held_;
};

}  // namespace

void external_include(std::string_view text, std::uint32_t line, const CFamilyConfig& cfg, const std::string& source,
                      std::vector<api::Node>& nodes, std::vector<api::Edge>& edges, ExternalIds& externals) {
  std::string id = cfg.external_prefix + std::string(text);
  if (externals.insert(id).second) {
    api::Node node;
    node.id = id;
    node.kind = "external";
    node.name = std::string(last_component(text));
    node.attributes.emplace(cfg.external_attribute, true);
    nodes.push_back(std::move(node));
  }
  edges.push_back(api::Edge{source, std::move(id), cfg.uses_kind, line, {}});
}

error::Result<api::FileGraph> include_graph(const std::filesystem::path& root, bool skip_tests,
                                            const CFamilyConfig& cfg, const walker::Switches& switches,
                                            std::span<const std::string> ignore_paths, std::string_view lang) {
  Listed listed = list_files(root, skip_tests, cfg, switches);
  const std::vector<std::string> too_large = shared::take_out_over_limit(listed.found.files, root, lang);
  const shared::IgnoredFiles ignored(ignore_paths, root);
  Builder builder(root, cfg, listed.found.files, listed.tests, listed.found.folders, too_large, ignored, lang);
  for (const std::string& file : listed.found.files) {
    if (auto added = shared::analysing(file, [&] { builder.add_file(file); }); !added) return std::move(added).error();
  }
  api::FileGraph graph = std::move(builder).take();
  graph.left_out.reserve(listed.tests.size() + too_large.size());
  for (const std::string& file : listed.tests) {
    graph.left_out.push_back(api::LeftOutFile{text::repair_utf8(file), api::LeftOutFile::Why::test_file});
  }
  for (const std::string& file : too_large) {
    graph.left_out.push_back(api::LeftOutFile{text::repair_utf8(file), api::LeftOutFile::Why::warned});
  }
  return graph;
}

}  // namespace plugins::cfamily
