// The summary popup of the active language: structural counts and one row
// per metric with the chosen statistic for both sides and their delta, and
// its JSON and Markdown exports, produced in the browser.

var SUMMARY_SECTIONS = [
  ['Coupling', ['fan_in', 'fan_out', 'hk']],
  ['Lines', ['loc', 'sloc', 'lloc', 'cloc', 'blank', 'tloc']],
  ['Complexity', ['cyclomatic', 'cognitive', 'mi', 'mi_sei']],
  ['Halstead', ['volume', 'bugs', 'effort', 'time', 'length', 'vocabulary']]
];
var _summaryModel = null;

function isSummaryStat(s) { return SUMMARY_STATS.indexOf(s) >= 0; }
function setSummaryStat(s) { if (isSummaryStat(s)) { _summaryStat = s; buildSummary(); } }

function summaryStatOf(values, stat) {
  if (stat === 'sum') {
    var s = 0;
    values.forEach(function (x) { if (typeof x === 'number' && isFinite(x)) s += x; });
    return s;
  }
  var d = valueDistribution(values, true);
  return d ? d[stat] : null;
}

// The delta as the table shows it: a real change never reads "0".
function summaryDeltaText(d) {
  if (d === null || d === undefined) return '';
  var mag = Math.abs(d);
  if (mag < 1e-9) return '0';
  var t = fmtNum(mag);
  if (t === '0') t = String(Number(mag.toPrecision(2)));
  return (d > 0 ? '+' : '−') + t;
}
function summaryDeltaClass(d, dir) {
  if (d === null || d === undefined || Math.abs(d) < 1e-9 || !dir) return '';
  return (d < 0) === (dir === 'lower') ? 'delta-good' : 'delta-bad';
}

function summaryLanguage() {
  var snap = CURRENT || BASELINE;
  var l = currentLang();
  if (l && (hasOwn(snapLanguages(CURRENT), l) || hasOwn(snapLanguages(BASELINE), l))) return l;
  var keys = langKeys(snap);
  return keys.length ? keys[0] : null;
}

function summaryLevels(l) {
  var part = own(snapLanguages(CURRENT), l) || own(snapLanguages(BASELINE), l) || {};
  var levels = Object.keys(part.graphs || {});
  if (!levels.length) levels = ['files'];
  return ['files'].concat(levels.filter(function (x) { return x !== 'files'; }));
}

// The rows of one level, with each side's internal nodes.
function summarySections(l, level, stat, review) {
  var bSnap = BASELINE || CURRENT, cSnap = CURRENT || BASELINE;
  function side(snap) {
    var g = levelGraphOf(snap, l, level), nodes = (g.nodes || []).filter(function (n) { return !isExternalNode(n, level); });
    var ids = new Set(nodes.map(function (n) { return n.id; }));
    return {g: g, nodes: nodes, ids: ids};
  }
  var b = side(bSnap), c = side(cSnap);
  function row(id, label, tip, bv, cv, dir, extra) {
    var r = Object.assign({id: id, label: label, tip: tip, baseline: bv, current: cv, dir: dir || null}, extra || {});
    r.delta = review || bv === null || cv === null ? null : cv - bv;
    return r;
  }
  function count(fn) { return [fn(b), fn(c)]; }
  var structural = [];
  var n = count(function (s) { return s.nodes.length; });
  structural.push(row('nodes', level === 'files' ? 'Files' : 'Nodes', null, n[0], n[1]));
  var f = count(function (s) { return new Set(s.nodes.map(nodeFullDir)).size; });
  structural.push(row('folders', 'Folders', {text: 'Distinct directories that contain the files.'}, f[0], f[1]));
  var gk = groupingKey(level);
  if (gk) {
    var gr = count(function (s) {
      var set = new Set();
      s.nodes.forEach(function (x) { var v = nodeAttr(x, gk); if (v !== null && v !== '') set.add(String(v)); });
      return set.size;
    });
    structural.push(row('groups', gk.charAt(0).toUpperCase() + gk.slice(1) + 's', {text: 'Distinct ' + gk + ' values — the groups shown on the map.'}, gr[0], gr[1]));
  }
  var e = count(function (s) { return (s.g.edges || []).filter(function (x) { return s.ids.has(x.source) && s.ids.has(x.target); }).length; });
  structural.push(row('edges', 'Edges', {text: 'Total dependency edges between internal nodes (external-library edges excluded).'}, e[0], e[1]));
  var cyc = own(own(CYCLES, l) || {}, level);
  if (cyc && cyc.cycleBaseline + cyc.cycleCurrent + cyc.cycleBoth > 0) {
    var groups = Array.isArray(c.g.cycles) ? c.g.cycles : [], kinds = [], byKind = {};
    groups.forEach(function (x) {
      var k = x && typeof x === 'object' && !Array.isArray(x) ? x.kind : undefined;
      if (k === undefined || k === null) return;
      if (!hasOwn(byKind, k)) { byKind[k] = 0; kinds.push(k); }
      byKind[k]++;
    });
    var tip = groups.length ? 'Nodes in at least one dependency cycle. Cycle groups by type — ' +
      kinds.map(function (k) { return cycleKindLabel(level, k) + ': ' + byKind[k]; }).join(', ') + '.'
      : 'Number of nodes that participate in at least one dependency cycle.';
    structural.push(row('cycles', 'Nodes in cycles', {text: tip}, cyc.cycleBaseline + cyc.cycleBoth, cyc.cycleCurrent + cyc.cycleBoth, 'lower', {badge: true}));
  }
  var declared = own(levelSpec(level), 'node_attributes') || {};
  function metricRow(key) {
    var name = attrName(level, key);
    var label = name.toLowerCase() !== key.toLowerCase() ? key + ' - ' + name : key;
    var bvals = b.nodes.map(function (x) { return x[key]; }), cvals = c.nodes.map(function (x) { return x[key]; });
    var d = attrDirection(level, key);
    var dir = stat === 'sum' ? null : d === 'lower_better' ? 'lower' : d === 'higher_better' ? 'higher' : null;
    var extra = stat === 'sum' ? {} : {bDist: valueDistribution(bvals, true), cDist: valueDistribution(cvals, true)};
    return row('metric:' + key, label, {text: attrDesc(level, key), formula: attrFormula(level, key), title: name},
      summaryStatOf(bvals, stat), summaryStatOf(cvals, stat), dir, extra);
  }
  var placed = new Set(), sections = [{section: 'sum always', rows: structural}];
  SUMMARY_SECTIONS.forEach(function (s) {
    s[1].forEach(function (k) { placed.add(k); });
    sections.push({section: s[0], rows: s[1].filter(function (k) { return hasOwn(declared, k); }).map(metricRow)});
  });
  var summary = Array.isArray(levelUi(level).summary) ? levelUi(level).summary : [];
  var other = summary.filter(function (k, i) { return !placed.has(k) && summary.indexOf(k) === i && hasOwn(declared, k); });
  sections.push({section: 'Other', rows: other.map(metricRow)});
  return sections.filter(function (s) { return s.rows.length; });
}

function summaryValueCell(v, dist, badge) {
  var text = v === null || v === undefined ? '' : fmtNum(v);
  if (badge && v > 0) text = '<span class="cycle-badge">' + escHtml(text) + '</span>';
  else text = escHtml(text);
  return '<td class="num"' + (dist ? ' data-tt="' + escAttr(JSON.stringify(dist)) + '"' : '') + '>' + text + '</td>';
}

function buildSummary() {
  var review = !BASELINE || !CURRENT, l = summaryLanguage(), stat = _summaryStat;
  var thead = document.getElementById('summary-thead'), tbody = document.getElementById('summary-tbody');
  var sections = l === null ? [] : summarySections(l, summaryLevels(l)[0], stat, review);
  _summaryModel = {
    target: META.target || 'snapshot', mode: review ? 'review' : 'diff', stat: stat,
    baseline: META.baseline, current: review ? null : META.current,
    sections: sections.map(function (s) {
      return {section: s.section, rows: s.rows.map(function (r) { return {label: r.label, baseline: r.baseline, current: r.current, delta: r.delta}; })};
    })
  };
  if (!thead || !tbody) return;
  var title = document.getElementById('summary-title');
  if (title) title.textContent = review ? 'Summary' : 'Diff summary';
  var width = review ? 2 : 4;
  thead.innerHTML = review ? '<tr><th>Metric</th><th class="num">Files</th></tr>'
    : '<tr><th rowspan="2">Metric</th><th colspan="3" class="summary-lvl">Files</th></tr><tr><th class="num">Baseline</th><th class="num">Current</th><th class="num">Δ delta</th></tr>';
  var html = [];
  sections.forEach(function (s, i) {
    html.push('<tr class="summary-sec"><td colspan="' + width + '">' + escHtml(s.section) + '</td></tr>');
    s.rows.forEach(function (r) {
      var tip = r.tip ? ' data-tip="' + escAttr(r.tip.text) + '"' + (r.tip.formula ? ' data-tip-formula="' + escAttr(r.tip.formula) + '"' : '') +
        (r.tip.title ? ' data-tip-title="' + escAttr(r.tip.title) + '"' : '') : '';
      var cells = '<td class="summary-label"' + tip + '>' + escHtml(r.label) + '</td>';
      if (review) cells += summaryValueCell(r.current, r.cDist, r.badge);
      else {
        var dc = summaryDeltaClass(r.delta, r.dir);
        cells += summaryValueCell(r.baseline, r.bDist, r.badge) + summaryValueCell(r.current, r.cDist, r.badge) +
          '<td class="num summary-delta' + (dc ? ' ' + dc : '') + '">' + escHtml(summaryDeltaText(r.delta)) + '</td>';
      }
      html.push('<tr data-row="' + escAttr(r.id) + '">' + cells + '</tr>');
    });
    if (i === 0) {
      html.push('<tr class="summary-stat-row"><td colspan="' + width + '">' + SUMMARY_STATS.map(function (x) {
        return '<label><input type="radio" name="summary-stat" value="' + x + '"' + (x === stat ? ' checked' : '') + '> ' + x + '</label>';
      }).join('') + '</td></tr>');
    }
  });
  tbody.innerHTML = html.join('');
}
function rebuildSummary() { buildSummary(); }

function summaryJSONText() { return _summaryModel ? jsonText(_summaryModel, 2) : null; }

// Names taken from the snapshots keep to their line: control characters escaped.
function summarySideText(m) { return m ? escapeControls(m.name + (m.commit ? ' (' + m.commit + ')' : '')) : '—'; }
function summaryMdCell(s) { return escapeControls(String(s)).replace(/\|/g, '\\|'); }
function summaryMarkdownText() {
  var m = _summaryModel;
  if (!m) return null;
  var diff = m.mode === 'diff', lines = ['# ' + escapeControls(m.target) + ' — ' + (diff ? 'diff summary' : 'summary'), ''];
  if (diff) lines.push('Baseline: ' + summarySideText(m.baseline) + ' · Current: ' + summarySideText(m.current), '');
  lines.push('Stat: `' + m.stat + '`', '');
  function num(v) { return v === null || v === undefined ? '' : fmtNum(v); }
  m.sections.forEach(function (s) {
    if (s.section) lines.push('## ' + escapeControls(s.section), '');
    if (diff) lines.push('| Metric | Baseline | Current | Δ |', '| --- | ---: | ---: | ---: |');
    else lines.push('| Metric | Value |', '| --- | ---: |');
    s.rows.forEach(function (r) {
      lines.push(diff ? '| ' + summaryMdCell(r.label) + ' | ' + num(r.baseline) + ' | ' + num(r.current) + ' | ' + summaryDeltaText(r.delta) + ' |'
        : '| ' + summaryMdCell(r.label) + ' | ' + num(r.current) + ' |');
    });
    lines.push('');
  });
  return lines.join('\n');
}

// The download name: the page's own file name, else the target.
function summaryFileBase(pathname, target) {
  var seg = String(pathname || '').split('/').pop();
  try { seg = decodeURIComponent(seg); } catch (e) { /* keep it as written */ }
  seg = seg.replace(/\.html?$/i, '').trim();
  if (seg && seg.toLowerCase() !== 'index') return seg + '-report';
  var t = String(target || '').replace(/[^A-Za-z0-9_.-]+/g, '-').replace(/^-+|-+$/g, '');
  return (t || 'summary') + '-report';
}

function downloadText(name, type, text) {
  var url = URL.createObjectURL(new Blob([text], {type: type}));
  var a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(function () { URL.revokeObjectURL(url); }, 1000);
}
function exportSummaryJSON() {
  var t = summaryJSONText();
  if (t !== null) downloadText(summaryFileBase(location.pathname, _summaryModel.target) + '.json', 'application/json', t);
}
function exportSummaryMarkdown() {
  var t = summaryMarkdownText();
  if (t !== null) downloadText(summaryFileBase(location.pathname, _summaryModel.target) + '.md', 'text/markdown', t);
}
function copySummary(btn, text) {
  if (text === null || !navigator.clipboard) return;
  navigator.clipboard.writeText(text).then(function () {
    clearTimeout(btn._copiedTimer);
    btn.innerHTML = '✓';
    btn.classList.add('copied');
    btn._copiedTimer = setTimeout(function () { btn.innerHTML = btn._icon; btn.classList.remove('copied'); }, 1200);
  }, function () {});
}

function setupSummaryStatControl() {
  document.getElementById('summary-tbody').addEventListener('change', function (ev) {
    var r = ev.target;
    if (r.name !== 'summary-stat' || !isSummaryStat(r.value)) return;
    _summaryStat = r.value;
    buildSummary();
    navReplaceView();
  });
}
function setupSummaryPopup() {
  var overlay = document.getElementById('summary-overlay');
  document.getElementById('stats-btn').addEventListener('click', function () { if (_statsOpen) closeSummaryPopup(); else openSummaryPopup(); });
  document.getElementById('summary-close').addEventListener('click', function () { closeSummaryPopup(); });
  overlay.addEventListener('mousedown', function (ev) { if (ev.target === overlay) closeSummaryPopup(); });
  document.addEventListener('keydown', function (ev) {
    if (ev.key !== 'Escape' || ev.defaultPrevented || !isTopPopupLayer(overlay.id) || promptGeneratorOpen()) return;
    ev.preventDefault();
    closeSummaryPopup();
  });
  document.getElementById('summary-dl-json').addEventListener('click', exportSummaryJSON);
  document.getElementById('summary-dl-md').addEventListener('click', exportSummaryMarkdown);
  [['summary-copy-json', summaryJSONText], ['summary-copy-md', summaryMarkdownText]].forEach(function (c) {
    var btn = document.getElementById(c[0]);
    btn._icon = btn.innerHTML;
    btn.addEventListener('click', function () { copySummary(btn, c[1]()); });
  });
}
function setupSummary() {
  buildSummary();
  setupSummaryStatControl();
  setupSummaryPopup();
}

function openSummaryPopup(record) {
  var overlay = document.getElementById('summary-overlay'), header = document.querySelector('header'), opening = !_statsOpen;
  buildSummary();
  _statsOpen = true;
  overlay.style.top = (header ? header.offsetHeight : 0) + 'px';
  overlay.style.display = '';
  if (opening) raisePopupLayer(overlay.id);
  document.body.style.overflow = 'hidden';
  document.getElementById('stats-btn').classList.add('active');
  if (record !== false) navReplaceView();
}
function closeSummaryPopup(record) {
  if (!_statsOpen) return;
  _statsOpen = false;
  document.getElementById('summary-overlay').style.display = 'none';
  document.body.style.overflow = '';
  document.getElementById('stats-btn').classList.remove('active');
  if (record !== false) navReplaceView();
}
// Start-up and the history handler restore the popup without touching the address.
function openSummary(opts) { openSummaryPopup(!(opts && opts.noHistory)); }
function closeSummary(opts) { closeSummaryPopup(!(opts && opts.noHistory)); }
