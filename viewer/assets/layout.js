// Map layout in DOT. Every value from a snapshot enters the DOT text through
// dotId, and every label through dotLabel; drawn elements carry the page's
// own ids (n0, n1, …), which _dotTable maps back to node ids and group keys.

var N_FILL = '#dbe9f4', N_COLOR = '#4d6f9c', E_COLOR = '#4d6f9c', EXT_FILL = '#f6e2c0', EXT_COLOR = '#b3801f';
var METRIC_BASE_DIAM = 0.3, METRIC_BASE_LOC = 100, METRIC_BASE_HK = 1000;
var _sizeBaseCache = null, _fanData = {in: [], out: []}, _FOCUS = {folderMode: false, focusD: 0, maxFocusD: 0};
var _dotTable = {ids: [], byKey: new Map(), kind: []};

function dotId(s) { return '"' + String(s).replace(/\\/g, '\\\\').replace(/"/g, '\\"') + '"'; }
// A label is a DOT string whose "&" is written "&amp;": Graphviz reads
// character entities in labels, and a name such as "a&amp;b.md" must be drawn
// as it is, not as "a&b.md". Its control characters are escaped, as every
// text shown to people (escapeControls).
function dotLabel(s) { return dotId(escapeControls(s).replace(/&/g, '&amp;')); }
function classToken(s) { return String(s === null || s === undefined || s === '' ? 'unknown' : s).replace(/[^A-Za-z0-9_-]/g, '_'); }

function resetDotTable() { _dotTable = {ids: [], byKey: new Map(), kind: []}; }
// The drawn id of a node id or group key; `kind` is "node", "group" or "folder".
function drawnId(key, kind) {
  var k = kind + '\u0000' + key;
  if (_dotTable.byKey.has(k)) return _dotTable.byKey.get(k);
  var id = 'n' + _dotTable.ids.length;
  _dotTable.ids.push(key);
  _dotTable.kind.push(kind);
  _dotTable.byKey.set(k, id);
  return id;
}
function dotEntry(drawn) {
  var m = /^n(\d+)$/.exec(String(drawn || ''));
  if (!m) return null;
  var i = Number(m[1]);
  return i < _dotTable.ids.length ? {key: _dotTable.ids[i], kind: _dotTable.kind[i]} : null;
}

function metricNodeVal(node, mode) {
  if (!node || !mode) return 0;
  if (mode === 'loc') return Number(nodeAttr(node, 'sloc') !== null ? node.sloc : nodeAttr(node, 'loc') !== null ? node.loc : 0) || 0;
  return Number(nodeAttr(node, mode)) || 0;
}
function metricSizeBase(nodes, mode) {
  var vals = nodes.map(function (n) { return metricNodeVal(n, mode); }).filter(function (v) { return v > 0; }).sort(function (a, b) { return a - b; });
  var m = vals.length ? vals[Math.floor(vals.length / 2)] : 0;
  return m || 1;
}
function sizeBaseFor(mode) {
  if (mode === 'loc') return METRIC_BASE_LOC;
  if (mode === 'hk') return METRIC_BASE_HK;
  return _sizeBaseCache && _sizeBaseCache.mode === mode ? _sizeBaseCache.base : 1;
}
function metricNodeDiam(v, mode) {
  var base = sizeBaseFor(mode);
  return Math.round(METRIC_BASE_DIAM * Math.sqrt(Math.max(v, base) / base) * 1000) / 1000;
}
var metricGroupDiam = metricNodeDiam;
function fmtMetricShort(v) {
  if (v >= 1e6) return Math.round(v / 1e6) + 'M';
  if (v >= 1e3) return Math.round(v / 1e3) + 'K';
  return String(Math.round(v));
}
function metricFontSize(d) { return Math.max(6, Math.round(d * 26)); }

function sideNodeIndex(snap, level) {
  var idx = new Map();
  ((levelGraphOf(snap, currentLang(), level).nodes) || []).forEach(function (n) { idx.set(n.id, n); });
  return idx;
}
function levelCycles(level) {
  var l = own(CYCLES, currentLang()) || CYCLES[Object.keys(CYCLES)[0]] || {};
  return own(l, level) || {nodeCycleStatus: new Map(), edgeCycleStatus: function () { return 'none'; }};
}
// A test of whether a node of the level is in a cycle on either side.
function inCycleTest(level) {
  var s = levelCycles(level).nodeCycleStatus;
  return function (id) { var v = s.get(id); return !!v && v !== 'none'; };
}

function circleAttrs(value, diam, fill, stroke) {
  var label = value > 0 ? fmtMetricShort(value) : '';
  return 'shape=circle style=filled fixedsize=true width=' + diam + ' label=' + dotLabel(label) + ' fontsize=' + metricFontSize(diam) +
    ' fontcolor="#333" fillcolor=' + dotId(fill) + ' color=' + dotId(stroke);
}

function fileStatement(node, level, cyc, sizing) {
  var ks = nodeKindSpec(level, node.kind), ext = isExternalNode(node, level);
  var fill = ks.fill || (ext ? EXT_FILL : N_FILL), stroke = ks.stroke || (ext ? EXT_COLOR : N_COLOR);
  var cls = 'node-' + classToken(node.kind) + ' status-' + classToken(node.status) + ' cycle-status-' + classToken(cyc.nodeCycleStatus.get(node.id) || 'none');
  var body;
  if (sizing) {
    var v = metricNodeVal(node, sizing.mode), bv = metricNodeVal(sizing.b.get(node.id), sizing.mode), cv = metricNodeVal(sizing.c.get(node.id), sizing.mode);
    var d = Math.max(metricNodeDiam(bv, sizing.mode), metricNodeDiam(cv, sizing.mode));
    if (!bv && !cv) d = metricNodeDiam(v, sizing.mode);
    body = circleAttrs(v, d, fill, stroke);
  } else {
    body = 'label=' + dotLabel(node.name || relPath(node.id).split('/').pop()) + ' fillcolor=' + dotId(fill) + ' color=' + dotId(stroke);
  }
  return drawnId(node.id, 'node') + ' [' + body + ' class=' + dotId(cls) + ']';
}

function passesFilter(node, cyc) {
  if (!nodeFilter) return true;
  if (nodeFilter === 'cycle') return cyc.nodeCycleStatus.has(node.id);
  return Number(nodeAttr(node, nodeFilter)) > 0;
}

function groupAggregate(members, sizing) {
  var b = 0, c = 0, o = 0;
  members.forEach(function (n) {
    b += metricNodeVal(sizing.b.get(n.id), sizing.mode);
    c += metricNodeVal(sizing.c.get(n.id), sizing.mode);
    o += metricNodeVal(n, sizing.mode);
  });
  return b || c ? Math.max(b, c) : o;
}

// Writes the edges between drawn elements and returns them as drawn: the
// indices of their ends in the DOT table and whether they rank (flow).
function emitEdges(lines, edges, rendered, level, cyc, withClasses) {
  var drawn = new Set(), flowPairs = new Set(), out = [];
  [true, false].forEach(function (flowPass) {
    edges.forEach(function (e) {
      if (edgeIsFlow(level, e.kind) !== flowPass) return;
      var s = rendered.get(e.source), t = rendered.get(e.target);
      if (s === undefined || t === undefined || s === t) return;
      var pair = s + '->' + t;
      if (drawn.has(pair) || (!flowPass && flowPairs.has(pair))) return;
      drawn.add(pair);
      if (flowPass) flowPairs.add(pair);
      var attrs = 'color="' + E_COLOR + '" style="' + (flowPass ? 'solid' : 'dashed') + '"';
      var cls = [];
      if (withClasses) cls.push('edge-' + classToken(e.kind), 'status-' + classToken(e.status), 'cycle-status-' + classToken(cyc.edgeCycleStatus(e.source, e.target)));
      if (!flowPass) { attrs += ' constraint=false'; cls.push('edge-nonflow'); }
      if (cls.length) attrs += ' class=' + dotId(cls.join(' '));
      lines.push('  ' + s + ' -> ' + t + ' [' + attrs + ']');
      out.push({s: Number(s.slice(1)), t: Number(t.slice(1)), flow: flowPass});
    });
  });
  return out;
}

// Bounds on Graphviz's layout work. dot ranks the nodes, gives every edge a
// virtual node on each rank it crosses, and then runs network simplex
// (ranking, placement) and crossing minimisation, each pass walking that
// whole layered graph. Unbounded, the passes can run for many minutes: a
// ring of files that also all import one module spans the ring's length
// with every edge to that module, so the layered graph grows with the
// square of the ring. Graphs whose layered size stays within
// LAYOUT_FREE_SIZE are laid out unbounded (their layout is unchanged); above
// it, passes are capped so that passes times size stays within LAYOUT_WORK,
// through dot's own limits: nslimit (placement), nslimit1 (ranking), both
// counted per node, and mclimit (crossing minimisation, 24 passes at 1).
var LAYOUT_FREE_SIZE = 2000, LAYOUT_WORK = 1e7, MC_PASS_COST = 10, MC_PASSES = 24;

// The size of the layered graph, with ranks estimated as dot assigns them:
// the back edges of a depth-first search reversed, every node as early as
// the ranking edges allow, then, latest first, a node with more ranking
// edges out than in as late as they allow.
function layeredSize(n, edges) {
  var succ = [], preds = [], indeg = new Int32Array(n), rank = new Int32Array(n), i;
  for (i = 0; i < n; i++) { succ.push([]); preds.push([]); }
  var ranking = edges.filter(function (e) { return e.flow; });
  var reversed = backEdges(n, ranking);
  ranking.forEach(function (e, k) {
    var from = reversed[k] ? e.t : e.s, to = reversed[k] ? e.s : e.t;
    succ[from].push(to);
    preds[to].push(from);
    indeg[to]++;
  });
  var order = [];
  for (i = 0; i < n; i++) if (!indeg[i]) order.push(i);
  for (i = 0; i < order.length; i++) {
    var v = order[i];
    succ[v].forEach(function (w) {
      rank[w] = Math.max(rank[w], rank[v] + 1);
      if (!--indeg[w]) order.push(w);
    });
  }
  for (i = order.length - 1; i >= 0; i--) {
    var u = order[i];
    if (succ[u].length <= preds[u].length) continue;
    var late = Infinity;
    succ[u].forEach(function (w) { late = Math.min(late, rank[w] - 1); });
    rank[u] = late;
  }
  var size = n;
  edges.forEach(function (e) { size += Math.max(0, Math.abs(rank[e.t] - rank[e.s]) - 1); });
  return size;
}
// Marks the edges that close a cycle in a depth-first search over the nodes
// in order, as dot reverses them before ranking.
function backEdges(n, edges) {
  var out = [], state = new Uint8Array(n), next = new Int32Array(n), back = new Uint8Array(edges.length), stack = [], i;
  for (i = 0; i < n; i++) out.push([]);
  edges.forEach(function (e, k) { out[e.s].push(k); });
  for (var root = 0; root < n; root++) {
    if (state[root]) continue;
    state[root] = 1;
    stack.push(root);
    while (stack.length) {
      var v = stack[stack.length - 1];
      if (next[v] === out[v].length) { state[v] = 2; stack.pop(); continue; }
      var k = out[v][next[v]++], w = edges[k].t;
      if (state[w] === 1) back[k] = 1;
      else if (!state[w]) { state[w] = 1; stack.push(w); }
    }
  }
  return back;
}
// The DOT line of the bounds for `n` drawn nodes and the drawn edges, or
// empty text when the graph is laid out unbounded.
function layoutLimits(n, edges) {
  var size = layeredSize(n, edges);
  if (size <= LAYOUT_FREE_SIZE) return '';
  var place = Math.max(1, Math.floor(LAYOUT_WORK / size));
  var rank = Math.max(1, Math.floor(LAYOUT_WORK / (n + edges.length)));
  var passes = Math.min(MC_PASSES, Math.max(1, Math.floor(LAYOUT_WORK / (MC_PASS_COST * size))));
  var per = function (a, b) { return String(Number((a / b).toPrecision(6))); };
  return '  graph [nslimit="' + per(place, n) + '" nslimit1="' + per(rank, n) + '" mclimit="' + per(passes, MC_PASSES) + '"]';
}

function buildDOT(nodes, edges, level) {
  resetDotTable();
  var mode = nodeSizeMode, cyc = levelCycles(level);
  var sizing = null;
  if (mode) {
    _sizeBaseCache = {mode: mode, base: metricSizeBase(nodes, mode)};
    sizing = {mode: mode, b: sideNodeIndex(BASELINE, level), c: sideNodeIndex(CURRENT, level)};
  }
  _fanData = {in: [], out: []};
  var lines = ['digraph {', '  rankdir=LR', '  graph [bgcolor="white" fontname="Helvetica" pad="0.1" nodesep="0.12" ranksep="0.6"]', '  edge  [arrowsize=0.6]',
    mode ? '  node  [shape=circle style=filled fixedsize=true width=0.3]'
      : '  node  [shape=box style=filled fontname="Helvetica" fontsize=11 margin="0.044,0.022" height=0 width=0]', ''];
  var head = lines.length;  // the limits, when any, go after the header
  var drawn = drillGroup === null ? buildOverview(lines, nodes, edges, level, cyc, sizing) : buildDrilled(lines, nodes, edges, level, cyc, sizing);
  var limits = layoutLimits(_dotTable.ids.length, drawn);
  if (limits) lines.splice(head, 0, limits);
  lines.push('}');
  return lines.join('\n');
}

function clusterLines(lines, name, label, body) {
  lines.push('  subgraph ' + name + ' {', '    label=' + dotLabel(label) + ' style=filled fillcolor="#f7f7f7" color="#cccccc" fontcolor="#666666" fontname="Helvetica" fontsize=11');
  body.forEach(function (b) { lines.push('    ' + b); });
  lines.push('  }');
}

function buildOverview(lines, nodes, edges, level, cyc, sizing) {
  var grouper = grouperForDig(level, dig), groups = new Map(), rendered = new Map();
  nodes.forEach(function (n) {
    if (!passesFilter(n, cyc)) return;
    var k = grouper(n);
    if (!groups.has(k)) groups.set(k, []);
    groups.get(k).push(n);
  });
  var crateColour = viewTier(level) === 'crate' && dig === 0 && groupingKey(level);
  var filesLevel = isFilesDig(level, dig);
  var statements = new Map();
  groups.forEach(function (members, key) {
    var cls = 'cycle-status-' + aggCycleStatus(members.map(function (n) { return cyc.nodeCycleStatus.get(n.id) || 'none'; }));
    var id = drawnId(key, filesLevel ? 'node' : 'group');
    members.forEach(function (n) { rendered.set(n.id, id); });
    var st;
    if (filesLevel) st = fileStatement(members[0], level, cyc, sizing);
    else if (sizing) {
      var agg = groupAggregate(members, sizing);
      st = id + ' [' + circleAttrs(agg, metricGroupDiam(agg, sizing.mode), crateColour ? '#ffd4d4' : N_FILL, N_COLOR) + ' class=' + dotId(cls) + ']';
    } else {
      st = id + ' [label=' + dotLabel(groupLabel(level, key, dig) + ' (' + members.length + ')') + ' fillcolor=' + dotId(crateColour ? '#ffd4d4' : '#ffffff') +
        ' color="' + N_COLOR + '" fontname="Helvetica" fontsize=11 class=' + dotId(cls) + ']';
    }
    statements.set(key, st);
  });
  var n = 0;
  if (filesLevel) {
    var folderDig = filesDig(level) - 1, folders = new Map();
    groups.forEach(function (members, key) {
      var fk = groupKeyAtDig(level, members[0], folderDig);
      if (!folders.has(fk)) folders.set(fk, []);
      folders.get(fk).push(statements.get(key));
    });
    folders.forEach(function (body, fk) { clusterLines(lines, 'cluster_files_' + (n++), groupLabel(level, fk, folderDig), body); });
  } else if (viewTier(level) === 'crate' && dig > 0) {
    var crates = new Map(), outside = [];
    groups.forEach(function (members, key) {
      if (members.every(function (m) { return isExternalNode(m, level); })) { outside.push(statements.get(key)); return; }
      var c = key.split('/')[0];
      if (!crates.has(c)) crates.set(c, []);
      crates.get(c).push(statements.get(key));
    });
    crates.forEach(function (body, c) { clusterLines(lines, 'cluster_crate_' + (n++), c, body); });
    outside.forEach(function (s) { lines.push('  ' + s); });
  } else {
    statements.forEach(function (s) { lines.push('  ' + s); });
  }
  return emitEdges(lines, edges, rendered, level, cyc, filesLevel);
}

function buildDrilled(lines, nodes, edges, level, cyc, sizing) {
  lines.push('  newrank=true');
  var focus = nodes.filter(function (n) { return groupKeyAtDig(level, n, drillDig) === drillGroup && passesFilter(n, cyc); });
  var maxFocusD = 0;
  focus.forEach(function (n) { maxFocusD = Math.max(maxFocusD, underDepthOf(level, n)); });
  var minFz = -Math.max(0, maxFocusD - drillDig), D = focusDig - minFz, frontier = drillDig + D + 1;
  var rendered = new Map(), boxes = new Map(), dirs = new Map(), base = focusStripBase(level);
  focus.forEach(function (n) {
    if (underDepthOf(level, n) - drillDig <= D) {
      rendered.set(n.id, drawnId(n.id, 'node'));
      var d = nodeFullDir(n);
      if (!dirs.has(d)) dirs.set(d, []);
      dirs.get(d).push(n);
    } else {
      var k = groupKeyAtDig(level, n, frontier);
      rendered.set(n.id, drawnId(k, 'folder'));
      if (!boxes.has(k)) boxes.set(k, []);
      boxes.get(k).push(n);
    }
  });
  _FOCUS = {folderMode: boxes.size > 0, focusD: frontier, maxFocusD: maxFocusD};
  boxes.forEach(function (members, k) {
    var cls = 'cycle-status-' + aggCycleStatus(members.map(function (n) { return cyc.nodeCycleStatus.get(n.id) || 'none'; }));
    var id = drawnId(k, 'folder');
    if (sizing) {
      var agg = groupAggregate(members, sizing);
      lines.push('  ' + id + ' [' + circleAttrs(agg, metricGroupDiam(agg, sizing.mode), '#ececec', '#bbbbbb').replace('fontcolor="#333"', 'fontcolor="#555555"') + ' class=' + dotId(cls) + ']');
    } else {
      var label = stripDirPrefix(base, '/' + (viewTier(level) === 'file' ? k : groupLabel(level, k, frontier).replace(/^\//, '')));
      lines.push('  ' + id + ' [label=' + dotLabel(label + ' (' + members.length + ')') + ' fillcolor="#ececec" color="#bbbbbb" fontcolor="#555555" fontname="Helvetica" fontsize=11 class=' + dotId(cls) + ']');
    }
  });
  var c = 0;
  dirs.forEach(function (members, d) {
    clusterLines(lines, 'cluster_' + (c++), stripDirPrefix(base, d), members.map(function (n) { return fileStatement(n, level, cyc, sizing); }));
  });
  var inFocus = new Set(focus.map(function (n) { return n.id; }));
  computeFanData(edges, nodes, inFocus, rendered, level);
  return emitEdges(lines, edges.filter(function (e) { return inFocus.has(e.source) && inFocus.has(e.target); }), rendered, level, cyc, true);
}

function computeFanData(edges, nodes, inFocus, rendered, level) {
  var byId = new Map();
  nodes.forEach(function (n) { byId.set(n.id, n); });
  var sides = {in: new Map(), out: new Map()}, callers = new Set();
  edges.forEach(function (e) {
    var si = inFocus.has(e.source), ti = inFocus.has(e.target);
    if (si === ti) return;
    var far = byId.get(si ? e.target : e.source);
    if (!far || isExternalNode(far, level)) return;
    var dir = ti ? 'in' : 'out', crate = crateIdOf(level, far) || groupKeyAtDig(level, far, drillDig);
    if (dir === 'in') callers.add(crate);
    var m = sides[dir];
    if (!m.has(crate)) m.set(crate, {crate: crate, files: new Set(), b: false, c: false, our: new Map()});
    var entry = m.get(crate), flow = edgeIsFlow(level, e.kind);
    if (flow) entry.files.add(far.id);
    if (e.status !== 'added') entry.b = true;
    if (e.status !== 'removed') entry.c = true;
    var fid = rendered.get(ti ? e.target : e.source);
    var o = entry.our.get(fid) || {fid: fid, flow: false, status: e.status};
    o.flow = o.flow || flow;
    entry.our.set(fid, o);
  });
  ['in', 'out'].forEach(function (dir) {
    sides[dir].forEach(function (en) {
      if (dir === 'out' && callers.has(en.crate)) return;
      _fanData[dir].push({crate: en.crate, count: en.files.size, status: en.b && en.c ? 'unchanged' : en.b ? 'removed' : 'added', our: Array.from(en.our.values())});
    });
  });
}
