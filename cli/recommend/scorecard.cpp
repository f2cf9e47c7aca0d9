/*
 * Renders the text scorecard of one language's "files" level and writes it out.
 * build_recommendations picks the language, resolves the focus and the severity tiers, and finds
 * which other languages hold modules under the focus paths, then hands all of it to
 * render_scorecard. The card is a header, a table of principles with their warn and info counts
 * and top module, and a WORST MODULES listing. That listing takes one of three forms: breaches of
 * every tiered metric without a focus, one metric's ranking, or the members of chosen cycles. When
 * the focus paths match nothing, a note says so and suggests a form.
 */
#include "cli/recommend/scorecard.hpp"

#include <algorithm>
#include <limits>

#include "cli/recommend/text.hpp"
#include "cli/report/artifacts.hpp"
#include "platform/text/escape.hpp"

namespace cli::recommend {

namespace {

// How many worst modules are listed when --top is not given.
constexpr std::size_t kDefaultLimit = 15;

// Which count columns the table shows and which tiers the breach listing checks.
struct Columns {
  bool warn = true;
  bool info = true;
};

// No tiers stand for the default ones, warning and info.
Columns columns_of(std::span<const Severity> tiers) {
  if (tiers.empty()) return {};
  const auto all = [&](Severity s) {
    return std::all_of(tiers.begin(), tiers.end(), [&](Severity t) { return t == s; });
  };
  // For example, [info] turns warnings off and [warning] turns info off. [auto] or [warning, info]
  // keep both, since neither is all one tier.
  return {!all(Severity::Info), !all(Severity::Warning)};
}

struct Row {
  std::string preset;
  std::string principle;
  std::uint64_t warn = 0;
  std::uint64_t info = 0;
  std::string top_module;
};

// Every text of the card that comes from the analysed tree or its
// configuration (paths, principle and metric texts, cycle kinds) is written
// with its control characters escaped, so that a file name cannot start a
// line of its own or steer the terminal.
struct WorstModule {
  std::string_view path;  // as the level has it; escaped when written
  // One of "warn", "info" or "—", printed in a four-wide column.
  std::string_view mark;
  std::string label;
  // Names of the module's other breached metrics, printed after a "+".
  std::vector<std::string> others;
  std::uint64_t warnings = 0;
  std::uint64_t infos = 0;
  double hk = 0.0;
};

std::string principle_text(const std::string& title) {
  // Keeps what follows the first " — " of the title: "A — B" gives "B", and a title without one
  // stays whole.
  const std::size_t dash = title.find(" — ");
  return dash == std::string::npos ? title : title.substr(dash + std::string_view(" — ").size());
}

std::string top_module(const graph::LevelGraph& level, const std::string& key, const ModuleRanking& ranking) {
  if (ranking.modules.empty()) return "—";
  const api::Node& first = *ranking.modules.front();
  const std::string shown = text::escape_controls(display_path(first.id));
  if (key == "cycle") return shown + " (cycle)";
  const double v = metric_value(first, key);
  // v != v is true only for NaN, so a NaN value is shown, while a zero value leaves the path
  // alone.
  return v != 0.0 || v != v ? shown + " (" + text::escape_controls(labelled_value(level, key, v)) + ")" : shown;
}

struct Breach {
  std::string key;
  // The value over the threshold it broke, so that breaches of different metrics compare.
  double ratio;
  double value;
  bool warning;
};

double ratio_of(double v, double threshold) {
  // A threshold of 0 or below gives infinity, making that breach the worst. A value of 30 over 20
  // gives 1.5; a value of 1 over 0 gives infinity.
  return threshold <= 0.0 ? std::numeric_limits<double>::infinity() : v / threshold;
}

std::vector<WorstModule> breach_listing(const graph::LevelGraph& level, Columns checks,
                                        const check::FocusFilter& filter, std::size_t limit) {
  // The tiered metrics are gathered once, before the loop over modules.
  std::vector<std::pair<const std::string*, const api::Thresholds*>> tiered;
  for (const auto& [key, spec] : level.node_attributes) {
    if (spec.thresholds) tiered.emplace_back(&key, &*spec.thresholds);
  }
  std::vector<WorstModule> records;
  std::vector<Breach> breaches;
  for (const api::Node& node : level.nodes) {
    if (!is_module(node) || !module_in_focus(node, filter)) continue;
    breaches.clear();
    for (const auto& [key, tiers] : tiered) {
      const double v = metric_value(node, *key);
      // A metric counts at most once per module: as a warning when above the warning tier and
      // warnings are on, else as info. With warnings off, a value above both tiers counts as info.
      if (checks.warn && v > tiers->warning) {
        breaches.push_back({*key, ratio_of(v, tiers->warning), v, true});
      } else if (checks.info && v > tiers->info) {
        breaches.push_back({*key, ratio_of(v, tiers->info), v, false});
      }
    }
    // Cycle membership is a warning of ratio 1.0, checked only when warnings are on.
    if (checks.warn && is_cycle_member(node)) breaches.push_back({"cycle", 1.0, 0.0, true});
    if (breaches.empty()) continue;

    const Breach* worst = &breaches.front();
    for (const Breach& b : breaches) {
      // With >=, the last of equal ratios wins, so the cycle breach, pushed last, wins any tie.
      if (total_order_key(b.ratio) >= total_order_key(worst->ratio)) worst = &b;
    }
    // The mark starts as info and turns to warn below once any breach is a warning.
    WorstModule record{display_path(node.id), "info",
                       text::escape_controls(labelled_value(level, worst->key, worst->value)), {}, 0, 0,
                       metric_value(node, "hk")};
    for (const Breach& b : breaches) {
      (b.warning ? record.warnings : record.infos) += 1;
      // others skips only the worst key, so each other breach is named once.
      if (b.key != worst->key) record.others.push_back(text::escape_controls(metric_name(level, b.key)));
    }
    if (record.warnings > 0) record.mark = "warn";
    records.push_back(std::move(record));
  }
  // Most warnings first, then most infos, then the largest "hk", then level order.
  std::stable_sort(records.begin(), records.end(), [](const WorstModule& a, const WorstModule& b) {
    if (a.warnings != b.warnings) return a.warnings > b.warnings;
    if (a.infos != b.infos) return a.infos > b.infos;
    return total_order_key(a.hk) > total_order_key(b.hk);
  });
  // The list is cut after sorting, so the kept records are the worst.
  if (records.size() > limit) records.resize(limit);
  return records;
}

std::vector<WorstModule> metric_listing(const graph::LevelGraph& level, const std::string& key,
                                        const check::FocusFilter& filter, std::size_t limit) {
  const auto spec = level.node_attributes.find(key);
  const api::Thresholds* tiers =
      spec != level.node_attributes.end() && spec->second.thresholds ? &*spec->second.thresholds : nullptr;
  std::vector<WorstModule> records;
  // limit counts the records kept after the focus filter, so filtered modules do not use it up.
  for (const api::Node* node : rank_modules(level, key).modules) {
    if (records.size() >= limit) break;
    if (!module_in_focus(*node, filter)) continue;
    const double v = metric_value(*node, key);
    std::string_view mark = "—";
    // Marks use the tiers strictly, as rank_modules counts them.
    if (tiers && v > tiers->warning) {
      mark = "warn";
    } else if (tiers && v > tiers->info) {
      mark = "info";
    }
    // A zero value shows the label alone; a nonzero or NaN one shows the label and the rounded
    // value.
    std::string label =
        text::escape_controls(v != 0.0 || v != v ? labelled_value(level, key, v) : metric_label(level, key));
    records.push_back({display_path(node->id), mark, std::move(label), {}, 0, 0, 0.0});
  }
  return records;
}

// The cycle listing; its heading goes straight into `out`.
std::vector<WorstModule> cycle_listing(const graph::LevelGraph& level, std::optional<std::uint64_t> top,
                                       std::string& out) {
  // One cycle unless --top asks for more; the focus paths are not applied to cycle members.
  const std::vector<CycleSelection> cycles = select_cycles(level, top.value_or(1));
  // With no cycle, the plural line reads 0 cycles and no record follows, so the caller prints
  // (none).
  if (cycles.size() == 1) {
    out += "  one cycle (" + text::escape_controls(cycles.front().cycle->kind) + ", " + std::to_string(cycles.front().members.size()) +
           " modules) — all members listed; fix one cycle at a time (avoid --top 2+):\n";
  } else {
    out += "  " + std::to_string(cycles.size()) + " cycles — all members listed:\n";
  }
  std::vector<WorstModule> records;
  for (const CycleSelection& cycle : cycles) {
    for (const api::Node* member : cycle.members) {
      records.push_back({display_path(member->id), "warn", text::escape_controls(cycle.cycle->kind), {}, 0, 0, 0.0});
    }
  }
  return records;
}

void list_records(std::string& out, const std::vector<WorstModule>& records) {
  std::vector<std::string> paths;
  paths.reserve(records.size());
  std::size_t width = 0;
  for (const WorstModule& r : records) {
    paths.push_back(text::escape_controls(r.path));
    // Paths are escaped before measuring, so the padding matches the bytes written.
    width = std::max(width, paths.back().size());
  }
  for (std::size_t i = 0; i < records.size(); ++i) {
    const WorstModule& r = records[i];
    // The rank is right-aligned in 2 columns and the mark in 4, then the path is padded to the
    // longest.
    out += right(std::to_string(i + 1), 2) + " " + left(r.mark, 4) + " " + left(paths[i], width) + "  " + r.label;
    if (!r.others.empty()) {
      out += "  +";
      for (std::size_t j = 0; j < r.others.size(); ++j) out += (j ? ", " : "") + r.others[j];
    }
    out += "\n";
  }
}

std::string joined_names(std::span<const std::string> names, std::string_view separator) {
  std::string out;
  for (const std::string& name : names) {
    if (!out.empty()) out += separator;
    out += text::escape_controls(name);
  }
  return out;
}

// Which language of several the card scores, why, and how to score another.
std::string choice_line(std::string_view language, const LanguageChoice& choice) {
  std::vector<std::string> others;
  // The languages not scored, named in the hint on how to switch.
  for (const std::string& name : choice.languages) {
    if (name != language) others.push_back(name);
  }
  std::string line = "scored " + text::escape_controls(language) + ", ";
  // choice.carried is set only when the language was chosen as the one carrying the focus id.
  line += choice.carried ? "the one of the languages " + joined_names(choice.languages, ", ") + " that has '" +
                               text::escape_controls(*choice.carried) + "'"
                         : "the first by name of the languages " + joined_names(choice.languages, ", ");
  // With two languages the hint names the other one; with three or more it lists the others as
  // "<a|b>".
  if (others.size() == 1) return line + "; --language " + text::escape_controls(others.front()) + " scores the other\n";
  return line + "; --language <" + joined_names(others, "|") + "> scores another\n";
}

// The note for a focus that selects none of the modules it is judged
// against: `n` of them (`noun`), the first at `first`.
std::string unmatched_focus_note(std::size_t n, std::string_view noun, std::string_view first,
                                 std::span<const std::string> elsewhere) {
  std::string out = "  (no module matched --focus-path — 0 of " + std::to_string(n) + " " + std::string(noun) + ".\n";
  // When other languages hold modules under the focus paths, the note sends the user there rather
  // than suggesting a folder.
  if (!elsewhere.empty()) {
    return out + "   The paths hold modules of " + joined_names(elsewhere, ", ") + ": --language " +
           text::escape_controls(elsewhere.front()) + " scores them.)\n";
  }
  // The first segment of `first` serves as a folder hint. With no '/', the whole path is used, and
  // an empty one falls back to "src".
  std::string dir = text::escape_controls(first.substr(0, first.find('/')));
  if (dir.empty()) dir = "src";
  return out + "   Reported locations look like '" + dir + "/…'; did you mean --focus-path '" + dir +
         "'?  Run once without --focus-path to see the exact form.)\n";
}

}  // namespace

std::string render_scorecard(std::string_view language, const graph::LevelGraph& level,
                             std::span<const api::Principle> principles, std::span<const Severity> tiers,
                             std::optional<std::uint64_t> top, const std::optional<Focus>& focus,
                             const check::FocusFilter& filter, const LanguageChoice& choice) {
  const Columns on = columns_of(tiers);
  const std::size_t limit = top ? static_cast<std::size_t>(*top) : kDefaultLimit;
  // Counts internal modules only; the header prints this count as files.
  const auto modules = std::count_if(level.nodes.begin(), level.nodes.end(), is_module);
  // Whether the focus paths select none of the language's modules.
  const bool focus_misses = !filter.patterns.empty() && modules > 0 &&
                            std::none_of(level.nodes.begin(), level.nodes.end(), [&](const api::Node& node) {
                              return is_module(node) && module_in_focus(node, filter);
                            });
  // Such a focus says so wherever the card would otherwise list nothing,
  // with how many modules there are, and the folder of the first module
  // that lies in one as the form to give.
  const auto no_module_focused = [&] {
    std::string_view shown;
    for (const api::Node& node : level.nodes) {
      if (!is_module(node)) continue;
      const std::string_view path = display_path(node.id);
      if (shown.empty()) shown = path;
      // The first module whose path has a '/' is preferred, so the hint names a folder; failing
      // that, the first module is used.
      if (path.find('/') != std::string_view::npos) {
        shown = path;
        break;
      }
    }
    return unmatched_focus_note(static_cast<std::size_t>(modules), "modules", shown, choice.focused_elsewhere);
  };

  std::vector<const api::Principle*> presets;
  // A principle focus keeps only the rows of that id, a metric focus keeps no row, and no focus
  // keeps all rows.
  if (!focus || !focus->is_metric()) {
    for (const api::Principle& p : principles) {
      if (!focus || p.id == focus->id) presets.push_back(&p);
    }
  }
  std::optional<std::string> focus_metric;
  // focus_metric drives the listing: either the metric itself or the focused principle's sort
  // metric. With no focus, the listing shows breaches of every tiered metric.
  if (focus && focus->is_metric()) {
    focus_metric = focus->id;
  } else if (focus && !presets.empty()) {
    focus_metric = presets.front()->sort_metric;
  }

  const std::string shown_language = text::escape_controls(language);
  std::string out = "scorecard  (" + shown_language + ", " + std::to_string(modules) + " files)\n";
  if (choice.languages.size() > 1) out += choice_line(language, choice);
  out += "\n";
  if (focus && focus->is_metric()) {
    out += "focus: " +
           (focus->id == "cycle" ? std::string("cycle — dependency cycles")
                                 : text::escape_controls(metric_title(level, focus->id))) +
           "\n";
  }

  std::vector<Row> rows;
  for (const api::Principle* p : presets) {
    const ModuleRanking ranking = rank_modules(level, p->sort_metric);
    // Without a focus, a principle with no count in any shown column is dropped; with a focus, its
    // row stays even at zero.
    if (!focus_metric && (!on.warn || ranking.warn_count == 0) && (!on.info || ranking.info_count == 0)) continue;
    rows.push_back({text::escape_controls(p->id), text::escape_controls(principle_text(p->title)), ranking.warn_count,
                    ranking.info_count,
                    top_module(level, p->sort_metric, ranking)});
  }
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    if (a.warn != b.warn) return a.warn > b.warn;
    return a.info > b.info;
  });
  // A metric focus leaves no row, but it skips this early return and still goes on to its listing.
  if (rows.empty() && !focus) {
    out += "No threshold breaches for the selected severity.\n";
    return focus_misses ? out + no_module_focused() : out;
  }

  if (!rows.empty()) {
    // Columns are at least as wide as their headings; the principle column stops at 34, and longer
    // texts are cut.
    std::size_t w1 = 6, w2 = 9;
    for (const Row& r : rows) {
      w1 = std::max(w1, r.preset.size());
      w2 = std::max(w2, r.principle.size());
    }
    w2 = std::min<std::size_t>(w2, 34);
    out += left("PRESET", w1) + "  " + left("PRINCIPLE", w2);
    if (on.warn) out += "  WARN";
    if (on.info) out += "  INFO";
    out += "  TOP MODULE\n";
    for (const Row& r : rows) {
      out += left(r.preset, w1) + "  " + left(cut(r.principle, w2), w2);
      if (on.warn) out += "  " + right(std::to_string(r.warn), 4);
      if (on.info) out += "  " + right(std::to_string(r.info), 4);
      out += "  " + r.top_module + "\n";
    }
  }

  out += "\nWORST MODULES\n";
  const auto listing = [&](const check::FocusFilter& by, std::size_t most) {
    if (!focus_metric) return breach_listing(level, on, by, most);
    return metric_listing(level, *focus_metric, by, most);
  };
  std::vector<WorstModule> records;
  if (focus_metric == "cycle") {
    records = cycle_listing(level, top, out);
  } else {
    records = listing(filter, limit);
  }
  // There are three outcomes. Records are listed if there are any. Nothing listed under a cycle
  // focus, or while the paths do match modules, gives (none). Otherwise the listing runs again
  // with no filter and no limit, to say how many modules it would rank and where the first lies.
  if (!records.empty()) {
    list_records(out, records);
  } else if (focus_metric == "cycle" || !focus_misses) {
    // No focus path, or one that selects modules of the language: none of
    // them is listed.
    out += "  (none)\n";
  } else {
    const std::vector<WorstModule> all = listing(check::FocusFilter{}, std::numeric_limits<std::size_t>::max());
    // If even the unfiltered listing is empty, the note counts the language's modules instead.
    out += all.empty() ? no_module_focused()
                       : unmatched_focus_note(all.size(), "ranked modules", all.front().path, choice.focused_elsewhere);
  }
  out += "\n→ vorlix report . --plugins " + shown_language +
         " --prompt <PRINCIPLE|METRIC>   (AI fix-prompt to stdout)\n";
  return out;
}

error::Result<void> build_recommendations(const graph::Snapshot& snapshot, const ScorecardOptions& options,
                                          const report::ArtifactTarget& target) {
  // options.focus serves twice: first to pick a language when several carry it, then to resolve
  // the focus in the chosen one.
  auto chosen = pick_snapshot_language(snapshot, options.language, options.focus);
  if (!chosen.ok()) return std::move(chosen).error();
  const auto files = chosen->snapshot->graphs.find("files");
  // Both the card and the focus resolution need the "files" level; without it nothing is written.
  if (files == chosen->snapshot->graphs.end()) {
    return error::Error("snapshot has no `files` level to build recommendations from");
  }
  const graph::LevelGraph& level = files->second;
  std::optional<Focus> focus;
  if (options.focus) {
    auto resolved = resolve_focus_id(level, chosen->snapshot->principles, *options.focus);
    if (!resolved.ok()) return std::move(resolved).error();
    focus = std::move(*resolved);
  }
  auto tiers = parse_severities(options.severity);
  if (!tiers.ok()) return std::move(tiers).error();
  LanguageChoice choice;
  // The choice is filled only for a snapshot of several languages, and the language list only
  // without --language. So the card names the choice only when it was made for the user.
  if (snapshot.languages.size() > 1) {
    for (const auto& [id, language] : snapshot.languages) {
      if (!options.language) choice.languages.push_back(id);
      // Other languages are checked against the focus paths only when there are paths, so that a
      // focus that misses can point at them.
      if (id == chosen->id || options.focus_filter.patterns.empty()) continue;
      const auto other = language.graphs.find("files");
      if (other == language.graphs.end()) continue;
      const auto& nodes = other->second.nodes;
      if (std::any_of(nodes.begin(), nodes.end(), [&](const api::Node& node) {
            return is_module(node) && module_in_focus(node, options.focus_filter);
          })) {
        choice.focused_elsewhere.push_back(id);
      }
    }
    if (chosen->by_id) choice.carried = options.focus;
  }
  const std::string text = render_scorecard(chosen->id, level, chosen->snapshot->principles, *tiers, options.top,
                                            focus, options.focus_filter, choice);
  // The whole card is rendered before anything is written, and the source puts it in one piece.
  return report::write_artifact(target, report::TextSource([&text](const auto& put) { put(text); }));
}

}  // namespace cli::recommend
