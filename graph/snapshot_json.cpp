#include "graph/snapshot_json.hpp"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <unordered_map>

#include "graph/read_places.hpp"
#include "platform/text/escape.hpp"
#include "platform/text/utf8.hpp"

namespace jsonio {

bool Codec<datetime::UtcTime>::read(Input& in, datetime::UtcTime& out) {
  Kind kind;
  if (!in.peek(kind)) return false;
  if (kind != Kind::String) return in.invalid_type("an RFC 3339 formatted date and time string");
  std::string_view text;
  if (!in.read_string(text)) return false;
  auto t = datetime::parse_rfc3339(text);
  if (!t.ok()) return in.fail(t.error().message());
  out = *t;
  return true;
}

void Codec<datetime::UtcTime>::write(Emitter& e, const datetime::UtcTime& t) {
  std::string text;
  text.reserve(40);
  datetime::append_rfc3339(text, t);
  e.string(text);
}

}  // namespace jsonio

namespace graph {
namespace {

using jsonio::field;
using jsonio::Presence;
using jsonio::When;

// The texts that a level's nodes and edges are sorted by, as they are
// written: the canonical order is the order of the written texts, so an id
// with invalid bytes sorts as the U+FFFD it becomes. Only such texts (as a
// rule there are none) get a repaired copy.
// A text is known by where its characters lie, which is the same for the
// edges that share one id.
class WrittenTexts {
 public:
  void add(std::string_view s) {
    if (!text::is_valid_utf8(s)) repaired_.emplace(s.data(), text::repair_utf8(s));
  }
  std::string_view operator()(std::string_view s) const {
    if (repaired_.empty()) return s;
    const auto it = repaired_.find(s.data());
    return it == repaired_.end() ? s : std::string_view(it->second);
  }

 private:
  std::unordered_map<const char*, std::string> repaired_;
};

// The nodes and edges of a level, in canonical order when the emitter asks
// for it (the order canonicalize_snapshot_json gives the generic value).
void write_nodes(jsonio::Emitter& e, const std::vector<api::Node>& nodes) {
  if (!e.canonical()) {
    jsonio::Codec<std::vector<api::Node>>::write(e, nodes);
    return;
  }
  WrittenTexts written;
  for (const api::Node& n : nodes) written.add(n.id);
  auto by_id = [&](const api::Node* a, const api::Node* b) { return written(a->id) < written(b->id); };
  std::vector<const api::Node*> order(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) order[i] = &nodes[i];
  if (!std::is_sorted(order.begin(), order.end(), by_id)) std::stable_sort(order.begin(), order.end(), by_id);
  e.begin_array();
  for (const api::Node* n : order) jsonio::Codec<api::Node>::write(e, *n);
  e.end_array();
}

void write_edges(jsonio::Emitter& e, const std::vector<api::Edge>& edges) {
  if (!e.canonical()) {
    jsonio::Codec<std::vector<api::Edge>>::write(e, edges);
    return;
  }
  WrittenTexts written;
  const api::Edge* last = nullptr;
  for (const api::Edge& x : edges) {
    // The edges of one file come together, and share its id and their kind:
    // a text is looked at once where its characters are. A short text lies
    // inside each edge that holds it, so each copy of it is looked at.
    if (!last || x.source.data() != last->source.data()) written.add(x.source);
    written.add(x.target);
    if (!last || x.kind.data() != last->kind.data()) written.add(x.kind);
    last = &x;
  }
  auto by_ends = [&](const api::Edge& a, const api::Edge& b) {
    if (!a.source.same(b.source)) {
      if (int c = written(a.source).compare(written(b.source))) return c < 0;
    }
    if (int c = written(a.target).compare(written(b.target))) return c < 0;
    return written(a.kind) < written(b.kind);
  };
  e.begin_array();
  // The pipeline leaves edges sorted already; then they are written as they stand.
  if (std::is_sorted(edges.begin(), edges.end(), by_ends)) {
    for (const api::Edge& x : edges) jsonio::Codec<api::Edge>::write(e, x);
  } else {
    std::vector<const api::Edge*> order(edges.size());
    for (std::size_t i = 0; i < edges.size(); ++i) order[i] = &edges[i];
    std::stable_sort(order.begin(), order.end(), [&](const api::Edge* a, const api::Edge* b) { return by_ends(*a, *b); });
    for (const api::Edge* x : order) jsonio::Codec<api::Edge>::write(e, *x);
  }
  e.end_array();
}

// An estimate, on the high side, of the written size of a snapshot, so that
// its text goes into one buffer that never has to be regrown and copied.
// Room reserved beyond what is written costs no memory: its pages are never
// touched. Nodes and edges make up nearly all of a snapshot. The count stops
// once it passes `limit`, the most a caller reserves.
std::size_t estimated_size(const Snapshot& s, jsonio::Style style, std::size_t limit = SIZE_MAX) {
  const std::size_t per_member = style == jsonio::Style::Pretty ? 28 : 6;  // quotes, colon, comma, indentation
  std::size_t n = std::size_t{64} << 10;
  auto values = [&](const api::AttrMap& attrs) {
    for (const auto& [name, value] : attrs) {
      n += name.size() + per_member + 24;
      if (const auto* text = std::get_if<std::string>(&value)) n += text->size() + text->size() / 8;
    }
  };
  for (const auto& [lang, language] : s.languages) {
    for (const auto& [level, g] : language.graphs) {
      for (const api::Node& node : g.nodes) {
        if (n > limit) return n;
        n += node.id.size() + node.kind.size() + node.name.size() + (node.parent ? node.parent->size() : 0) +
             5 * per_member + 32;
        values(node.attributes);
      }
      for (const api::Edge& edge : g.edges) {
        if (n > limit) return n;
        n += edge.source.size() + edge.target.size() + edge.kind.size() + 5 * per_member + 48;
        values(edge.attributes);
      }
    }
  }
  return n + n / 8;
}

// What the values being read belong to, in front of a message about them.
std::string in_scope(const jsonio::Input& in, std::string_view message) {
  return in.scope.empty() ? std::string(message) : in.scope + ": " + std::string(message);
}

// The nodes of a level, each judged as it is read (node_fault), so that a
// node no run writes is told at its place in the text.
bool read_nodes(jsonio::Input& in, std::vector<api::Node>& out) {
  return jsonio::read_vector(in, out, [&](const api::Node& node, std::size_t at) {
    if (auto fault = node_fault(node)) return in.fail_at(at, in_scope(in, *fault));
    return true;
  });
}

// A map of `label`s (languages, levels) whose entries are read by
// `read(value, at)`, `at` being where the entry's key is: a key given twice
// is refused, as in any map, and what is said of an entry, or of what it
// holds, names it after the scope it is read within ("language `go`, level
// `files`").
template <class V, class Read>
bool read_named_entries(jsonio::Input& in, std::map<std::string, V>& out, std::string_view label, Read&& read) {
  const std::string outer = in.scope;
  const bool read_all = jsonio::read_map_object(in, out, [&](std::string_view key) {
    const std::size_t at = in.mark();
    const auto [it, fresh] = out.try_emplace(std::string(key));
    if (!fresh) return in.fail(jsonio::duplicate_field(key));
    in.scope = (outer.empty() ? std::string() : outer + ", ") + std::string(label) + " `" +
               text::escape_controls(key) + "`";
    return read(it->second, at);
  });
  in.scope = outer;
  return read_all;
}

// The languages of a snapshot.
bool read_languages(jsonio::Input& in, std::map<std::string, LanguageSnapshot>& out) {
  return read_named_entries(in, out, "language", [&](LanguageSnapshot& language, std::size_t) {
    return jsonio::Codec<LanguageSnapshot>::read(in, language);
  });
}

// The record of a level as a snapshot holds it: that of any level, but
// that its nodes are judged as they are read.
const jsonio::RecordTable<LevelGraph>& judged_level_table() {
  static const jsonio::RecordTable<LevelGraph> table = [] {
    jsonio::RecordTable<LevelGraph> judged = record_table(std::type_identity<LevelGraph>{});
    judged.fields[static_cast<std::size_t>(judged.find("nodes"))].read = [](jsonio::Input& in, LevelGraph& g) {
      return read_nodes(in, g.nodes);
    };
    return judged;
  }();
  return table;
}

// The levels of a language: each judged once read (level_ends_fault), a
// fault told at the level's name.
bool read_levels(jsonio::Input& in, std::map<std::string, LevelGraph>& out) {
  return read_named_entries(in, out, "level", [&](LevelGraph& level, std::size_t at) {
    if (!jsonio::read_record(in, level, judged_level_table())) return false;
    if (std::optional<std::string> fault = level_ends_fault(level)) return in.fail_at(at, in_scope(in, *fault));
    return true;
  });
}

}  // namespace

const jsonio::RecordTable<GitInfo>& record_table(std::type_identity<GitInfo>) {
  static const jsonio::RecordTable<GitInfo> table(
      "GitInfo", {
                     field<&GitInfo::branch>("branch"),
                     field<&GitInfo::commit>("commit"),
                     field<&GitInfo::dirty_files>("dirty_files"),
                     field<&GitInfo::origin, When::Present>("origin", Presence::OptionalDefaulted),
                     field<&GitInfo::prefix, When::NotEmpty>("prefix", Presence::Defaulted),
                     field<&GitInfo::prefix_bytes, When::NotEmpty>("prefix_bytes", Presence::Defaulted),
                 });
  return table;
}

const jsonio::RecordTable<StageTime>& record_table(std::type_identity<StageTime>) {
  static const jsonio::RecordTable<StageTime> table(
      "StageTime", {
                       field<&StageTime::stage>("stage"),
                       field<&StageTime::ms>("ms"),
                       field<&StageTime::detail, When::NotEmpty>("detail", Presence::Defaulted),
                   });
  return table;
}

const jsonio::RecordTable<CycleGroup>& record_table(std::type_identity<CycleGroup>) {
  static const jsonio::RecordTable<CycleGroup> table("CycleGroup", {
                                                                       field<&CycleGroup::kind>("kind"),
                                                                       field<&CycleGroup::nodes>("nodes"),
                                                                   });
  return table;
}

const jsonio::RecordTable<LevelUi>& record_table(std::type_identity<LevelUi>) {
  static const jsonio::RecordTable<LevelUi> table(
      "LevelUi", {
                     field<&LevelUi::default_sort, When::Present>("default_sort", Presence::OptionalDefaulted),
                     field<&LevelUi::sort>("sort"),
                     field<&LevelUi::size>("size"),
                     field<&LevelUi::filter>("filter", Presence::Defaulted),
                     field<&LevelUi::card>("card"),
                     field<&LevelUi::columns>("columns"),
                     field<&LevelUi::summary>("summary"),
                     field<&LevelUi::grouping, When::Present>("grouping", Presence::OptionalDefaulted),
                 });
  return table;
}

const jsonio::RecordTable<LevelGraph>& record_table(std::type_identity<LevelGraph>) {
  static const jsonio::RecordTable<LevelGraph> table = [] {
    auto nodes = field<&LevelGraph::nodes>("nodes");
    nodes.write = [](jsonio::Emitter& e, const LevelGraph& g) { write_nodes(e, g.nodes); };
    auto edges = field<&LevelGraph::edges>("edges");
    edges.write = [](jsonio::Emitter& e, const LevelGraph& g) { write_edges(e, g.edges); };
    return jsonio::RecordTable<LevelGraph>("LevelGraph", {
                                                             field<&LevelGraph::edge_kinds>("edge_kinds"),
                                                             field<&LevelGraph::node_attributes>("node_attributes"),
                                                             field<&LevelGraph::edge_attributes>("edge_attributes"),
                                                             field<&LevelGraph::attribute_groups>("attribute_groups"),
                                                             field<&LevelGraph::node_kinds>("node_kinds"),
                                                             field<&LevelGraph::cycle_kinds>("cycle_kinds"),
                                                             nodes,
                                                             edges,
                                                             field<&LevelGraph::cycles>("cycles"),
                                                             field<&LevelGraph::stats>("stats"),
                                                             field<&LevelGraph::ui>("ui"),
                                                         });
  }();
  return table;
}

const jsonio::RecordTable<LanguageSnapshot>& record_table(std::type_identity<LanguageSnapshot>) {
  static const jsonio::RecordTable<LanguageSnapshot> table = [] {
    auto graphs = field<&LanguageSnapshot::graphs>("graphs");
    graphs.read = [](jsonio::Input& in, LanguageSnapshot& l) { return read_levels(in, l.graphs); };
    return jsonio::RecordTable<LanguageSnapshot>(
        "LanguageSnapshot",
        {
            graphs,
            field<&LanguageSnapshot::principles, When::NotEmpty>("principles", Presence::Defaulted),
            field<&LanguageSnapshot::prompt>("prompt", Presence::Defaulted),
        });
  }();
  return table;
}

const jsonio::RecordTable<Snapshot>& record_table(std::type_identity<Snapshot>) {
  static const jsonio::RecordTable<Snapshot> table = [] {
    auto languages = field<&Snapshot::languages>("languages");
    languages.read = [](jsonio::Input& in, Snapshot& s) { return read_languages(in, s.languages); };
    return jsonio::RecordTable<Snapshot>(
      "Snapshot", {
                      field<&Snapshot::schema_version>("schema_version"),
                      field<&Snapshot::generated_at>("generated_at"),
                      field<&Snapshot::command>("command"),
                      field<&Snapshot::workspace>("workspace"),
                      field<&Snapshot::target>("target"),
                      field<&Snapshot::plugins>("plugins"),
                      field<&Snapshot::config_file, When::Present>("config_file", Presence::OptionalDefaulted),
                      field<&Snapshot::versions>("versions"),
                      field<&Snapshot::roots, When::NotEmpty>("roots", Presence::Defaulted),
                      field<&Snapshot::git, When::Present>("git", Presence::Optional),
                      field<&Snapshot::timings, When::NotEmpty>("timings", Presence::Defaulted),
                      languages,
                  });
  }();
  return table;
}

const jsonio::RecordTable<Violation>& record_table(std::type_identity<Violation>) {
  static const jsonio::RecordTable<Violation> table(
      "Violation", {
                       field<&Violation::language>("language"),
                       field<&Violation::rule>("rule"),
                       field<&Violation::group>("group"),
                       field<&Violation::graph>("graph"),
                       field<&Violation::location>("location"),
                       field<&Violation::line>("line", Presence::Optional),
                       field<&Violation::message>("message"),
                       field<&Violation::weight>("weight"),
                       field<&Violation::why, When::Present>("why", Presence::OptionalDefaulted),
                       field<&Violation::fix, When::Present>("fix", Presence::OptionalDefaulted),
                   });
  return table;
}

jsonio::Value snapshot_to_value(const Snapshot& snapshot) { return jsonio::to_value(snapshot); }

error::Result<Snapshot> snapshot_from_value(const jsonio::Value& value) {
  return jsonio::from_value<Snapshot>(value);
}

error::Result<Snapshot> snapshot_from_text(std::string_view text) { return jsonio::from_text<Snapshot>(text); }

std::string write_snapshot(const Snapshot& snapshot, jsonio::Style style) {
  std::string out;
  out.reserve(estimated_size(snapshot, style));
  jsonio::TextWriter writer(out, style);
  writer.set_canonical(true);
  jsonio::Codec<Snapshot>::write(writer, snapshot);
  return out;
}

void write_snapshot(const Snapshot& snapshot, jsonio::Style style, const std::function<void(std::string_view)>& put) {
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  std::string out;
  out.reserve(std::min(estimated_size(snapshot, style, kPiece + (kPiece >> 2)), kPiece + (kPiece >> 2)));
  jsonio::TextWriter writer(out, style);
  writer.set_canonical(true);
  writer.drain_every(kPiece, put);
  jsonio::Codec<Snapshot>::write(writer, snapshot);
  if (!out.empty()) put(out);
}

jsonio::Value violation_to_value(const Violation& v) { return jsonio::to_value(v); }

}  // namespace graph
