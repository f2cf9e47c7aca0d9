// The prompt generator: a Markdown prompt for an AI coding assistant about
// the selected files or the top files by a metric, optionally framed by one
// of the language's principles and followed by the files' connections. Its
// whole state lives in the address so that a reload reopens it.

var EP_KEYS = ['ep', 'epprinciple', 'epsrc', 'epn', 'epsort', 'epconn', 'epsel'];
var EP_CONN = [['conn-common', 'common'], ['conn-in', 'in'], ['conn-out', 'out']];
var _ep = null;

function epReadUrl() {
  var p = new URLSearchParams(location.search);
  if (!p.has('ep')) return null;
  return {
    level: p.get('ep'), principle: p.get('epprinciple'), src: p.get('epsrc'), n: p.get('epn'), sort: p.get('epsort'),
    conn: (p.get('epconn') || '').split(',').filter(function (x) { return x !== ''; }), sel: p.getAll('epsel')
  };
}
function isPromptPopupOpen() { return !!(_ep && _ep.open); }
function promptGeneratorOpen() { return isPromptPopupOpen(); }

function epNum(v) { var x = Number(v); return typeof v === 'number' || (typeof v === 'string' && v !== '') ? (isFinite(x) ? x : 0) : 0; }
function epLocalNodes(level) { return (activeGraph(level).nodes || []).filter(function (n) { return !isExternalNode(n, level); }); }
function epSortKeys(level) { var s = levelUi(level).sort; return Array.isArray(s) && s.length ? s : ['hk']; }

function warningTypeCount(level) {
  if (!level) return 0;
  var nodes = epLocalNodes(level), n = 0;
  epSortKeys(level).forEach(function (k) {
    if (k === 'cycle') return;
    var t = attrThresholds(level, k);
    if (!t || typeof t !== 'object' || typeof t.warning !== 'number') return;
    if (nodes.some(function (x) { return epNum(x[k]) > t.warning; })) n++;
  });
  var inCycle = inCycleTest(level);
  if (nodes.some(function (x) { return inCycle(x.id); })) n++;
  return n;
}

// The candidates ordered for a metric, with its warning and info counts.
function recoFor(level, metric, nodes) {
  nodes = nodes || epLocalNodes(level);
  if (metric === 'cycle') {
    var inCycle = inCycleTest(level);
    var list = nodes.filter(function (x) { return inCycle(x.id); }).map(function (x, i) { return {x: x, i: i}; })
      .sort(function (a, b) { return epNum(b.x.hk) - epNum(a.x.hk) || a.i - b.i; }).map(function (o) { return o.x; });
    return {list: list, warn: list.length, info: list.length};
  }
  var ordered = nodes.map(function (x, i) { return {x: x, i: i}; }).sort(function (a, b) {
    return epNum(b.x[metric]) - epNum(a.x[metric]) || epNum(b.x.sloc) - epNum(a.x.sloc) || epNum(b.x.items) - epNum(a.x.items) || a.i - b.i;
  }).map(function (o) { return o.x; });
  var t = attrThresholds(level, metric), warn = 0, info = 0;
  if (t && typeof t === 'object') {
    ordered.forEach(function (x) {
      var v = epNum(x[metric]);
      if (typeof t.warning === 'number' && v > t.warning) warn++;
      if (typeof t.info === 'number' && v > t.info) info++;
    });
  }
  return {list: ordered, warn: warn, info: info};
}

function epNodePath(n) { return relPath(n.path || n.id); }
function epNodeRef(n) { return epNodePath(n) + (n.line !== undefined && n.line !== null ? ':' + n.line : ''); }
// A path as the prompt writes it: its control characters escaped, inside one
// code span, so that no name can end its line or open Markdown of its own.
function epCode(pathText) { return mdCodeSpan(escapeControls(pathText)); }

function epPrincipleById(id) { return snapshotPrinciples().find(function (p) { return p && p.id === id; }) || null; }
function epLangName() {
  if (currentLang()) return currentLang();
  var k = langKeys(CURRENT || BASELINE);
  return k.length ? k[0] : 'base';
}
// The principle's texts and the template's prose come from the project's
// configuration: their control characters are escaped, the title kept to
// its line, the prose keeping its line breaks.
function composePrinciplePrompt(id) {
  var p = epPrincipleById(id);
  if (!p) return '';
  var t = snapshotPrompt(), langName = epLangName();
  function text(v) { return typeof v === 'string' ? escapeControls(v, true) : ''; }
  function fill(s) { return escapeControls(s.split('{id}').join(p.id).split('{lang}').join(langName), true); }
  function raw(v) { return typeof v === 'string' ? v : ''; }
  var task = Array.isArray(t.task) ? t.task : typeof t.task === 'string' ? t.task.split('\n') : [''];
  var lines = ['# ' + (typeof p.title === 'string' ? escapeControls(p.title) : ''), '', text(t.intro), '', '## Summary', '', text(p.prompt), ''];
  if (p.doc_url) lines.push(fill(raw(t.doc_note)), '');
  lines.push('## Task', '');
  task.forEach(function (l) { lines.push(fill(raw(l))); });
  lines.push('', text(t.focus));
  return lines.join('\n');
}

// The connection lists of the active nodes: common, in and out.
function epConnections(active, edges) {
  var ids = new Set(active.map(function (n) { return n.id; })), out = {common: [], in: [], out: []};
  edges.forEach(function (e) {
    var s = ids.has(e.source), t = ids.has(e.target);
    if (s && t) out.common.push(e); else if (t) out.in.push(e); else if (s) out.out.push(e);
  });
  return out;
}

// The prompt text for a state: {level, principle, src, metric, n, conns}
// over the local nodes, flow edges and selected nodes of the side shown.
function buildPromptText(st, data) {
  var level = st.level, parts = [], short = escapeControls(attrShort(level, st.metric));
  var active = st.src === 'sel' ? data.selected : recoFor(level, st.metric, data.nodes).list.slice(0, Math.max(0, Math.trunc(epNum(st.n))));
  var byId = new Map(data.nodes.map(function (n) { return [n.id, n]; }));
  var conns = epConnections(active, data.edges);
  var principle = st.principle ? epPrincipleById(st.principle) : null;
  if (principle) parts.push(composePrinciplePrompt(st.principle));
  if (active.length) {
    var lines = active.map(function (n) { return '- ' + epCode(epNodeRef(n)); });
    var block;
    if (st.src === 'sel') block = ['## Modules', '', lines.join('\n')];
    else if (st.metric === 'cycle') block = ['## Modules in a dependency cycle', '', lines.join('\n')];
    else {
      block = [active.length === 1 ? '## Target module (' + short + ')' : '## Modules ordered by ' + short];
      // The page's line breaks of a description are the text's own.
      var desc = attrDesc(level, st.metric).replace(/<br>/g, '\n');
      if (desc && !(principle && desc === principle.prompt)) block.push('', escapeControls(desc, true));
      block.push('', active.map(function (n) {
        var v = nodeAttr(n, st.metric);
        return '- ' + epCode(epNodeRef(n)) + (v !== null && Number(v) !== 0 ? ' (' + short + ': ' + Math.round(Number(v)) + ')' : '');
      }).join('\n'));
    }
    parts.push(block.join('\n'));
  }
  var path = function (id) { return byId.has(id) ? epNodePath(byId.get(id)) : id; };
  var hasLine = function (e) { return e.line !== undefined && e.line !== null; };
  var single = active.length === 1 ? active[0].id : null;
  var enabled = {};
  EP_CONN.forEach(function (c) {
    var mode = c[1], list = conns[mode];
    enabled[mode] = list.length > 0;
    if (!list.length || !st.conns.has(c[0])) return;
    var body = list.map(function (e) {
      var from = path(e.source) + (hasLine(e) ? ':' + e.line : ''), kind = escapeControls(e.kind);
      if (single !== null && e.source === single) return '- ' + epCode(path(e.target)) + ' (' + kind + (hasLine(e) ? ', line ' + e.line : '') + ')';
      if (single !== null) return '- ' + epCode(from) + ' (' + kind + ')';
      return '- ' + epCode(from) + ' → ' + epCode(path(e.target)) + ' (' + kind + ')';
    });
    parts.push('## Connections — ' + mode + '\n\n' + (body.length ? body.join('\n') : '_(none)_'));
  });
  return {text: parts.join('\n\n'), enabled: enabled, active: active};
}

function epData(level) {
  var nodes = epLocalNodes(level), ids = new Set(nodes.map(function (n) { return n.id; }));
  var set = _ntSelected[level] || new Set();
  return {
    nodes: nodes,
    edges: (activeGraph(level).edges || []).filter(function (e) { return ids.has(e.source) && ids.has(e.target) && edgeIsFlow(level, e.kind); }),
    selected: nodes.filter(function (n) { return set.has(n.id); })
  };
}

function epBuildPopup() {
  var overlay = document.createElement('div');
  overlay.className = 'export-popup-overlay';
  overlay.hidden = true;
  overlay.innerHTML = '<div class="export-popup" role="dialog">' +
    '<div class="export-popup-hdr"><span class="export-popup-title"></span><button class="export-popup-close" title="Close">✕</button></div>' +
    '<div class="ep-row ep-conn"><span class="ep-lbl">Connections:</span>' + ['in', 'out', 'common']
      .map(function (c) { return '<label><input type="checkbox" class="conn-' + c + '" data-conn="conn-' + c + '"> ' + c + '</label>'; }).join('') + '</div>' +
    '<div class="ep-row ep-src"><label class="ep-sel-lbl"><input type="radio" name="ep-src" value="sel"> <span class="ep-sel-count"></span> Selected</label>' +
    '<span class="ep-or">OR</span><label class="ep-rec-lbl"><input type="radio" name="ep-src" value="rec" class="ep-rec-radio"> recommended</label>' +
    '<input type="number" class="ep-count" min="1" max="9999" value="1"><select class="ep-metric" title="Recommend the top rows sorted by this metric"></select></div>' +
    '<div class="export-preview"></div><textarea class="export-textarea" readonly style="display:none"></textarea>' +
    '<button class="ep-copy">Copy markdown ⎘</button>' +
    '<div class="ep-principles-lbl">Principles</div><div class="ep-principles"></div></div>';
  document.body.appendChild(overlay);
  var q = function (s) { return overlay.querySelector(s); };
  q('.export-popup-close').addEventListener('click', closeExportPopup);
  overlay.addEventListener('mousedown', function (ev) { if (ev.target === overlay) closeExportPopup(); });
  document.addEventListener('keydown', function (ev) {
    if (ev.key !== 'Escape' || ev.defaultPrevented || !isPromptPopupOpen()) return;
    ev.preventDefault();
    closeExportPopup();
  });
  q('.ep-conn').addEventListener('change', function (ev) {
    var box = ev.target.closest('[data-conn]');
    if (!box) return;
    if (box.checked) _ep.conns.add(box.dataset.conn); else _ep.conns.delete(box.dataset.conn);
    epRebuild();
  });
  q('.ep-src').addEventListener('change', function (ev) {
    if (ev.target.name === 'ep-src') _ep.src = ev.target.value;
    else if (ev.target.classList.contains('ep-metric')) { _ep.metric = ev.target.value; _ep.src = 'rec'; }
    else return;
    epRebuild();
  });
  q('.ep-count').addEventListener('input', function (ev) { _ep.n = ev.target.value; _ep.src = 'rec'; epRebuild(); });
  q('.ep-principles').addEventListener('click', function (ev) {
    var b = ev.target.closest('button[data-principle]');
    if (b) epTogglePrinciple(b.dataset.principle);
  });
  var copy = q('.ep-copy');
  copy.addEventListener('click', function () {
    if (!navigator.clipboard) return;
    navigator.clipboard.writeText(q('.export-textarea').value).then(function () {
      clearTimeout(copy._timer);
      copy.textContent = 'Copied ✓';
      copy._timer = setTimeout(function () { copy.textContent = 'Copy markdown ⎘'; }, 1400);
    }, function () {});
  });
  return overlay;
}

function epDefaultMetric(level, p) {
  var ui = levelUi(level);
  return (p && p.sort_metric) || (typeof ui.default_sort === 'string' && ui.default_sort) || epSortKeys(level)[0];
}

function epFillMenus(level) {
  var o = _ep.overlay, keys = epSortKeys(level);
  o.querySelector('.ep-metric').innerHTML = keys.map(function (k) {
    return '<option value="' + escAttr(k) + '">' + escHtml(k === 'cycle' ? 'in a cycle' : attrShort(level, k)) + '</option>';
  }).join('');
  o.querySelector('.ep-principles').innerHTML = snapshotPrinciples().map(function (p) {
    return '<button class="ep-principle" data-principle="' + escAttr(p.id) + '">' + escHtml(p.label || p.id) + '<span class="ep-badge"></span></button>';
  }).join('');
}

function openExportPopup(level, state) {
  if (!_ep) _ep = {overlay: epBuildPopup(), level: null};
  var o = _ep.overlay, data = epData(level), sel = data.selected.length > 0;
  if (_ep.level !== level || _ep.lang !== currentLang()) epFillMenus(level);
  _ep.level = level;
  _ep.lang = currentLang();
  o.querySelector('.ep-sel-count').textContent = String(data.selected.length);
  o.querySelector('.ep-sel-lbl').hidden = !sel;
  o.querySelector('.ep-or').hidden = !sel;
  o.querySelector('.ep-rec-radio').hidden = !sel;
  if (state) {
    _ep.principle = state.principle && epPrincipleById(state.principle) ? state.principle : null;
    _ep.src = state.src === 'sel' ? 'sel' : 'rec';
    _ep.metric = epSortKeys(level).indexOf(state.sort) >= 0 ? state.sort : epDefaultMetric(level, null);
    _ep.n = state.n === null || state.n === undefined ? '1' : state.n;
    _ep.conns = new Set((state.conn || []).filter(function (c) { return EP_CONN.some(function (x) { return x[0] === c; }); }));
  } else {
    _ep.principle = null;
    _ep.src = 'rec';
    _ep.metric = epDefaultMetric(level, null);
    _ep.n = '1';
    _ep.conns = new Set();
  }
  if (sel && !state) _ep.src = 'sel';
  if (!sel) _ep.src = 'rec';
  o.querySelector('.ep-count').value = _ep.n;
  o.querySelector('.ep-metric').value = _ep.metric;
  epSetBadges(level, data);
  epRebuild();
  o.querySelector('.export-popup-title').textContent = 'Prompt Generator' + viewModeSuffix();
  o.hidden = false;
  _ep.open = true;
  document.body.style.overflow = 'hidden';
  flyoutHeader.mount(o.querySelector('.export-popup'), 'prompt');
}

function epSetBadges(level, data) {
  _ep.overlay.querySelectorAll('.ep-principle').forEach(function (b) {
    var p = epPrincipleById(b.dataset.principle), r = recoFor(level, epDefaultMetric(level, p), data.nodes), badge = b.querySelector('.ep-badge');
    badge.textContent = r.warn > 0 ? String(r.warn) : r.info > 0 ? String(r.info) : '';
    badge.classList.toggle('ep-badge-warn', r.warn > 0);
  });
}

function epTogglePrinciple(id) {
  var p = epPrincipleById(id), level = _ep.level;
  if (!p) return;
  if (_ep.principle === id) { _ep.principle = null; _ep.conns = new Set(); }
  else {
    _ep.principle = id;
    var map = {in: 'conn-in', out: 'conn-out', common: 'conn-common'};
    _ep.conns = new Set((Array.isArray(p.connections) ? p.connections : []).filter(function (c) { return hasOwn(map, c); }).map(function (c) { return map[c]; }));
    _ep.src = 'rec';
  }
  _ep.metric = epDefaultMetric(level, p);
  var r = recoFor(level, _ep.metric, epLocalNodes(level));
  _ep.n = String(r.warn > 0 ? r.warn : r.info);
  _ep.overlay.querySelector('.ep-count').value = _ep.n;
  _ep.overlay.querySelector('.ep-metric').value = _ep.metric;
  epRebuild();
}

function epRebuild() {
  var o = _ep.overlay, level = _ep.level, data = epData(level);
  var st = {level: level, principle: _ep.principle, src: _ep.src, metric: _ep.metric, n: _ep.n, conns: _ep.conns};
  var built = buildPromptText(st, data);
  EP_CONN.forEach(function (c) {
    var box = o.querySelector('[data-conn="' + c[0] + '"]'), on = built.enabled[c[1]];
    box.disabled = !on;
    if (!on) { box.checked = false; _ep.conns.delete(c[0]); } else box.checked = _ep.conns.has(c[0]);
  });
  o.querySelectorAll('input[name="ep-src"]').forEach(function (r) { r.checked = r.value === _ep.src; });
  o.querySelectorAll('.ep-principle').forEach(function (b) { b.classList.toggle('active', b.dataset.principle === _ep.principle); });
  var warn = _ep.metric ? recoFor(level, _ep.metric, data.nodes).warn : 0, n = epNum(_ep.n);
  o.querySelector('.ep-count').classList.toggle('ep-count-warn', n > 0 && n <= warn);
  // The preview is the text that is copied, as it is: rendered Markdown
  // would hide the address of a link or an image, a reference definition,
  // the word after a code fence, while the assistant reads them all.
  o.querySelector('.export-textarea').value = built.text;
  o.querySelector('.export-preview').textContent = built.text;
  epWriteUrl(data);
}

function epStripParams(p) { EP_KEYS.forEach(function (k) { p.delete(k); }); return p; }
function epWriteUrl(data) {
  var p = epStripParams(new URLSearchParams(location.search));
  p.set('ep', _ep.level);
  if (_ep.principle) p.set('epprinciple', _ep.principle);
  p.set('epsrc', _ep.src);
  if (_ep.n !== '' && _ep.n !== null) p.set('epn', _ep.n);
  p.set('epsort', _ep.metric);
  var conns = EP_CONN.filter(function (c) { return _ep.conns.has(c[0]); }).map(function (c) { return c[0]; });
  if (conns.length) p.set('epconn', conns.join(','));
  (_ntSelected[_ep.level] || new Set()).forEach(function (id) { p.append('epsel', id); });
  history.replaceState(history.state, '', location.pathname + '?' + p.toString());
}

function closeExportPopup() {
  if (!isPromptPopupOpen()) return;
  flyoutHeader.unmount('prompt');
  _ep.overlay.hidden = true;
  _ep.open = false;
  document.body.style.overflow = '';
  var q = epStripParams(new URLSearchParams(location.search)).toString();
  history.replaceState(history.state, '', location.pathname + (q ? '?' + q : ''));
}

// Start-up: the selection recorded with the generator comes up selected
// before the tables are built, and the generator reopens once the page is drawn.
function epRestoreSelection(state) {
  if (state && viewOfLevel(state.level)) _ntSelected[state.level] = new Set(state.sel);
}
function epReopen(state) {
  if (!state || !viewOfLevel(state.level)) return;
  if (currentLevel() !== state.level) { switchToLevel(state.level); navReplaceView(); }
  openExportPopup(state.level, state);
}
