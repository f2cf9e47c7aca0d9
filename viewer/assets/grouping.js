// Grouping ladder: the group key of a node at a level of detail (dig), the
// bounds of the ladder, group labels and focus keys between the crate and
// file dimensions. Everything derives from node ids and the grouping key.

var DIG_MIN = -12, DIG_MAX = 8;
var _groupingCache = new Map();

function clearGroupingCache() { _groupingCache = new Map(); }
function clampDig(d) { d = Math.trunc(Number(d) || 0); return Math.max(DIG_MIN, Math.min(DIG_MAX, d)); }
function relPath(id) { return String(id).replace(/^\{[^}]*\}\//, ''); }
// A node's path as written: its `path` attribute, else its id.
function nodePathText(node) { return String(nodeAttr(node, 'path') !== null ? node.path : node.id); }
function dirSegs(node) { var s = relPath(node.id).split('/'); s.pop(); return s; }
function groupingKey(level) { var g = levelUi(level).grouping; return g && typeof g.key === 'string' && g.key ? g.key : null; }
function viewTier(level) {
  if (tier === 'crate' || tier === 'file') return tier;
  return groupingKey(level) ? 'crate' : 'file';
}
function crateIdOf(level, node) {
  var k = groupingKey(level);
  if (!k) return null;
  var v = nodeAttr(node, k);
  return v === null || v === '' ? null : String(v);
}
function groupingNodes(level) { return unionGraph(level).nodes; }

function groupingFacts(level) {
  var cached = _groupingCache.get(level);
  if (cached) return cached;
  var roots = new Map(), maxFile = 0, maxUnder = 0;
  groupingNodes(level).forEach(function (n) {
    if (isExternalNode(n, level)) return;
    var segs = dirSegs(n);
    maxFile = Math.max(maxFile, segs.length);
    var c = crateIdOf(level, n);
    if (c === null) return;
    if (!roots.has(c)) { roots.set(c, segs.slice()); return; }
    var r = roots.get(c), i = 0;
    while (i < r.length && i < segs.length && r[i] === segs[i]) i++;
    r.length = i;
  });
  var dirs = new Map(), maxDepth = 0;
  roots.forEach(function (r, c) {
    var d = r.slice();
    while (d.length && ['src', 'tests', 'benches', 'lib', 'bin'].indexOf(d[d.length - 1]) >= 0) d.pop();
    dirs.set(c, d);
    maxDepth = Math.max(maxDepth, d.length);
  });
  if (groupingKey(level)) {
    groupingNodes(level).forEach(function (n) {
      var c = crateIdOf(level, n);
      if (c !== null && roots.has(c)) maxUnder = Math.max(maxUnder, dirSegs(n).length - roots.get(c).length);
    });
  }
  cached = {roots: roots, dirs: dirs, maxDepth: maxDepth, maxFile: maxFile, maxUnder: maxUnder};
  _groupingCache.set(level, cached);
  return cached;
}
function crateRoots(level) { return groupingFacts(level).roots; }
function crateDirs(level) { return groupingFacts(level).dirs; }
function maxCrateDepth(level) { return groupingFacts(level).maxDepth; }
function maxFileDepth(level) { return groupingFacts(level).maxFile; }
function maxUnderCrateDepth(level) { return groupingFacts(level).maxUnder; }
function filesDig(level) { return viewTier(level) === 'file' ? 1 : maxUnderCrateDepth(level) + 1; }
function isFilesDig(level, d) { return Math.trunc(d) >= filesDig(level); }
function digFloor(level) { return viewTier(level) === 'file' ? -maxFileDepth(level) : -maxCrateDepth(level); }
function overviewBaseDig(level) { return viewTier(level) === 'file' ? clampDig(digFloor(level) + 1) : 0; }

function autoFocusSegs(level) {
  var nodes = groupingNodes(level).filter(function (n) { return !isExternalNode(n, level); }).map(dirSegs);
  var out = [];
  for (;;) {
    var here = false, subs = new Set();
    nodes.forEach(function (s) {
      if (s.length === out.length) here = true;
      else subs.add(s[out.length]);
    });
    if (here || subs.size !== 1) return out;
    var only = subs.values().next().value;
    out.push(only);
    nodes = nodes.filter(function (s) { return s[out.length - 1] === only; });
  }
}

function groupKeyAtDig(level, node, d) {
  d = Math.trunc(d || 0);
  if (isExternalNode(node, level)) return String(nodeKindSpec(level, node.kind).plural || 'external').toLowerCase();
  if (isFilesDig(level, d)) return node.id;
  var segs = dirSegs(node);
  var crate = viewTier(level) === 'crate' ? crateIdOf(level, node) : null;
  if (crate === null) {
    var keep = Math.max(0, Math.min(segs.length, maxFileDepth(level) + d));
    return keep ? segs.slice(0, keep).join('/') : '_root';
  }
  var f = groupingFacts(level);
  if (d >= 0) {
    var root = f.roots.get(crate) || [];
    return [crate].concat(segs.slice(root.length, root.length + d)).join('/');
  }
  var dir = f.dirs.get(crate) || [];
  var cut = dir.slice(0, Math.max(0, f.maxDepth + d));
  return cut.length ? cut.join('/') : '_root';
}
function groupCountAtDig(level, d) {
  if (d < digFloor(level) || d > DIG_MAX) return undefined;
  var keys = new Set();
  groupingNodes(level).forEach(function (n) { keys.add(groupKeyAtDig(level, n, d)); });
  return keys.size;
}
function grouperForDig(level, d) { d = d || 0; return function (n) { return groupKeyAtDig(level, n, d); }; }

function groupLabel(level, key, d) {
  if (key === '_root') return '/';
  if (isFilesDig(level, d)) { var p = relPath(key); return p.slice(p.lastIndexOf('/') + 1); }
  if (viewTier(level) === 'file') return '/' + key;
  if (d > 0) {
    var parts = key.split('/'), crate = parts[0], f = groupingFacts(level);
    var dir = f.dirs.get(crate), root = f.roots.get(crate);
    if (!dir || !root) return key;
    var all = dir.concat(root.slice(dir.length), parts.slice(1));
    return all.length ? '/' + all.join('/') : key;
  }
  if (d < 0) return key;
  return key.slice(key.lastIndexOf('/') + 1);
}

function focusNodes(level) {
  if (drillGroup === null) return [];
  return groupingNodes(level).filter(function (n) { return groupKeyAtDig(level, n, drillDig) === drillGroup; });
}
function focusDirPath(level) {
  var ns = focusNodes(level);
  if (!ns.length) return '';
  var common = dirSegs(ns[0]);
  ns.forEach(function (n) {
    var s = dirSegs(n), i = 0;
    while (i < common.length && i < s.length && common[i] === s[i]) i++;
    common.length = i;
  });
  return common.length ? '/' + common.join('/') : '';
}
function focusStripBase(level) {
  var p = focusDirPath(level);
  if (!p || p === '/') return '';
  var at = p.lastIndexOf('/');
  return at <= 0 ? '' : p.slice(0, at);
}
function stripDirPrefix(base, full) {
  if (base && (full === base || full.indexOf(base + '/') === 0)) return full.slice(base.length) || '/';
  return full;
}
function nodeFullDir(node) { var s = dirSegs(node); return s.length ? '/' + s.join('/') : '/'; }

function crateKeyToFileKey(level, key) {
  if (key === null || key === undefined || key === '_root') return '_root';
  var parts = key.split('/'), root = crateRoots(level).get(parts[0]);
  if (!root) return null;
  var all = root.concat(parts.slice(1));
  return all.length ? all.join('/') : '_root';
}
function fileKeyToCrateKey(level, key) {
  if (key === null || key === undefined || key === '_root') return null;
  var segs = key.split('/'), best = null, bestLen = -1;
  crateRoots(level).forEach(function (root, crate) {
    if (root.length > segs.length || root.length <= bestLen) return;
    for (var i = 0; i < root.length; i++) if (root[i] !== segs[i]) return;
    best = crate; bestLen = root.length;
  });
  return best === null ? null : [best].concat(segs.slice(bestLen)).join('/');
}
function aggCycleStatus(statuses) {
  var b = false, c = false, both = false;
  statuses.forEach(function (s) { if (s === 'both') both = true; else if (s === 'baseline-only') b = true; else if (s === 'current-only') c = true; });
  return both || (b && c) ? 'both' : b ? 'baseline-only' : c ? 'current-only' : 'none';
}
