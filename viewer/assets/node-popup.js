// The neighbourhood diagram of the node modal: the node as a central card,
// its callers in blocks above and its dependencies in blocks below, built as
// SVG text on the side shown. Every text placed in it is escaped.

var DIAG = {SNW: 148, SNH: 62, MNH2: 164, COLS: 5, CARD_GAP: 12, ROW_GAP: 12, LBL_H: 16, BLOCK_GAP: 16, ARR_GAP: 40, MARG: 20, HPAD: 6, BOX_VPAD: 6};
DIAG.BLOCK_W = DIAG.COLS * DIAG.SNW + (DIAG.COLS - 1) * DIAG.CARD_GAP;
DIAG.W = DIAG.BLOCK_W + 2 * DIAG.MARG;
var DIAG_OUTLINE = {ext: '#9aa0a6', fan: '#8ba6c0', crossIn: '#88bb88', crossOut: '#ccaa77'};

function cutText(s, n) { s = String(s); return s.length > n ? s.slice(0, n - 1) + '…' : s; }
function lastIdPart(id) { var s = String(id).split('::'); return s[s.length - 1]; }
function diagValue(level, key, v) {
  if (v === null || v === undefined || v === '') return '—';
  var n = Number(v);
  if (!isFinite(n)) return String(v);
  if (attrAbbrev(level, key)) {
    n = Math.round(n);
    return n >= 1e6 ? Math.round(n / 1e6) + 'M' : n >= 1e3 ? Math.round(n / 1e3) + 'K' : String(n);
  }
  return fmtNum(n);
}
function inCycleOnSide(level, id) {
  var s = levelCycles(level).nodeCycleStatus.get(id);
  return s === 'both' || s === (viewMode() === 'current' ? 'current-only' : 'baseline-only');
}

// Callers and dependencies of a node in a graph, one entry per far node.
function diagramConnections(node, level, graph) {
  var ext = externalIdSet(graph, level), byId = new Map();
  (graph.nodes || []).forEach(function (n) { byId.set(n.id, n); });
  var sides = {in: new Map(), out: new Map()};
  (graph.edges || []).forEach(function (e) {
    var dir = e.target === node.id ? 'in' : e.source === node.id ? 'out' : null;
    if (!dir || e.source === e.target) return;
    var far = dir === 'in' ? e.source : e.target, m = sides[dir];
    if (!m.has(far)) {
      var known = unionNode(level, far) || (ext.has(far) ? byId.get(far) : null);
      m.set(far, {id: far, node: known || {id: far, name: lastIdPart(far)}, known: !!known, ext: ext.has(far), kinds: []});
    }
    var kind = e.kind || 'uses', c = m.get(far);
    if (c.kinds.indexOf(kind) < 0) c.kinds.push(kind);
  });
  return {in: Array.from(sides.in.values()), out: Array.from(sides.out.values())};
}

// The blocks from the top, the central card marked by a null entry.
function diagramBlocks(node, level, conns) {
  var gk = groupingKey(level), mine = gk ? nodeAttr(node, gk) : null;
  var crateOf = function (c) {
    if (mine === null || mine === '' || c.ext) return null;
    var v = nodeAttr(c.node, gk);
    return v !== null && v !== '' && String(v) !== String(mine) ? String(v) : null;
  };
  var split = function (list, dir) {
    var ext = [], same = [], cross = new Map();
    list.forEach(function (c) {
      if (c.ext) { ext.push(c); return; }
      var k = crateOf(c);
      c.cross = k !== null ? dir : null;
      if (k === null) same.push(c);
      else { if (!cross.has(k)) cross.set(k, []); cross.get(k).push(c); }
    });
    var crates = Array.from(cross.keys()).map(function (k) { return {crate: k, cards: cross.get(k)}; });
    return {ext: ext, same: same, crates: crates};
  };
  var up = split(conns.in, 'in'), down = split(conns.out, 'out');
  var cmp = function (a, b) { return a < b ? -1 : a > b ? 1 : 0; };
  up.crates.sort(function (a, b) { return a.cards.length - b.cards.length || cmp(b.crate, a.crate); });
  down.crates.sort(function (a, b) { return b.cards.length - a.cards.length || cmp(a.crate, b.crate); });
  var keyName = gk || 'group', hasMine = mine !== null && mine !== '';
  var blocks = [];
  if (up.ext.length) blocks.push({kind: 'ext', label: 'external', cards: up.ext});
  up.crates.forEach(function (c) { blocks.push({kind: 'crossIn', label: keyName + ' in: ', crate: c.crate, cards: c.cards}); });
  if (up.same.length) blocks.push({kind: 'fan', label: hasMine ? gk + ' in: ' : 'fan in', crate: hasMine ? String(mine) : null, cards: up.same});
  blocks.push(null);
  if (down.same.length) blocks.push({kind: 'fan', label: hasMine ? gk + ' out: ' : 'fan out', crate: hasMine ? String(mine) : null, cards: down.same});
  down.crates.forEach(function (c) { blocks.push({kind: 'crossOut', label: keyName + ' out: ', crate: c.crate, cards: c.cards}); });
  if (down.ext.length) blocks.push({kind: 'ext', label: 'external', cards: down.ext});
  return blocks;
}

// Vertical placement of the blocks and the central card.
function diagramLayout(blocks) {
  var D = DIAG, y = D.MARG, centralAt = blocks.indexOf(null), out = [];
  blocks.forEach(function (b, i) {
    if (i > 0) {
      var prev = blocks[i - 1];
      var arrow = (b === null && prev.kind !== 'ext') || (prev === null && b.kind !== 'ext');
      y += arrow ? D.ARR_GAP : D.BLOCK_GAP;
    }
    var h = D.MNH2;
    if (b !== null) {
      var rows = Math.ceil(b.cards.length / D.COLS);
      h = D.LBL_H + rows * D.SNH + (rows - 1) * D.ROW_GAP;
    }
    out.push({block: b, y: y, h: h});
    y += h;
  });
  return {items: out, central: out[centralAt], height: y + D.MARG};
}

function svgText(x, y, text, attrs) { return '<text x="' + x + '" y="' + y + '"' + (attrs || '') + '>' + escHtml(text) + '</text>'; }

function sideCardSvg(c, x, y, level, card) {
  var D = DIAG, n = c.node, cyc = !c.ext && c.known && inCycleOnSide(level, c.id);
  var flows = c.kinds.some(function (k) { return edgeIsFlow(level, k); });
  var fill = c.ext ? '#ececec' : c.cross === 'in' ? '#edf7ed' : c.cross === 'out' ? '#fdf3e3' : '#f0f4f8';
  var stroke = cyc ? '#c00' : c.ext ? '#9aa0a6' : c.known ? '#8ba6c0' : '#bbb';
  var cls = 'diag-card' + (c.ext ? ' diag-ext' : '') + (cyc ? ' diag-cycle' : '') + (c.known || c.ext ? '' : ' sn-static') +
    (_ntSelected[level] && _ntSelected[level].has(c.id) ? ' diag-selected' : '');
  var out = '<g class="' + cls + '"' + (c.known || c.ext ? ' data-diag-node="' + escAttr(c.id) + '"' : '') + '>';
  out += '<rect class="diag-card-box" x="' + x + '" y="' + y + '" width="' + D.SNW + '" height="' + D.SNH + '" rx="6" fill="' + fill + '" stroke="' + stroke + '" stroke-width="' + (cyc ? 2 : 1) + '"' + (flows ? '' : ' stroke-dasharray="5,3"') + '/>';
  var name = n.name || lastIdPart(n.id) || n.id, cx = x + D.SNW / 2;
  if (c.ext) {
    out += '<g' + plainTipAttrs(name, nodePathText(n)) + '>' + svgText(cx, y + 26, cutText(name, 18), ' text-anchor="middle" class="diag-name"') + '</g>';
  } else {
    var gk = groupingKey(level), lines = [];
    if (gk) lines.push(gk + ': ' + (nodeAttr(n, gk) === null ? '' : n[gk]));
    lines.push('path: ' + relPath(nodePathText(n)));
    out += '<g' + plainTipAttrs(name, lines) + '>' + svgText(cx, y + 18, cutText(name, 18), ' text-anchor="middle" class="diag-name"') + '</g>';
    var pk = card[0], sk = card[1];
    if (pk) {
      var pv = diagValue(level, pk, nodeAttr(n, pk));
      out += '<g class="sn-simple"' + metricTipAttrs(level, pk, null) + '>' + svgText(x + 8, y + 36, pv, ' class="diag-metric"') + '</g>';
      out += '<g class="sn-detail"' + metricTipAttrs(level, pk, null) + '>' + svgText(x + 8, y + 36, pv + ':' + attrShort(level, pk).toLowerCase(), ' class="diag-metric"') + '</g>';
    }
    if (sk) {
      var sv = diagValue(level, sk, nodeAttr(n, sk));
      out += '<g class="sn-simple"' + metricTipAttrs(level, sk, null) + '>' + svgText(x + D.SNW - 8, y + 36, sv, ' text-anchor="end" class="diag-metric"') + '</g>';
      out += '<g class="sn-detail"' + metricTipAttrs(level, sk, null) + '>' + svgText(x + D.SNW - 8, y + 36, attrShort(level, sk).toLowerCase() + ':' + sv, ' text-anchor="end" class="diag-metric"') + '</g>';
    }
    var vis = nodeAttr(n, 'visibility');
    if (typeof vis === 'string' && vis !== 'public') {
      out += '<g class="diag-pr"' + tipAttrs('pr', 'This module has non-public visibility.') + '><rect x="' + (x + D.SNW - 22) + '" y="' + (y + 3) + '" width="18" height="11" rx="3"/>' +
        svgText(x + D.SNW - 13, y + 11.5, 'pr', ' text-anchor="middle"') + '</g>';
    }
  }
  c.kinds.slice(0, 3).forEach(function (k, i) {
    var third = D.SNW / 3, flow = edgeIsFlow(level, k);
    out += '<g class="diag-kind' + (flow ? ' diag-kind-flow' : '') + '"' + tipAttrs(edgeKindLabel(level, k), edgeKindDesc(level, k) || edgeKindLabel(level, k)) + '>' +
      svgText(x + third * i + third / 2, y + D.SNH - 7, cutText(edgeKindLabel(level, k), 10), ' text-anchor="middle"') + '</g>';
  });
  return out + '</g>';
}

function centralRow(label, value, y, tip) {
  var max = Math.max(4, Math.floor((DIAG.BLOCK_W - 20 - 8.4 * label.length) / 8.4));
  return '<g class="diag-row" data-copy="' + escAttr(value) + '"' + (tip || '') + '><text x="' + (DIAG.MARG + 12) + '" y="' + y + '"><tspan class="diag-key">' + escHtml(label) + '</tspan>' +
    escHtml(cutText(value, max)) + '</text></g>';
}

function centralCardSvg(node, level, y, card) {
  var D = DIAG, ext = isExternalNode(node, level), cyc = !ext && inCycleOnSide(level, node.id);
  var stroke = cyc ? '#c00' : ext ? '#9aa0a6' : '#4d6f9c';
  var cls = 'diag-card diag-central' + (ext ? ' diag-ext' : '') + (cyc ? ' diag-cycle' : '') + (_ntSelected[level] && _ntSelected[level].has(node.id) ? ' diag-selected' : '');
  var title = node.name || node.id, rows = [], ry = y + 50;
  var row = function (label, value, tip) { rows.push(centralRow(label, String(value), ry, tip)); ry += 22; };
  var raw = nodePathText(node);
  if (ext) {
    row('kind: ', node.kind || 'external');
    if (nodeAttr(node, 'version') !== null) row('version: ', node.version);
    row('path: ', raw, plainTipAttrs('path', absPath(raw)));
  } else {
    var vis = nodeAttr(node, 'visibility'), gk = groupingKey(level);
    if (vis !== null && vis !== 'public') row('visibility: ', vis);
    row('path: ', relPath(raw), plainTipAttrs('path', absPath(raw)));
    if (gk && gk !== 'path' && gk !== 'visibility' && card.indexOf(gk) < 0 && nodeAttr(node, gk) !== null) row(attrLabel(level, gk).toLowerCase() + ': ', node[gk]);
    [card[0], card[1]].forEach(function (k, i) {
      if (!k) return;
      var v = nodeAttr(node, k);
      row(attrShort(level, k).toLowerCase() + ': ', v === null ? (i === 0 ? '0' : '—') : fmtFull(v), metricTipAttrs(level, k, node));
    });
  }
  return '<g class="' + cls + '" data-diag-central="1">' +
    '<rect class="diag-card-box" x="' + D.MARG + '" y="' + y + '" width="' + D.BLOCK_W + '" height="' + D.MNH2 + '" rx="8" fill="' + (ext ? '#ececec' : '#dbe9f4') + '" stroke="' + stroke + '" stroke-width="' + (cyc ? 3 : 2) + '"/>' +
    '<g class="diag-body"><g class="diag-row" data-copy="' + escAttr(title) + '">' + svgText(D.W / 2, y + 26, cutText(title, 36), ' text-anchor="middle" class="diag-title"') + '</g>' + rows.join('') + '</g>' +
    '<text class="diag-copied-text" x="' + D.W / 2 + '" y="' + (y + D.MNH2 / 2) + '" text-anchor="middle"></text></g>';
}

function diagramArrow(x, y1, y2, colour, count, label, id) {
  var dashed = !(Number(count) > 0);
  var out = '<line x1="' + x + '" y1="' + y1 + '" x2="' + x + '" y2="' + (y2 - 2) + '" stroke="' + colour + '" stroke-width="1.5" marker-end="url(#' + id + ')"' + (dashed ? ' stroke-dasharray="5,3"' : '') + '/>';
  if (!dashed) out += svgText(x + 8, (y1 + y2) / 2 + 4, label + count, ' class="diag-arrow-label"');
  return out;
}

function buildDiagramSVG(node, level) {
  var D = DIAG, graph = activeGraph(level), ui = levelUi(level);
  var card = Array.isArray(ui.card) ? ui.card : [];
  var blocks = diagramBlocks(node, level, diagramConnections(node, level, graph));
  var lay = diagramLayout(blocks), body = '', central = lay.central;
  lay.items.forEach(function (it) {
    var b = it.block;
    if (b === null) { body += centralCardSvg(node, level, it.y, card); return; }
    var colour = DIAG_OUTLINE[b.kind];
    body += '<g class="diag-block diag-block-' + b.kind + '"><rect x="' + (D.MARG - D.HPAD) + '" y="' + it.y + '" width="' + (D.BLOCK_W + 2 * D.HPAD) + '" height="' + (it.h + D.BOX_VPAD) +
      '" rx="6" fill="none" stroke="' + colour + '"/>' + '<text x="' + D.MARG + '" y="' + (it.y + 12) + '" class="diag-block-label">' + escHtml(b.label) +
      (b.crate !== null && b.crate !== undefined ? '<tspan class="diag-crate">' + escHtml(b.crate) + '</tspan>' : '') + '</text>';
    b.cards.forEach(function (c, i) {
      var x = D.MARG + (i % D.COLS) * (D.SNW + D.CARD_GAP), y = it.y + D.LBL_H + Math.floor(i / D.COLS) * (D.SNH + D.ROW_GAP);
      body += sideCardSvg(c, x, y, level, card);
    });
    body += '</g>';
  });
  var idx = lay.items.indexOf(central), above = null, below = null, i;
  for (i = idx - 1; i >= 0; i--) if (lay.items[i].block.kind !== 'ext') { above = lay.items[i]; break; }
  for (i = idx + 1; i < lay.items.length; i++) if (lay.items[i].block.kind !== 'ext') { below = lay.items[i]; break; }
  var marks = '', arrows = '', mid = D.W / 2;
  [above, below].forEach(function (it, k) {
    if (!it) return;
    var colour = DIAG_OUTLINE[it.block.kind], id = 'diag-arrow-' + k;
    marks += '<marker id="' + id + '" viewBox="0 0 10 10" refX="9" refY="5" markerWidth="7" markerHeight="7" orient="auto"><path d="M0,0 L10,5 L0,10 z" fill="' + colour + '"/></marker>';
    arrows += k === 0 ? diagramArrow(mid, it.y + it.h + D.BOX_VPAD, central.y, colour, nodeAttr(node, 'fan_in'), 'Fan-in: ', id)
      : diagramArrow(mid, central.y + D.MNH2, it.y, colour, nodeAttr(node, 'fan_out'), 'Fan-out: ', id);
  });
  var cy = ((central.y + D.MNH2 / 2) / lay.height).toFixed(5);
  return '<svg class="diag-svg" xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ' + D.W + ' ' + lay.height + '" width="' + D.W + '" height="' + lay.height +
    '" preserveAspectRatio="xMidYMin meet" data-node-cy="' + cy + '"><defs>' + marks + '</defs>' + body + arrows + '</svg>';
}

// Marks every card of a node in the shown diagram, the central one included.
function markPopupSelected(id, selected) {
  var panel = document.getElementById('node-modal-diagram');
  if (!panel) return;
  panel.querySelectorAll('[data-diag-node], [data-diag-central]').forEach(function (g) {
    var gid = g.hasAttribute('data-diag-central') ? (_modalNode && _modalNode.id) : g.getAttribute('data-diag-node');
    if (gid === id) g.classList.toggle('diag-selected', selected);
  });
}
