// Drill navigation, the breadcrumb and the map's node handlers. Drawn
// elements are mapped back to nodes through the DOT table (n0, n1, …).

var FOCUS_NODE_BUDGET = 20;
var _lastMinFz = 0;

function underDepthOf(level, node) {
  var segs = dirSegs(node).length, crate = viewTier(level) === 'crate' ? crateIdOf(level, node) : null;
  if (crate !== null && crateRoots(level).has(crate)) return Math.max(0, segs - crateRoots(level).get(crate).length);
  return segs - maxFileDepth(level);
}
function focusMinFz(level) {
  var deepest = 0, ns = focusNodes(level);
  ns.forEach(function (n) { deepest = Math.max(deepest, underDepthOf(level, n)); });
  return -Math.max(0, deepest - drillDig);
}
function focusRenderCount(level, fz) {
  var D = fz - focusMinFz(level), count = 0, boxes = new Set();
  focusNodes(level).forEach(function (n) {
    if (underDepthOf(level, n) - drillDig <= D) count++;
    else boxes.add(groupKeyAtDig(level, n, drillDig + D + 1));
  });
  return count + boxes.size;
}
function landingFocusDig(level) {
  var min = focusMinFz(level), best = min;
  for (var fz = min; fz <= 0; fz++) if (focusRenderCount(level, fz) < FOCUS_NODE_BUDGET) best = fz;
  return best;
}
function digOfKeyForTier(level, key, t) {
  var n = key === '_root' ? 0 : key.split('/').length;
  return t === 'crate' ? n - 1 : n - maxFileDepth(level);
}
// The dig at which a focus key holds its whole group on the level's
// current dimension. The address carries the key alone, so this is how a
// focus is restored from it, and every drill sets its dig the same way: a
// box of the overview whose key stands for more files at a coarser dig
// (such as a folder's own files beside its sub-folders) drills into the
// whole folder, as a reload of the resulting address shows it. On the crate
// tier a key that starts with no crate is a folder above the crates, as the
// overview shows them when digging out.
function focusKeyDig(level, key) {
  var t = viewTier(level);
  if (t === 'crate' && (key === '_root' || !crateRoots(level).has(key.split('/')[0])))
    return (key === '_root' ? 0 : key.split('/').length) - maxCrateDepth(level);
  return digOfKeyForTier(level, key, t);
}
function focusFolderTarget(level, node) {
  var d = underDepthOf(level, node);
  return {dig: d, key: groupKeyAtDig(level, node, d)};
}

function afterNavigation(level, push) {
  renderBreadcrumb(level);
  if (push) navPushView(); else navReplaceView();
  markViewsUnrendered();
  renderView(activeView(), {fit: true});
}
function drillIntoGroup(key, level) {
  var node = unionNode(level, key);
  if (node) { if (openModalForNode(node.id, level)) navPush(level, node.id); return; }
  drillGroup = key;
  drillDig = focusKeyDig(level, key);
  focusDig = landingFocusDig(level);
  afterNavigation(level, true);
}
function drillOutOfGroup(level) {
  drillGroup = null;
  focusDig = 0;
  afterNavigation(level, true);
}
function switchTier(t, level) {
  closeTierMenus();
  if (t === viewTier(level)) { if (drillGroup !== null) drillOutOfGroup(level); return; }
  var key = null;
  if (drillGroup !== null) {
    var segs = drillGroup.split('/');
    while (segs.length && key === null) {
      var k = segs.join('/');
      key = t === 'file' ? crateKeyToFileKey(level, k) : fileKeyToCrateKey(level, k);
      segs.pop();
    }
  }
  tier = t;
  clearGroupingCache();
  if (key !== null && key !== '_root') {
    drillGroup = key;
    drillDig = digOfKeyForTier(level, key, t);
    focusDig = landingFocusDig(level);
  } else {
    drillGroup = null;
    focusDig = 0;
    dig = overviewBaseDig(level);
  }
  afterNavigation(level, false);
}
function lensInfo(level) {
  if (drillGroup !== null) {
    var min = _lastMinFz;
    return {depth: focusDig - min, canCollapse: focusDig > min, canReveal: focusDig < 0,
      cur: focusRenderCount(level, focusDig), less: focusRenderCount(level, Math.max(min, focusDig - 1)), more: focusRenderCount(level, Math.min(0, focusDig + 1))};
  }
  var floor = digFloor(level), ceil = Math.max(dig, 0);
  while (ceil < DIG_MAX && groupCountAtDig(level, ceil + 1) !== undefined && groupCountAtDig(level, ceil + 1) !== groupCountAtDig(level, ceil)) ceil++;
  if (dig > ceil) dig = ceil;
  return {depth: dig - overviewBaseDig(level), canCollapse: dig > floor, canReveal: dig < ceil,
    cur: groupCountAtDig(level, dig), less: groupCountAtDig(level, dig - 1), more: groupCountAtDig(level, dig + 1)};
}
function setDig(delta, level) {
  if (drillGroup !== null) {
    var nf = Math.max(_lastMinFz, Math.min(0, focusDig + delta));
    if (nf === focusDig) return;
    focusDig = nf;
  } else {
    var nd = clampDig(dig + delta);
    if (nd === dig) return;
    dig = nd;
  }
  renderBreadcrumb(level);
  navReplaceView();
  renderView(activeView(), {fit: true});
}

function tierLabel(level, t) { return t === 'crate' ? groupingKey(level) + 's' : 'files'; }
function tierAnchorHtml(level, t) {
  if (!groupingKey(level)) return '<span class="crumb-label">files</span>';
  return '<span class="tier-anchor"><button class="crumb-btn tier-btn" title="Switch dimension (crates ⇄ files)">' + escHtml(tierLabel(level, t)) + ' ▾</button>' +
    '<span class="tier-menu" hidden><button data-tier="crate" class="' + (t === 'crate' ? 'on' : '') + '">crates</button>' +
    '<button data-tier="file" class="' + (t === 'file' ? 'on' : '') + '">files</button></span></span>';
}
function closeTierMenus() { document.querySelectorAll('.tier-menu').forEach(function (m) { m.hidden = true; }); }
function handleTierToggle(ev) {
  var btn = ev.target.closest('.tier-btn');
  if (!btn) return;
  var menu = btn.parentNode.querySelector('.tier-menu');
  var open = menu.hidden;
  closeTierMenus();
  menu.hidden = !open;
  ev.stopPropagation();
}
document.addEventListener('click', function (ev) { if (!ev.target.closest || !ev.target.closest('.tier-anchor')) closeTierMenus(); });

function crumb(label, count, html) {
  return '<span class="crumb">' + (html || escHtml(label)) + '<span class="crumb-count">' + (count === undefined || count === null ? '' : escHtml(fmtNum(count))) + '</span></span>';
}
function renderBreadcrumb(level) {
  var view = viewOfLevel(level);
  if (!view) return;
  var t = viewTier(level), parts = [];
  parts.push(crumb('', null, tierAnchorHtml(level, t)));
  var rootCount = t === 'crate' ? groupCountAtDig(level, 0) : unionGraph(level).nodes.length;
  var rootLabel = t === 'crate' ? 'all' : 'root';
  parts.push(crumb(rootLabel, rootCount, drillGroup === null ? '<span class="crumb-current">' + rootLabel + '</span>'
    : '<button class="crumb-btn" data-crumb="root" title="Show the whole overview">' + rootLabel + '</button>'));
  if (drillGroup !== null) {
    var segs = drillGroup === '_root' ? [] : drillGroup.split('/');
    segs.forEach(function (seg, i) {
      var key = segs.slice(0, i + 1).join('/'), d = focusKeyDig(level, key);
      var count = unionGraph(level).nodes.filter(function (n) { return groupKeyAtDig(level, n, d) === key; }).length;
      var last = i === segs.length - 1;
      parts.push(crumb(seg, count, last ? '<span class="crumb-current">' + escHtml(seg) + '</span>'
        : '<button class="crumb-btn" data-chip="' + i + '">' + escHtml(seg) + '</button>'));
    });
  }
  var lens = lensInfo(level);
  if (lens.canCollapse || lens.canReveal) {
    parts.push('<span class="crumb lens"><button class="crumb-btn" data-lens="-1" title="Collapse one level"' + (lens.canCollapse ? '' : ' disabled') + '>⊟<span class="crumb-count">' + (lens.canCollapse && lens.less !== undefined ? escHtml(fmtNum(lens.less)) : '') + '</span></button>' +
      '<span class="lens-depth" title="reveal depth">depth ' + lens.depth + '<span class="crumb-count">' + (lens.cur !== undefined ? escHtml(fmtNum(lens.cur)) : '') + '</span></span>' +
      '<button class="crumb-btn" data-lens="1" title="Reveal one level deeper"' + (lens.canReveal ? '' : ' disabled') + '>⊞<span class="crumb-count">' + (lens.canReveal && lens.more !== undefined ? escHtml(fmtNum(lens.more)) : '') + '</span></button></span>');
  }
  view.querySelectorAll('.drill-breadcrumb').forEach(function (bc) {
    bc.innerHTML = parts.join('<span class="crumb-sep">›</span>');
    bc.hidden = false;
    bc.onclick = function (ev) {
      var b = ev.target.closest('button');
      if (!b || b.disabled) return;
      if (b.classList.contains('tier-btn')) { handleTierToggle(ev); return; }
      if (b.dataset.tier) { switchTier(b.dataset.tier, level); return; }
      if (b.dataset.crumb === 'root') { drillOutOfGroup(level); return; }
      if (b.dataset.chip !== undefined) { drillIntoGroup(segs0(drillGroup, Number(b.dataset.chip)), level); return; }
      if (b.dataset.lens) setDig(Number(b.dataset.lens), level);
    };
  });
}
function segs0(key, i) { return key.split('/').slice(0, i + 1).join('/'); }

// Hover, edge highlighting, the status bar and selection of one render.
// Drawn elements carry the page's own ids (n0, n1, …), looked up in the DOT
// table; cluster labels are read back from the drawing.
var HOVER_DELAY = 70, OPEN_SRC_KEY = 'Alt';
var _gNodeMap = {}, _gAggMap = {};

function isMacPlatform() {
  var p = (navigator.platform || '') + ' ' + (navigator.userAgent || '');
  return /Mac|iPhone|iPad|iPod/.test(p);
}
function isOpenSrcClick(ev) { return !!ev.altKey; }
function kbdHintsHtml() {
  return '<span class="kbd-hint"><kbd>⇧ Shift</kbd> + click — select node</span>' +
    '<span class="kbd-hint"><kbd>' + (isMacPlatform() ? '⌥ Option' : OPEN_SRC_KEY) + '</kbd> + click — view source</span>' +
    '<span class="kbd-hint kbd-toggle"><kbd>t</kbd> — toggle baseline/current</span>';
}

function statusJoin(parts) { return parts.join('  ·  '); }
function statusLineFor(node, level) {
  var segs = String(node.id).split('/'), name = node.name || segs[segs.length - 1] || node.id;
  var parts = [name], rel = relPath(node.path || node.id);
  if (rel !== name) parts.push(rel);
  var gk = groupingKey(level);
  if (gk && nodeAttr(node, gk) !== null && nodeAttr(node, gk) !== '') parts.push(gk + ': ' + node[gk]);
  (Array.isArray(levelUi(level).card) ? levelUi(level).card : []).forEach(function (k) {
    if (nodeAttr(node, k) !== null) parts.push(attrShort(level, k) + ': ' + fmtMetricShort(Number(node[k]) || 0));
  });
  if (nodeAttr(node, 'fan_in') !== null) parts.push('fan-in: ' + node.fan_in);
  if (nodeAttr(node, 'fan_out') !== null) parts.push('fan-out: ' + node.fan_out);
  return statusJoin(parts);
}
// Per group key: member files, distinct folders, summed sloc and hk, members
// in a cycle and the members' common directory.
function computeGroupStats(level, grouper) {
  var out = new Map(), cyc = levelCycles(level);
  unionGraph(level).nodes.forEach(function (n) {
    var key = grouper(n), s = out.get(key);
    if (!s) { s = {key: key, files: 0, dirs: new Set(), sloc: 0, hk: 0, cycles: 0, common: null}; out.set(key, s); }
    var segs = dirSegs(n);
    s.files++;
    s.dirs.add(segs.join('/'));
    var size = Number(nodeAttr(n, 'sloc') !== null ? n.sloc : nodeAttr(n, 'loc'));
    if (isFinite(size)) s.sloc += size;
    if (isFinite(Number(nodeAttr(n, 'hk')))) s.hk += Number(nodeAttr(n, 'hk'));
    var cs = cyc.nodeCycleStatus.get(n.id);
    if (cs && cs !== 'none') s.cycles++;
    if (s.common === null) s.common = segs.slice();
    else { var i = 0; while (i < s.common.length && i < segs.length && s.common[i] === segs[i]) i++; s.common.length = i; }
  });
  out.forEach(function (s) { s.folders = s.dirs.size; s.common = '/' + (s.common || []).join('/'); delete s.dirs; });
  return out;
}
function statusLineForGroup(stats) {
  var key = stats.key === '_root' ? '/' : stats.key, parts = [key];
  var bare = function (s) { return String(s).replace(/^[\u2192\s\/]+/, ''); };
  if (stats.common !== '/' && bare(stats.common) !== bare(key)) parts.push(stats.common);
  if (stats.files) parts.push('files: ' + stats.files);
  if (stats.folders) parts.push('folders: ' + stats.folders);
  if (stats.sloc > 0) parts.push('sloc: ' + fmtMetricShort(stats.sloc));
  if (stats.hk > 0) parts.push('hk: ' + fmtMetricShort(stats.hk));
  if (stats.cycles > 0) parts.push('in cycle: ' + stats.cycles);
  return statusJoin(parts);
}
function clusterStatusLine(label, nodes, edges) {
  var parts = [label];
  if (nodes) parts.push(nodes + (nodes === 1 ? ' node' : ' nodes'));
  if (edges) parts.push(edges + (edges === 1 ? ' edge' : ' edges'));
  return statusJoin(parts);
}

function statusBarOf(frame) { return frame.parentNode.querySelector('.svg-status-bar'); }
function showStatus(frame, text) { var b = statusBarOf(frame); if (b) { b.textContent = escapeControls(text); b.hidden = false; } }
function hideStatus(frame) { var b = statusBarOf(frame); if (b) { b.hidden = true; b.textContent = ''; } }

// The shared settle timer of a frame's hover effects on edges and clusters.
function scheduleHover(frame, fn) {
  clearTimeout(frame._hoverTimer);
  frame._hoverTimer = setTimeout(fn, HOVER_DELAY);
}
function applyEdgeHighlight(frame, drawnIds, leaf) {
  var mine = new Set();
  drawnIds.forEach(function (d) { (frame._edgesOf.get(d) || []).forEach(function (g) { mine.add(g); }); });
  frame.classList.add('node-hovered');
  frame.classList.toggle('leaf-hovered', !!leaf);
  frame._edgeEls.forEach(function (g) {
    var on = mine.has(g);
    g.classList.toggle('edge-connected', on);
    g.classList.toggle('edge-dim', !on);
  });
}
function clearEdgeHighlight(frame) {
  frame.classList.remove('node-hovered', 'leaf-hovered');
  (frame._edgeEls || []).forEach(function (g) { g.classList.remove('edge-connected', 'edge-dim'); });
}
// The innermost cluster whose box holds the point, or null.
function clusterAt(frame, x, y) {
  var best = null, area = Infinity;
  (frame._clusters || []).forEach(function (c) {
    var r = c.el.getBoundingClientRect();
    if (x < r.left || x > r.right || y < r.top || y > r.bottom) return;
    if (r.width * r.height < area) { best = c; area = r.width * r.height; }
  });
  return best;
}
function enterCluster(frame, c) {
  frame._activeCluster = c;
  scheduleHover(frame, function () {
    applyEdgeHighlight(frame, c.members, false);
    showStatus(frame, c.status);
  });
}
function leaveToPoint(frame, x, y) {
  var c = clusterAt(frame, x, y);
  if (c) { enterCluster(frame, c); return true; }
  frame._activeCluster = null;
  scheduleHover(frame, function () { clearEdgeHighlight(frame); hideStatus(frame); });
  return false;
}

// Edges by drawn end, and the clusters of the drawing with the drawn
// elements they stand for.
function setupEdgeHighlight(frame, level) {
  var svg = frame.querySelector('svg');
  frame._edgesOf = new Map();
  frame._edgeEls = [];
  frame._clusters = [];
  frame._activeCluster = null;
  if (!svg) return;
  svg.querySelectorAll('g.edge').forEach(function (g) {
    var t = g.querySelector('title');
    var m = t && /^(n\d+)->(n\d+)$/.exec(t.textContent);
    if (t) t.remove();
    if (!m) return;
    frame._edgeEls.push(g);
    [m[1], m[2]].forEach(function (id) { if (!frame._edgesOf.has(id)) frame._edgesOf.set(id, []); frame._edgesOf.get(id).push(g); });
  });
  // Drawn files by the label of the folder cluster they are drawn in (the
  // folder's group label in the overview, the focus-relative directory in a
  // drilled view), and the drawn group boxes.
  var byId = new Map(), byDir = new Map(), groups = [], base = focusStripBase(level), folderDig = filesDig(level) - 1;
  unionGraph(level).nodes.forEach(function (n) { byId.set(n.id, n); });
  svg.querySelectorAll('g.node').forEach(function (g) {
    var t = g.querySelector('title'), e = t ? dotEntry(t.textContent) : null;
    if (!e) return;
    if (e.kind === 'group') { groups.push({drawn: t.textContent, key: e.key}); return; }
    var node = e.kind === 'node' ? byId.get(e.key) : null;
    if (!node) return;
    var dir = escapeControls(drillGroup === null ? groupLabel(level, groupKeyAtDig(level, node, folderDig), folderDig) : stripDirPrefix(base, nodeFullDir(node)));
    if (!byDir.has(dir)) byDir.set(dir, {drawn: [], node: node});
    byDir.get(dir).drawn.push(t.textContent);
  });
  svg.querySelectorAll('g.cluster').forEach(function (g) {
    var t = g.querySelector('title'), name = t ? t.textContent : '';
    if (t) t.remove();
    var texts = g.querySelectorAll(':scope > text'), label = Array.prototype.map.call(texts, function (x) { return x.textContent; }).join(' ');
    var crate = name.indexOf('cluster_crate_') === 0, members = [], target = null;
    if (crate) {
      groups.forEach(function (b) { var key = escapeControls(b.key); if (key === label || key.indexOf(label + '/') === 0) members.push(b.drawn); });
    } else if (byDir.has(label)) {
      members = byDir.get(label).drawn;
      target = focusFolderTarget(level, byDir.get(label).node);
    }
    var edges = new Set();
    members.forEach(function (d) { (frame._edgesOf.get(d) || []).forEach(function (x) { edges.add(x); }); });
    var c = {el: g, members: members, status: clusterStatusLine(label, members.length, edges.size)};
    frame._clusters.push(c);
    g.addEventListener('mouseenter', function () { if (frame._activeCluster !== c) enterCluster(frame, c); });
    g.addEventListener('mouseleave', function (ev) {
      var r = g.getBoundingClientRect();
      if (ev.clientX >= r.left && ev.clientX <= r.right && ev.clientY >= r.top && ev.clientY <= r.bottom) return;
      leaveToPoint(frame, ev.clientX, ev.clientY);
    });
    texts.forEach(function (x) {
      x.classList.add('cluster-label');
      x.addEventListener('click', function (ev) {
        if (frame.classList.contains('panning')) return;
        ev.stopPropagation();
        if (crate) drillIntoGroup(label, level);
        else if (target) drillIntoGroup(target.key, level);
      });
    });
  });
}

// Glow after the settle time; the element moves to the end of its parent
// once so that its glow is drawn on top. Moving it makes the browser lose
// track of the element under the pointer: should the pointer leave before
// the next hit test, no mouse-leave reaches the element. The frame therefore
// keeps the node being hovered (`_hover`) and ends its hover itself when the
// pointer is seen anywhere else.
function wireNodeHover(frame, g, svg, enter, leave) {
  var timer = null;
  var hover = {g: g, leave: function (ev) {
    clearTimeout(timer);
    if (frame._hover === hover) frame._hover = null;
    g.classList.remove('node-hl');
    leave(ev);
  }};
  g.addEventListener('mouseenter', function (ev) {
    if (frame._hover && frame._hover !== hover) frame._hover.leave(ev);
    frame._hover = hover;
    if (g.classList.contains('node-hl')) return;
    clearTimeout(timer);
    timer = setTimeout(function () {
      svg.querySelectorAll('.node-hl').forEach(function (o) { if (o !== g) o.classList.remove('node-hl'); });
      if (!g._raised) { g._raised = true; g.parentNode.appendChild(g); }
      g.classList.add('node-hl');
      enter();
    }, HOVER_DELAY);
  });
  g.addEventListener('mouseleave', hover.leave);
}
// Ends the hover of a node when the pointer moves onto no node (or onto
// another one) or leaves the drawing, whether or not the node saw it go.
function wireHoverEnd(frame, svg) {
  frame._hover = null;
  svg.addEventListener('mousemove', function (ev) {
    var over = ev.target.closest ? ev.target.closest('g.node') : null;
    if (frame._hover && frame._hover.g !== over) frame._hover.leave(ev);
  });
  svg.addEventListener('mouseleave', function (ev) {
    if (frame._hover) frame._hover.leave(ev);
    else leaveToPoint(frame, ev.clientX, ev.clientY);
  });
}
function tableRowsOf(level, id) {
  var view = viewOfLevel(level);
  if (!view) return [];
  return Array.prototype.slice.call(view.querySelectorAll('tr[data-id="' + CSS.escape(id) + '"]'));
}
function markRowHover(level, id, on) { tableRowsOf(level, id).forEach(function (tr) { tr.classList.toggle('row-hl', on); }); }
function mapNodeEl(level, id) { var m = _gNodeMap[level]; return (m && m.get(id)) || null; }
function mapAggEl(level, key) { var m = _gAggMap[level]; return (m && m.get(key)) || null; }

// Node handlers of one render: hover glow and status, clicks.
function setupTooltips(frame, level) {
  var svg = frame.querySelector('svg');
  _gNodeMap[level] = new Map();
  _gAggMap[level] = new Map();
  if (!svg) return;
  var stats = null;
  var statsAt = function (d) {
    if (!stats || stats.dig !== d) stats = {dig: d, map: computeGroupStats(level, grouperForDig(level, d))};
    return stats.map;
  };
  var crateBoxes = drillGroup === null && dig === 0 && viewTier(level) === 'crate';
  var selected = _ntSelected[level] || new Set();
  wireHoverEnd(frame, svg);
  svg.querySelectorAll('g.node').forEach(function (g) {
    var t = g.querySelector('title');
    var drawn = t ? t.textContent : '';
    var entry = dotEntry(drawn);
    if (t) t.remove();
    if (!entry) return;
    g.dataset.drawn = drawn;
    var enter, leave = function (ev) {
      if (entry.kind === 'node') markRowHover(level, entry.key, false);
      else if (crateBoxes) markRowHover(level, 'group:' + entry.key, false);
      fanHighlightFile(false, drawn);
      if (!leaveToPoint(frame, ev.clientX, ev.clientY)) hideStatus(frame);
    };
    if (entry.kind === 'node') {
      _gNodeMap[level].set(entry.key, g);
      if (selected.has(entry.key)) g.classList.add('node-selected');
      enter = function () {
        var node = sideNode(level, entry.key);
        markRowHover(level, entry.key, true);
        if (node) showStatus(frame, statusLineFor(node, level));
        fanHighlightFile(true, drawn);
      };
    } else if (entry.kind === 'group') {
      if (crateBoxes) {
        _gAggMap[level].set('group:' + entry.key, g);
        if (selected.has('group:' + entry.key)) g.classList.add('node-selected');
      }
      enter = function () {
        var s = statsAt(dig).get(entry.key);
        if (s) showStatus(frame, statusLineForGroup(s));
        if (crateBoxes) markRowHover(level, 'group:' + entry.key, true);
      };
    } else {
      enter = function () {
        var s = statsAt(_FOCUS.focusD).get(entry.key);
        showStatus(frame, s ? statusLineForGroup(s) : entry.key);
        fanHighlightFile(true, drawn);
      };
    }
    wireNodeHover(frame, g, svg, function () {
      frame._activeCluster = null;
      scheduleHover(frame, function () { applyEdgeHighlight(frame, [drawn], true); });
      enter();
    }, leave);
    g.addEventListener('click', function (ev) {
      if (frame.classList.contains('panning')) return;
      ev.stopPropagation();
      if (entry.kind === 'node') { onFileClick(entry.key, level, ev); return; }
      drillIntoGroup(entry.key, level);
    });
  });
}
function onFileClick(id, level, ev) {
  if (isOpenSrcClick(ev)) { openSourceFor(id, level); return; }
  if (ev.shiftKey) { toggleNodeSelected(id, level); return; }
  if (openModalForNode(id, level)) navPush(level, id);
}

// Flips a node's membership in the level's selection and brings the map,
// the table, the modal's diagram and the table's select-all box in line.
function toggleNodeSelected(id, level, view) {
  var set = _ntSelected[level] || (_ntSelected[level] = new Set());
  var on = !set.has(id);
  if (on) set.add(id); else set.delete(id);
  var el = mapNodeEl(level, id) || mapAggEl(level, id);
  if (el) el.classList.toggle('node-selected', on);
  tableRowsOf(level, id).forEach(function (tr) {
    tr.classList.toggle('row-selected', on);
    var cb = tr.querySelector('input[type="checkbox"]');
    if (cb) cb.checked = on;
  });
  markPopupSelected(id, on);
  if (_modalNode && _modalNode.id === id && _modalNode.level === level) {
    var mcb = document.getElementById('node-modal-cb');
    if (mcb) mcb.checked = on;
  }
  view = view || viewOfLevel(level);
  if (view && typeof view._updateAllCb === 'function') view._updateAllCb();
  return on;
}
function markSelectedNodes(level) {
  var set = _ntSelected[level] || new Set();
  (_gNodeMap[level] || new Map()).forEach(function (g, id) { g.classList.toggle('node-selected', set.has(id)); });
  (_gAggMap[level] || new Map()).forEach(function (g, key) { g.classList.toggle('node-selected', set.has(key)); });
}

// Fan-in and Fan-out sections: the focus's neighbour crates drawn above
// (callers) and below (dependencies) the laid-out graph, with arrows to the
// focus files they attach to. The view box is widened once per render, so
// toggling a section never moves the graph.
var FAN_GEO = {BOXH: 22, BOXMINW: 52, BOXPADX: 18, GAPX: 8, GAPY: 8, LBLH: 18, PAD: 12, BTN: 18};
var FAN_PAL = {in: {fill: '#edf7ed', stroke: '#88bb88', text: '#447744'}, out: {fill: '#fdf3e3', stroke: '#ccaa77', text: '#886633'}};
var _fanCollapsed = {in: true, out: true}, _fanFrame = null;
var SVG_NS = 'http://www.w3.org/2000/svg';

function svgEl(tag, attrs) {
  var e = document.createElementNS(SVG_NS, tag);
  Object.keys(attrs || {}).forEach(function (k) { e.setAttribute(k, attrs[k]); });
  return e;
}
function chipWidth(label) { return Math.ceil(Math.max(FAN_GEO.BOXMINW, label.length * 6.6)) + FAN_GEO.BOXPADX; }
function chipRows(items, width) {
  var rows = [[]], x = 0;
  items.forEach(function (it) {
    var w = chipWidth(it.label);
    if (rows[rows.length - 1].length && x + w > width) { rows.push([]); x = 0; }
    rows[rows.length - 1].push({item: it, w: w});
    x += w + FAN_GEO.GAPX;
  });
  return rows;
}
function flowHeight(rows) { return rows.length * FAN_GEO.BOXH + (rows.length - 1) * FAN_GEO.GAPY; }

// Affine matrices as plain numbers (a, b, c, d, e, f, as in SVG): m × n.
function matMul(m, n) {
  return {a: m.a * n.a + m.c * n.b, b: m.b * n.a + m.d * n.b, c: m.a * n.c + m.c * n.d, d: m.b * n.c + m.d * n.d,
    e: m.a * n.e + m.c * n.f + m.e, f: m.b * n.e + m.d * n.f + m.f};
}
var MAT_IDENTITY = {a: 1, b: 0, c: 0, d: 1, e: 0, f: 0};
// `m` with the element's own transform attribute: applied after it when
// walking up from a child (`up`), else before it, as for a child of what
// `m` maps.
function withOwnTransform(el, m, up) {
  var t = el.transform && el.transform.baseVal.consolidate();
  if (!t) return m;
  return up ? matMul(t.matrix, m) : matMul(m, t.matrix);
}
// The matrix from the coordinates of a drawn element to those of `layer`
// (the fan overlay, a child of the drawing without a transform of its own):
// it carries every transform in between, such as the translation Graphviz
// gives its graph group. Taken through the screen when the drawing is laid
// out, else from the transform attributes up to the drawing.
function matrixToLayer(el, layer) {
  var from = el.getScreenCTM && el.getScreenCTM(), to = layer.getScreenCTM && layer.getScreenCTM();
  if (from && to) return matMul(to.inverse(), from);
  var svg = layer.ownerSVGElement, m = MAT_IDENTITY;
  for (var e = el; e && e !== svg; e = e.parentNode) m = withOwnTransform(e, m, true);
  return m;
}
// A box (x, y, w, h) in an element's coordinates as centre and half-extents
// in the layer's, through the matrix `m`.
function anchorThrough(m, box, round) {
  var x0 = Infinity, x1 = -Infinity, y0 = Infinity, y1 = -Infinity;
  for (var i = 0; i < 4; i++) {
    var u = box.x + (i & 1 ? box.w : 0), v = box.y + (i & 2 ? box.h : 0);
    var x = m.a * u + m.c * v + m.e, y = m.b * u + m.d * v + m.f;
    if (x < x0) x0 = x;
    if (x > x1) x1 = x;
    if (y < y0) y0 = y;
    if (y > y1) y1 = y;
  }
  return {cx: (x0 + x1) / 2, cy: (y0 + y1) / 2, hw: (x1 - x0) / 2, hh: (y1 - y0) / 2, round: !!round};
}
// Every drawn node's outline in the layer's coordinates, by drawn id: a
// circle by its ellipse, a box by its group's bounding box. The matrix is
// taken once per parent group (the nodes share Graphviz's graph group) and
// followed by each node's and ellipse's own transform.
function measureFanAnchors(svg, layer) {
  var anchors = new Map(), byParent = new Map();
  svg.querySelectorAll('g.node').forEach(function (g) {
    var t = g.querySelector('title'), id = g.dataset.drawn || (t ? t.textContent : '');
    var m = byParent.get(g.parentNode);
    if (!m) { m = matrixToLayer(g.parentNode, layer); byParent.set(g.parentNode, m); }
    m = withOwnTransform(g, m, false);
    var ell = g.querySelector('ellipse');
    if (ell) {
      var cx = ell.cx.baseVal.value, cy = ell.cy.baseVal.value, rx = ell.rx.baseVal.value, ry = ell.ry.baseVal.value;
      anchors.set(id, anchorThrough(withOwnTransform(ell, m, false), {x: cx - rx, y: cy - ry, w: 2 * rx, h: 2 * ry}, true));
      return;
    }
    var b = g.getBBox();
    anchors.set(id, anchorThrough(m, {x: b.x, y: b.y, w: b.width, h: b.height}, false));
  });
  return anchors;
}
// Where the line from the point p to the centre of an anchor crosses its
// outline (its ellipse, or the edge of its box); p itself when it lies
// inside.
function outlinePoint(a, p) {
  var dx = p.x - a.cx, dy = p.y - a.cy;
  if ((!dx && !dy) || !(a.hw > 0) || !(a.hh > 0)) return {x: a.cx, y: a.cy};
  var t = a.round ? 1 / Math.sqrt((dx * dx) / (a.hw * a.hw) + (dy * dy) / (a.hh * a.hh))
    : Math.min(dx ? a.hw / Math.abs(dx) : Infinity, dy ? a.hh / Math.abs(dy) : Infinity);
  t = Math.min(1, t);
  return {x: a.cx + dx * t, y: a.cy + dy * t};
}

function composeFanSections(frame, level) {
  var svg = frame.querySelector('svg');
  if (!svg || (!_fanData.in.length && !_fanData.out.length)) return;
  _fanFrame = frame;
  var G = FAN_GEO;
  var old = svg.querySelector('g.fan-overlay');
  if (old) old.remove();
  var overlay = svgEl('g', {'class': 'fan-overlay'});
  svg.appendChild(overlay);
  if (!frame._fanBase) {
    var vb = getVB(svg), anchors = measureFanAnchors(svg, overlay);
    var width = Math.max(vb.w, 250), x0 = vb.x + vb.w / 2 - width / 2;
    var band = function (dir) {
      var items = _fanData[dir];
      if (!items.length) return 0;
      return 2 * G.PAD + G.LBLH + flowHeight(chipRows(items.map(function (c) { return {label: c.crate + ' (' + c.count + ')'}; }), width - 2 * G.PAD));
    };
    var top = band('in'), bottom = band('out');
    frame._fanBase = {x0: x0, width: width, top: vb.y - top, bottom: vb.y + vb.h, hIn: top, hOut: bottom, anchors: anchors, level: level};
    frame._naturalVB = {x: x0, y: vb.y - top, w: width, h: vb.h + top + bottom};
    setVB(svg, frame._naturalVB);
  }
  ['in', 'out'].forEach(function (dir) { drawFanSection(overlay, frame._fanBase, dir, level); });
}
// After the drawn outlines changed in place (each side's circle sizes),
// measures them again and redraws the arrows of the frame's sections.
function remeasureFanAnchors(frame) {
  var svg = frame.querySelector('svg'), overlay = svg && svg.querySelector('g.fan-overlay');
  if (frame !== _fanFrame || !frame._fanBase || !overlay) return;
  frame._fanBase.anchors = measureFanAnchors(svg, overlay);
  composeFanSections(frame, frame._fanBase.level);
}

function drawFanSection(overlay, base, dir, level) {
  var items = _fanData[dir], G = FAN_GEO, pal = FAN_PAL[dir];
  if (!items.length) return;
  var y0 = dir === 'in' ? base.top : base.bottom, h = dir === 'in' ? base.hIn : base.hOut;
  var sec = svgEl('g', {'class': 'fan-section fan-' + dir});
  overlay.appendChild(sec);
  var bg = svgEl('rect', {x: base.x0, y: y0, width: base.width, height: h, fill: pal.fill, 'fill-opacity': '0.35', 'class': 'fan-bg'});
  sec.appendChild(bg);
  bg.addEventListener('mouseenter', function () { sec.classList.add('fan-show-all'); });
  bg.addEventListener('mouseleave', function () { sec.classList.remove('fan-show-all'); });
  var title = dir === 'in' ? 'Fan-in' : 'Fan-out';
  var arrows = function (group, ax, ay, entries) {
    entries.forEach(function (o) {
      var a = base.anchors.get(o.fid);
      if (!a) return;
      var chip = {x: ax, y: ay}, edge = outlinePoint(a, chip);
      var p = dir === 'in' ? [chip, edge] : [edge, chip];
      var line = svgEl('line', {x1: p[0].x, y1: p[0].y, x2: p[1].x, y2: p[1].y, stroke: pal.stroke, 'stroke-width': '1.2',
        'class': 'fan-arrow status-' + classToken(o.status), 'data-fid': o.fid});
      if (!o.flow) line.setAttribute('stroke-dasharray', '4,3');
      group.appendChild(line);
    });
  };
  if (items.length > 1 && _fanCollapsed[dir]) {
    var pill = svgEl('g', {'class': 'fan-chip fan-pill'});
    var py = y0 + G.PAD / 2, pw = base.width - 8;
    pill.appendChild(svgEl('rect', {x: base.x0 + 4, y: py, width: pw, height: G.BOXH, rx: 11, fill: pal.fill, stroke: pal.stroke}));
    var label = svgEl('text', {x: base.x0 + base.width / 2, y: py + 15, 'text-anchor': 'middle', 'font-size': 11, 'font-family': 'Helvetica', fill: pal.text});
    label.textContent = title + ' ' + items.length;
    pill.appendChild(label);
    var plus = svgEl('text', {x: base.x0 + base.width - 16, y: py + 15, 'font-size': 13, fill: pal.text});
    plus.textContent = '+';
    pill.appendChild(plus);
    var our = [];
    items.forEach(function (c) { our = our.concat(c.our); });
    arrows(pill, base.x0 + base.width / 2, dir === 'in' ? py + G.BOXH : py, our);
    pill.addEventListener('click', function () { toggleFanSection(dir); });
    sec.appendChild(pill);
    return;
  }
  var head = svgEl('text', {x: base.x0 + base.width / 2, y: y0 + G.PAD + 12, 'text-anchor': 'middle', 'font-size': 11, 'font-family': 'Helvetica', fill: pal.text});
  head.textContent = title;
  sec.appendChild(head);
  if (items.length > 1) {
    var minus = svgEl('text', {x: base.x0 + base.width - 16, y: y0 + G.PAD + 12, 'font-size': 13, fill: pal.text, 'class': 'fan-btn'});
    minus.textContent = '−';
    minus.addEventListener('click', function () { toggleFanSection(dir); });
    sec.appendChild(minus);
  }
  var rows = chipRows(items.map(function (c) { return {label: c.crate + ' (' + c.count + ')', c: c}; }), base.width - 2 * G.PAD);
  rows.forEach(function (row, r) {
    var total = row.reduce(function (s, x) { return s + x.w; }, 0) + (row.length - 1) * G.GAPX;
    var x = base.x0 + (base.width - total) / 2, y = y0 + G.PAD + G.LBLH + r * (G.BOXH + G.GAPY);
    row.forEach(function (cell) {
      var chip = svgEl('g', {'class': 'fan-chip'});
      var rect = svgEl('rect', {x: x, y: y, width: cell.w, height: G.BOXH, rx: 4, fill: pal.fill, stroke: pal.stroke});
      if (cell.item.c.count === 0) rect.setAttribute('stroke-dasharray', '4,3');
      chip.appendChild(rect);
      var tx = svgEl('text', {x: x + cell.w / 2, y: y + 15, 'text-anchor': 'middle', 'font-size': 11, 'font-family': 'Helvetica', fill: pal.text});
      tx.textContent = escapeControls(cell.item.label);
      chip.appendChild(tx);
      arrows(chip, x + cell.w / 2, dir === 'in' ? y + G.BOXH : y, cell.item.c.our);
      chip.addEventListener('click', function () {
        var t = crateFocusTarget(level, cell.item.c.crate);
        drillIntoGroup(t.key, level);
      });
      sec.appendChild(chip);
      x += cell.w + G.GAPX;
    });
  });
}
function toggleFanSection(dir) {
  _fanCollapsed[dir] = !_fanCollapsed[dir];
  if (_fanFrame) composeFanSections(_fanFrame, _fanFrame.closest('.view').dataset.view);
}
function fanHighlightFile(on, fids) {
  if (!_fanFrame) return;
  [].concat(fids).forEach(function (fid) {
    _fanFrame.querySelectorAll('.fan-arrow').forEach(function (a) { if (a.dataset.fid === fid) a.classList.toggle('fan-arrow-on', on); });
  });
}
function crateFocusTarget(level, crate) {
  if (!groupingKey(level)) return {key: crate, dig: digOfKeyForTier(level, crate, 'file')};
  if (viewTier(level) === 'file') {
    var k = crateKeyToFileKey(level, crate);
    if (k && k !== '_root') return {key: k, dig: digOfKeyForTier(level, k, 'file')};
  }
  return {key: crate, dig: 0};
}
