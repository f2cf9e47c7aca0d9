// View state: the language, level and side shown, the accessors of the
// graph shown, side switching without relayout and rendering a view.

function currentLang() { return lang; }
function setLang(l) { lang = l; }
function langKeys(snap) { return Object.keys(snapLanguages(snap)); }
function knownLang(l) { return hasOwn(snapLanguages(CURRENT), l) || hasOwn(snapLanguages(BASELINE), l); }
function defaultLang(snap) {
  var keys = langKeys(snap);
  if (keys.length < 2) return keys.length ? keys[0] : null;
  var best = null, bestSize = -1;
  keys.forEach(function (k) {
    var size = 0, graphs = (snap.languages[k] && snap.languages[k].graphs) || {};
    Object.keys(graphs).forEach(function (lv) { size += ((graphs[lv].nodes || []).length) + ((graphs[lv].edges || []).length); });
    if (size > bestSize) { best = k; bestSize = size; }
  });
  return best;
}
function sideSnapshot() { return viewSide === 'baseline' ? (BASELINE || CURRENT) : (CURRENT || BASELINE); }
function activeSnap() {
  var s = sideSnapshot();
  if (!s) return null;
  var l = currentLang() && hasOwn(snapLanguages(s), currentLang()) ? currentLang() : defaultLang(s);
  return l === null ? null : s.languages[l];
}
function activeHeader() { return sideSnapshot(); }
function viewMode() { return !BASELINE || !CURRENT ? 'review' : viewSide; }
function viewModeSuffix() { var m = viewMode(); return m === 'current' ? ' Current' : m === 'baseline' ? ' Baseline' : ''; }
function activeGraph(level) { var l = activeSnap(); var g = l && own(l.graphs, level); return g || {nodes: [], edges: []}; }
function activeLocalGraph(level) {
  var g = activeGraph(level), ext = externalIdSet(g, level);
  return {nodes: (g.nodes || []).filter(function (n) { return !ext.has(n.id); }),
    edges: (g.edges || []).filter(function (e) { return !ext.has(e.source) && !ext.has(e.target); })};
}
function unionGraph(level) { var l = own(DIFF, currentLang()); var g = l && own(l, level); return g || {nodes: [], edges: []}; }
function unionNode(level, id) { return unionGraph(level).nodes.find(function (n) { return n.id === id; }) || null; }
// A node as the side shown has it, or null; `sideNode` falls back to the union.
function shownNode(level, id) { return (activeGraph(level).nodes || []).find(function (n) { return n.id === id; }) || null; }
function sideNode(level, id) { return shownNode(level, id) || unionNode(level, id); }
function activeView() { return document.querySelector('main > section.view.active'); }
function currentLevel() { var v = activeView(); return v ? v.dataset.view : null; }
function allViews() { return Array.prototype.slice.call(document.querySelectorAll('main > section.view')); }
function viewOfLevel(level) { return allViews().find(function (v) { return v.dataset.view === level; }) || null; }
function frameOf(view) { return view.querySelector('.svg-frame'); }
function markViewsUnrendered() { allViews().forEach(function (v) { v._rendered = false; }); }

function applySideVisibility(frame) {
  var m = viewMode();
  frame.classList.toggle('hide-nodes-added', m === 'baseline');
  frame.classList.toggle('hide-edges-added', m === 'baseline');
  frame.classList.toggle('hide-nodes-removed', m === 'current');
  frame.classList.toggle('hide-edges-removed', m === 'current');
  frame.classList.toggle('side-current', viewSide === 'current');
  frame.classList.toggle('side-baseline', viewSide !== 'current');
}
// In a size mode in the drilled view, each file's circle shows the size of
// the side shown, around the same centre, so that nothing moves; the fan
// arrows follow the new outlines.
function applySideSizing(frame, level) {
  if (!nodeSizeMode || drillGroup === null) return;
  var index = sideNodeIndex(viewSide === 'baseline' ? (BASELINE || CURRENT) : (CURRENT || BASELINE), level);
  frame.querySelectorAll('g.node').forEach(function (g) {
    var e = dotEntry(g.dataset.drawn), ell = g.querySelector('ellipse'), text = g.querySelector('text');
    if (!e || e.kind !== 'node' || !ell || !index.has(e.key)) return;
    var v = metricNodeVal(index.get(e.key), nodeSizeMode), d = metricNodeDiam(v, nodeSizeMode), r = (d * 36).toFixed(2);
    ell.setAttribute('rx', r);
    ell.setAttribute('ry', r);
    if (!text) return;
    var fs = metricFontSize(d), cy = Number(ell.getAttribute('cy'));
    text.setAttribute('font-size', fs.toFixed(2));
    text.setAttribute('text-anchor', 'middle');
    text.setAttribute('x', ell.getAttribute('cx'));
    text.setAttribute('y', (cy + 0.3 * fs).toFixed(2));
    text.textContent = v > 0 ? fmtMetricShort(v) : '';
  });
  remeasureFanAnchors(frame);
}

function setViewSide(side, opts) {
  if (side === viewSide || (side === 'baseline' ? !BASELINE : !CURRENT)) return;
  viewSide = side;
  if (!(opts && opts.noHistory)) navSetSide();
  document.querySelectorAll('.node-hl').forEach(function (e) { e.classList.remove('node-hl'); });
  allViews().forEach(function (v) { applySideVisibility(frameOf(v)); applySideSizing(frameOf(v), v.dataset.view); refreshNodeTable(v); });
  updateWarnCount();
  updateActiveSnapGroup();
  if (_modalNode) openModalForNode(_modalNode.id, _modalNode.level);
}
function toggleViewSide() { if (BASELINE && CURRENT) setViewSide(viewSide === 'current' ? 'baseline' : 'current'); }

function recomputeAll() {
  var EMPTY = {languages: {}};
  var A = BASELINE || CURRENT || EMPTY, B = CURRENT || BASELINE || EMPTY;
  DIFF = computeDiff(A, B);
  CYCLES = computeCycles(A, B);
  META = computeMeta(BASELINE, CURRENT);
}
function recomputeAndRender() {
  recomputeAll();
  updateFilesTab();
  rebuildSummary();
  drillGroup = null; dig = 0; drillDig = 0; focusDig = 0; tier = null;
  clearGroupingCache();
  allViews().forEach(function (v) { frameOf(v)._bigConfirmed = false; });
  markViewsUnrendered();
  updateHeader();
  var level = currentLevel();
  if (level) renderBreadcrumb(level);
  var v = activeView();
  if (v) renderView(v, {fit: true});
}

function renderMapControls(view, level) {
  var ui = levelUi(level), metric = view.querySelector('.size-row[data-row="metric"]'), filter = view.querySelector('.size-row[data-row="filter"]');
  if (!metric || !filter) return;
  var html = '<button class="size-btn' + (nodeSizeMode ? '' : ' active') + '" data-size="dot" title="Default box mode">■</button>';
  (Array.isArray(ui.size) ? ui.size : []).forEach(function (k) {
    html += '<button class="size-btn' + (nodeSizeMode === k ? ' active' : '') + '" data-size="' + escAttr(k) + '" title="' + escTitle('Size ∝ ' + attrName(level, k)) + '">' + escHtml(attrShort(level, k)) + '</button>';
  });
  metric.innerHTML = html;
  var keys = Array.isArray(ui.filter) ? ui.filter : [];
  filter.innerHTML = keys.map(function (k) {
    var title = k === 'cycle' ? 'Show only nodes in dependency cycles (+ their connections)' : 'Show only nodes where ' + attrName(level, k) + ' has signal';
    return '<button class="size-btn' + (nodeFilter === k ? ' active' : '') + '" data-filter="' + escAttr(k) + '" title="' + escTitle(title) + '">' + escHtml(k === 'cycle' ? 'cycle' : attrShort(level, k)) + '</button>';
  }).join('');
  filter.hidden = !keys.length;
}

function renderView(view, opts) {
  if (!view) return;
  var level = view.dataset.view, frame = frameOf(view);
  opts = opts || {};
  updateWarnCount();
  renderMapControls(view, level);
  setupZoomButtons(view.querySelector('.frame-wrap'));
  var keep = null, svg = frame.querySelector('svg');
  if (opts.preserve && svg && frame._fitVB) {
    var v = getVB(svg), n = frame._fitVB;
    if (Math.abs(v.w - n.w) > 0.5 || Math.abs(v.x - n.x) > 0.5 || Math.abs(v.y - n.y) > 0.5)
      keep = {rw: v.w / n.w, rh: v.h / n.h, cx: (v.x + v.w / 2 - n.x) / n.w, cy: (v.y + v.h / 2 - n.y) / n.h, zoomed: frame.classList.contains('zoomed')};
  }
  showLoading(frame, 'Computing layout…');
  clearTimeout(frame._renderTimer);
  frame._renderTimer = setTimeout(function () {
    var g = unionGraph(level);
    var drawn = drawSVG(frame, g.nodes, g.edges, level);
    if (drawn) afterRender(frame, level, keep);
    view._rendered = true;
    hideLoading(frame);
    view.dispatchEvent(new CustomEvent('vorlix:rendered'));
  }, 30);
}
function afterRender(frame, level, keep) {
  applySideVisibility(frame);
  applySideSizing(frame, level);
  markSelectedNodes(level);
  var svg = frame.querySelector('svg');
  if (keep && svg && frame._fitVB) {
    var n = frame._fitVB, w = n.w * keep.rw, h = n.h * keep.rh;
    setVB(svg, {x: n.x + keep.cx * n.w - w / 2, y: n.y + keep.cy * n.h - h / 2, w: w, h: h});
    if (keep.zoomed) frame.classList.add('zoomed');
  }
  refreshNodeTable(frame.closest('.view'));
  renderBreadcrumb(level);
}

function applyViewState(state, opts) {
  var level = currentLevel();
  if (!level) return;
  var group = typeof state.group === 'string' && state.group !== '' ? state.group : null;
  var depth = /^-?\d{1,3}$/.test(String(state.depth || '')) ? parseInt(state.depth, 10) : 0;
  var t = state.tier === 'crate' || state.tier === 'file' ? state.tier : null;
  if (t === 'crate' && !groupingKey(level)) t = null;
  var ui = levelUi(level), mode = Array.isArray(ui.size) && ui.size.indexOf(state.mode) >= 0 ? state.mode : null;
  var before = JSON.stringify([drillGroup, dig, focusDig, tier, nodeSizeMode]);
  _summaryStat = isSummaryStat(state.stat) ? state.stat : 'avg';
  if (t !== tier) { tier = t; clearGroupingCache(); }
  nodeSizeMode = mode;
  if (group !== drillGroup) {
    drillGroup = group;
    if (group !== null) drillDig = focusKeyDig(level, group);
    // A focus that names no group of this level is ignored.
    if (drillGroup !== null && !focusNodes(level).length) drillGroup = null;
  }
  if (drillGroup !== null) {
    var min = focusMinFz(level);
    _lastMinFz = min;
    focusDig = Math.max(min, Math.min(0, min + depth));
  } else {
    focusDig = 0;
    dig = clampDig(overviewBaseDig(level) + depth);
  }
  renderBreadcrumb(level);
  renderMapControls(activeView(), level);
  if (before !== JSON.stringify([drillGroup, dig, focusDig, tier, nodeSizeMode]) || (opts && opts.rerender)) {
    markViewsUnrendered();
    renderView(activeView(), {fit: true});
  }
}

function switchToLevel(level) {
  var target = viewOfLevel(level);
  if (!target) return;
  allViews().forEach(function (v) { v.classList.toggle('active', v === target); });
  document.querySelectorAll('#report-switch a').forEach(function (a) { a.classList.toggle('selected', a.dataset.level === level); });
  clearGroupingCache();
  if (!target._rendered) {
    if (drillGroup === null) dig = overviewBaseDig(level);
    renderBreadcrumb(level);
    renderView(target, {fit: true});
  }
}
function switchToLang(l, opts) {
  if (!knownLang(l)) return;
  setLang(l);
  var sel = document.getElementById('lang-switch');
  if (sel) sel.value = l;
  recomputeAndRender();
  if (!(opts && opts.noHistory)) navReplaceView();
}
