// The shared tooltip: metric descriptions and value distributions. Elements
// ask for it through data attributes (data-tt, data-tip, data-col), so no
// markup is built for cells nobody points at. Map nodes have none: the map
// uses its status bar.

var SHOW_DELAY = 300;
var _tt = {anchor: null, timer: null, x: 0, y: 0};

// Percentile p of ascending values, interpolated between neighbours.
function percentile(sorted, p) {
  var pos = p / 100 * (sorted.length - 1), lo = Math.floor(pos), hi = Math.ceil(pos);
  return sorted[lo] + (sorted[hi] - sorted[lo]) * (pos - lo);
}
// The distribution of the finite values above 0, or null when there are none.
function valueDistribution(values, withStats) {
  var vs = [];
  values.forEach(function (v) { if (typeof v === 'number' && isFinite(v) && v > 0) vs.push(v); });
  if (!vs.length) return null;
  vs.sort(function (a, b) { return a - b; });
  var d = {count: vs.length};
  [1, 10, 50, 90, 99].forEach(function (p) { d['p' + p] = percentile(vs, p); });
  if (withStats) {
    d.avg = vs.reduce(function (s, v) { return s + v; }, 0) / vs.length;
    d.min = vs[0];
    d.max = vs[vs.length - 1];
  }
  return d;
}

function renderTooltip(label, dist) {
  var rows = [['avg', 'tt-accent'], ['min', ''], ['p1', ''], ['p10', ''], ['p50', ''], ['p90', ''], ['p99', ''], ['max', '']];
  var body = rows.filter(function (r) { return typeof dist[r[0]] === 'number'; }).map(function (r) {
    return '<tr' + (r[1] ? ' class="' + r[1] + '"' : '') + '><td>' + r[0] + '</td><td>' + escHtml(fmtNum(dist[r[0]])) + '</td></tr>';
  }).join('');
  return '<div class="tt-title">' + escHtml(label) + ' <span class="tt-badge">' + escHtml(String(dist.count)) + ' nodes</span></div>' +
    '<table class="tt-dist"><thead><tr><th>stat</th><th>value</th></tr></thead><tbody>' + body + '</tbody></table>';
}

// A description is text; only a line-break tag and `code` spans come back
// as markup, after everything else has been escaped.
function descMarkup(text) {
  return escHtmlLines(text).replace(/&lt;\s*br\s*\/?\s*&gt;/gi, '<br>').replace(/`([^`]*)`/g, '<code class="tt-code">$1</code>');
}
// A plain description is lines of names and paths, each escaped on its own
// (plainTipAttrs): its line feeds, which part them, break lines.
function renderDescTooltip(label, desc, formula, calc, plain) {
  return '<div class="tt-title">' + escHtml(label) + '</div>' +
    (formula ? '<div class="tt-formula">' + escHtml(formula) + '</div>' : '') +
    (calc ? '<div class="tt-calc">' + escHtml(calc) + '</div>' : '') +
    (desc ? '<div class="tt-desc">' + (plain ? escHtmlLines(desc).replace(/\n/g, '<br>') : descMarkup(desc)) + '</div>' : '');
}

function rowNodeId(el) { var tr = el.closest('tr'); return tr && tr.dataset.id ? tr.dataset.id : null; }

// The tooltip markup an element asks for, or null.
function tooltipFor(el) {
  if (el.closest('.svg-frame g.node')) return null;
  if (el.dataset.tt !== undefined) {
    var d;
    try { d = JSON.parse(el.dataset.tt); } catch (e) { return null; }
    if (!d || typeof d !== 'object') return null;
    var tr = el.closest('tr'), first = tr && tr.cells && tr.cells[0];
    return renderTooltip(el.dataset.tipTitle || (first ? first.textContent.trim() : ''), d);
  }
  if (el.dataset.tip !== undefined) {
    return renderDescTooltip(el.dataset.tipTitle || el.textContent.trim(), el.dataset.tip, el.dataset.tipFormula || '', el.dataset.tipCalc || '', el.dataset.tipPlain !== undefined);
  }
  if (el.dataset.col !== undefined) {
    var view = el.closest('[data-view]'), level = view ? view.dataset.view : 'files', key = el.dataset.col;
    var desc = attrDesc(level, key);
    if (!desc) return null;
    var id = rowNodeId(el), calc = '';
    if (id !== null) {
      var node = shownNode(level, id);
      if (node) calc = calcDisplay(level, key, node);
    }
    return renderDescTooltip(el.dataset.tipTitle || attrName(level, key), desc, attrFormula(level, key), calc);
  }
  return null;
}

function placeTooltip(tt) {
  var w = tt.offsetWidth, h = tt.offsetHeight, W = window.innerWidth, H = window.innerHeight;
  var left = _tt.x + 14, top = _tt.y + 14;
  if (left + w > W - 8) left = _tt.x - 14 - w;
  if (top + h > H - 8) top = _tt.y - 14 - h;
  left = Math.max(8, Math.min(left, W - 8 - w));
  top = Math.max(8, Math.min(top, H - 8 - h));
  tt.style.left = left + 'px';
  tt.style.top = top + 'px';
}

function hideMetricTooltip() {
  clearTimeout(_tt.timer);
  _tt.timer = null;
  _tt.anchor = null;
  var tt = document.getElementById('tt');
  if (tt) { tt.hidden = true; tt.innerHTML = ''; }
}

function setupTooltip() {
  var tt = document.getElementById('tt');
  if (!tt) return;
  tt.hidden = true;
  document.addEventListener('mouseover', function (ev) {
    var t = ev.target;
    if (!t || !t.closest) return;
    _tt.x = ev.clientX; _tt.y = ev.clientY;
    var el = t.closest('[data-tt], [data-tip], td[data-col], th[data-col]');
    if (!el || el === _tt.anchor) return;
    var html = tooltipFor(el);
    if (html === null) return;
    hideMetricTooltip();
    _tt.anchor = el;
    _tt.timer = setTimeout(function () {
      if (_tt.anchor !== el) return;
      tt.innerHTML = html;
      tt.hidden = false;
      placeTooltip(tt);
    }, SHOW_DELAY);
  });
  document.addEventListener('mouseout', function (ev) {
    if (!_tt.anchor) return;
    var to = ev.relatedTarget;
    if (to && _tt.anchor.contains(to)) return;
    if (ev.target === _tt.anchor || _tt.anchor.contains(ev.target)) hideMetricTooltip();
  });
  document.addEventListener('mousemove', function (ev) {
    _tt.x = ev.clientX; _tt.y = ev.clientY;
    if (!tt.hidden) placeTooltip(tt);
  });
  document.addEventListener('click', hideMetricTooltip, true);
}
