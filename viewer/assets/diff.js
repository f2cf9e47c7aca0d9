// Snapshot diff, cycle status and header facts of the two snapshots.

function snapLanguages(s) { return (s && s.languages && typeof s.languages === 'object') ? s.languages : {}; }
function levelGraphOf(s, l, level) {
  var lg = own(snapLanguages(s), l);
  var g = lg && own(lg.graphs, level);
  return g && typeof g === 'object' ? g : {nodes: [], edges: []};
}
function unionKeys(a, b) {
  var out = Object.keys(a || {});
  Object.keys(b || {}).forEach(function (k) { if (out.indexOf(k) < 0) out.push(k); });
  return out;
}
function edgeKey(e) { return e.source + '\u0000' + e.target + '\u0000' + e.kind; }

function diffLevel(bg, cg, level) {
  var bn = new Map(), cn = new Map(), status = new Map(), nodes = [], edges = [];
  (bg.nodes || []).forEach(function (n) { if (!isExternalNode(n, level)) bn.set(n.id, n); });
  (cg.nodes || []).forEach(function (n) { if (!isExternalNode(n, level)) cn.set(n.id, n); });
  cn.forEach(function (n, id) { var c = Object.assign({}, n, {status: bn.has(id) ? 'unchanged' : 'added'}); status.set(id, c); nodes.push(c); });
  bn.forEach(function (n, id) { if (!cn.has(id)) { var c = Object.assign({}, n, {status: 'removed'}); status.set(id, c); nodes.push(c); } });
  var known = function (e) { return status.has(e.source) && status.has(e.target); };
  var be = new Map(), ce = new Map();
  (bg.edges || []).forEach(function (e) { if (known(e)) be.set(edgeKey(e), e); });
  (cg.edges || []).forEach(function (e) { if (known(e)) ce.set(edgeKey(e), e); });
  ce.forEach(function (e, k) { edges.push(Object.assign({}, e, {status: be.has(k) ? 'unchanged' : 'added'})); });
  be.forEach(function (e, k) { if (!ce.has(k)) edges.push(Object.assign({}, e, {status: 'removed'})); });
  edges.forEach(function (e) {
    if (e.status !== 'added' && e.status !== 'removed') return;
    [e.source, e.target].forEach(function (id) { var n = status.get(id); if (n.status === 'unchanged') n.status = 'affected'; });
  });
  edges.forEach(function (e) {
    if (e.status === 'unchanged' && (status.get(e.source).status !== 'unchanged' || status.get(e.target).status !== 'unchanged')) e.status = 'affected';
  });
  return {nodes: nodes, edges: edges};
}

// Per language and level of either snapshot (the baseline's first), the
// value `fn` gives for the two sides' graphs.
function perLevel(baseline, current, fn) {
  var out = {}, bl = snapLanguages(baseline), cl = snapLanguages(current);
  unionKeys(bl, cl).forEach(function (l) {
    out[l] = {};
    unionKeys((own(bl, l) || {}).graphs, (own(cl, l) || {}).graphs).forEach(function (level) {
      out[l][level] = fn(levelGraphOf(baseline, l, level), levelGraphOf(current, l, level), level);
    });
  });
  return out;
}

function computeDiff(baseline, current) { return perLevel(baseline, current, diffLevel); }

function cycleMembership(g, level) {
  var m = new Map(), ext = externalIdSet(g, level);
  (Array.isArray(g.cycles) ? g.cycles : []).forEach(function (c, idx) {
    var members = Array.isArray(c) ? c : (c && (c.nodes || c.members)) || [];
    members.forEach(function (id) { if (!ext.has(id)) m.set(id, idx); });
  });
  return m;
}

function cyclesLevel(bg, cg, level) {
  var bm = cycleMembership(bg, level), cm = cycleMembership(cg, level);
  var ns = new Map(), counts = {'both': 0, 'baseline-only': 0, 'current-only': 0};
  var ids = Array.from(bm.keys());
  cm.forEach(function (v, id) { if (!bm.has(id)) ids.push(id); });
  ids.forEach(function (id) {
    var s = bm.has(id) && cm.has(id) ? 'both' : bm.has(id) ? 'baseline-only' : 'current-only';
    ns.set(id, s); counts[s]++;
  });
  return {
    nodeCycleStatus: ns,
    edgeCycleStatus: function (s, t) {
      var b = bm.has(s) && bm.get(s) === bm.get(t), c = cm.has(s) && cm.get(s) === cm.get(t);
      return b && c ? 'both' : b ? 'baseline-only' : c ? 'current-only' : 'none';
    },
    cycleBaseline: counts['baseline-only'], cycleCurrent: counts['current-only'], cycleBoth: counts['both']
  };
}

function computeCycles(baseline, current) { return perLevel(baseline, current, cyclesLevel); }

function lastSegment(p) { var s = String(p || '').split('/'); return s[s.length - 1]; }
function sideMeta(s) {
  if (!s) return null;
  var git = s.git && typeof s.git === 'object' ? s.git : {};
  return {
    name: git.branch || lastSegment(s.target) || 'snapshot',
    commit: git.commit ? String(git.commit).slice(0, 8) : '',
    date: s.generated_at || ''
  };
}
function computeMeta(baseline, current) {
  var p = current || baseline;
  return {
    target: (p && (lastSegment(p.target) || lastSegment(p.workspace))) || 'snapshot',
    baseline: sideMeta(baseline), current: sideMeta(current)
  };
}
