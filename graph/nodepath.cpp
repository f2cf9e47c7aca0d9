#include "graph/nodepath.hpp"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace graph {
namespace {

constexpr std::string_view kTargetPrefix = "{target}/";

// Whether `prefix` is a path prefix of `path`, component by component; if
// so, `rest` is what follows its components, without the separators.
bool path_prefix(std::string_view prefix, std::string_view path, std::string_view& rest) {
  if (prefix.empty()) return false;
  if ((prefix.front() == '/') != (!path.empty() && path.front() == '/')) return false;
  std::size_t i = 0, j = 0;
  while (true) {
    while (i < prefix.size() && prefix[i] == '/') ++i;
    while (j < path.size() && path[j] == '/') ++j;
    if (i == prefix.size()) {
      rest = path.substr(j);
      return true;
    }
    const std::size_t ie = std::min(prefix.find('/', i), prefix.size());
    const std::size_t je = std::min(path.find('/', j), path.size());
    if (prefix.substr(i, ie - i) != path.substr(j, je - j)) return false;
    i = ie;
    j = je;
  }
}

// The path helpers below and Relativizer's order: name and path of a root.
using Root = std::pair<std::string_view, std::string_view>;

// The roots, longest path first, equal lengths by name.
std::vector<Root> ordered_roots(const Roots& roots) {
  std::vector<Root> out;
  out.reserve(roots.size());
  for (const auto& [name, path] : roots) out.emplace_back(name, path);
  std::stable_sort(out.begin(), out.end(),
                   [](const Root& a, const Root& b) { return a.second.size() > b.second.size(); });
  return out;
}

// `id` in its root-token form, or nothing when it lies under no root.
std::optional<std::string> token_form(std::string_view id, std::string_view target, const std::vector<Root>& roots) {
  std::string_view rest;
  if (path_prefix(target, id, rest)) return std::string(kTargetPrefix) + std::string(rest);
  for (const auto& [name, path] : roots) {
    if (path_prefix(path, id, rest)) {
      std::string out;
      out.reserve(name.size() + 3 + rest.size());
      out += '{';
      out += name;
      out += "}/";
      out += rest;
      return out;
    }
  }
  return std::nullopt;
}

std::string relativize(std::string_view id, std::string_view target, const std::vector<Root>& roots) {
  if (id.empty()) return {};
  std::optional<std::string> token = token_form(id, target, roots);
  return token ? std::move(*token) : std::string(id);
}

// A node's "path" text made relative; dropped when it comes out empty or
// equal to the node's (new) id.
void relativize_path(api::Node& n, std::string_view target, const std::vector<Root>& roots) {
  auto path = n.attributes.find("path");
  if (path != n.attributes.end() && std::holds_alternative<std::string>(path->second)) {
    std::string rel = relativize(std::get<std::string>(path->second), target, roots);
    if (rel.empty() || rel == n.id) n.attributes.erase(path);
    else n.attributes.insert_or_assign("path", std::move(rel));
  }
}

}  // namespace

std::string relativize_id(std::string_view id, std::string_view target, const Roots& roots) {
  return relativize(id, target, ordered_roots(roots));
}

Relativizer::Relativizer(std::string_view target, const Roots& roots) : target_(target), roots_(ordered_roots(roots)) {}

std::string Relativizer::operator()(std::string_view id) const { return relativize(id, target_, roots_); }

void relativize_unit(api::Node& unit, const Relativizer& relative) {
  if (unit.kind != "external") unit.id = relative(unit.id);
  if (unit.parent) *unit.parent = relative(*unit.parent);
  relativize_path(unit, relative.target_, relative.roots_);
}

void relativize_to_target(std::vector<api::Node>& nodes, std::vector<api::Edge>& edges, std::string_view target,
                          const Roots& roots) {
  std::vector<api::Node>* const lists[] = {&nodes};
  relativize_to_target(lists, edges, target, roots);
}

void relativize_to_target(std::span<std::vector<api::Node>* const> node_lists, std::vector<api::Edge>& edges,
                          std::string_view target, const Roots& roots) {
  const std::vector<Root> ordered = ordered_roots(roots);
  // The ids that are renamed, wherever they are named: those of the nodes
  // that are not external. The sets view the nodes' own ids, so the ids
  // themselves are renamed last, after every reference has been looked up.
  std::size_t count = 0;
  for (const std::vector<api::Node>* nodes : node_lists) count += nodes->size();
  std::unordered_set<std::string_view> internal;
  internal.reserve(count);
  // The ids that only external nodes have keep their text everywhere.
  std::unordered_set<std::string_view> external_only;
  for (const std::vector<api::Node>* nodes : node_lists) {
    for (const api::Node& n : *nodes) {
      if (n.kind != "external") internal.insert(n.id);
      else external_only.insert(n.id);
    }
  }
  std::erase_if(external_only, [&](std::string_view id) { return internal.contains(id); });
  auto rename = [&](std::string& ref) {
    if (internal.contains(ref)) ref = relativize(ref, target, ordered);
  };
  // An edge end that names no node (a header of a folder the plugin leaves
  // out, a hidden document) is written relative too when it lies under a
  // root, so that no end depends on where the project lies.
  // The edges that name one id share its text, and share its new text
  // after: each distinct end is rewritten once.
  std::unordered_map<api::SharedText, api::SharedText, api::SharedTextHash, api::SharedTextEqual> rewritten;
  auto rewrite = [&](api::SharedText& end) {
    if (end.empty() || external_only.contains(end)) return;
    auto [it, fresh] = rewritten.try_emplace(end);
    if (fresh) {
      std::optional<std::string> token = token_form(end, target, ordered);
      it->second = token ? api::SharedText(*token) : end;
    }
    end = it->second;
  };
  // Edges come sorted by source: a repeated source becomes what the one
  // before it became.
  api::SharedText source_was, source_is;
  for (api::Edge& e : edges) {
    if (!e.source.same(source_was) || e.source.empty()) {
      source_was = e.source;
      rewrite(e.source);
      source_is = e.source;
    } else {
      e.source = source_is;
    }
    rewrite(e.target);
  }
  std::vector<bool> renamed;
  renamed.reserve(count);
  for (std::vector<api::Node>* nodes : node_lists) {
    for (api::Node& n : *nodes) {
      if (n.parent) rename(*n.parent);
      renamed.push_back(internal.contains(n.id));
    }
  }
  internal = {};
  std::size_t i = 0;
  for (std::vector<api::Node>* nodes : node_lists) {
    for (api::Node& n : *nodes) {
      if (renamed[i++]) n.id = relativize(n.id, target, ordered);
      relativize_path(n, target, ordered);
    }
  }
}

namespace nodepath {

std::string node_path(const api::Node& node) {
  auto path = node.attributes.find("path");
  if (path != node.attributes.end() && std::holds_alternative<std::string>(path->second))
    return std::get<std::string>(path->second);
  std::string_view id = node.id;
  if (id.substr(0, kTargetPrefix.size()) == kTargetPrefix) id.remove_prefix(kTargetPrefix.size());
  return std::string(id);
}

PathParts split_node_path(std::string_view path) {
  PathParts parts;
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (slash != std::string_view::npos) parts.dir = std::string(path.substr(0, slash));
  parts.name = std::string(name);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot != 0) {
    parts.stem = std::string(name.substr(0, dot));
    parts.ext = std::string(name.substr(dot + 1));
  } else {
    parts.stem = parts.name;
  }
  return parts;
}

}  // namespace nodepath
}  // namespace graph
