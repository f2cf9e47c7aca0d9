// The node modal's header and field panel. Every text from a snapshot is
// escaped; tooltips travel in data attributes (tooltip.js).

function tipAttrs(title, text, formula, calc) {
  return ' data-tip="' + escAttr(text) + '" data-tip-title="' + escAttr(title) + '"' +
    (formula ? ' data-tip-formula="' + escAttr(formula) + '"' : '') + (calc ? ' data-tip-calc="' + escAttr(calc) + '"' : '');
}
// A tooltip of names and paths, one a line (a text or a list of them),
// shown as they are: its text is never read as a description's markup, and
// each line is escaped on its own, so that only the line feeds between
// them break lines and a name's own reads "\n".
function plainTipAttrs(title, lines) {
  return tipAttrs(title, [].concat(lines).map(function (l) { return escapeControls(l); }).join('\n')) + ' data-tip-plain=""';
}
function metricTipAttrs(level, key, node) {
  var desc = attrDesc(level, key);
  return desc ? tipAttrs(attrName(level, key), desc, attrFormula(level, key), node ? calcDisplay(level, key, node) : '') : '';
}

function nodeHeaderHtml(node, level) {
  var parts = [];
  if (isExternalNode(node, level)) {
    parts.push('<span class="nm-crumb-current">' + escHtml(node.name || node.id) + '</span>');
  } else {
    var t = viewTier(level), target = focusFolderTarget(level, node);
    parts.push(tierAnchorHtml(level, t));
    parts.push('<button class="crumb-btn" data-mcrumb="root" title="Show the whole overview">' + (t === 'crate' ? 'all' : 'root') + '</button>');
    if (target.key !== '_root') {
      target.key.split('/').forEach(function (seg, i) {
        parts.push('<button class="crumb-btn" data-mchip="' + i + '">' + escHtml(seg) + '</button>');
      });
    }
    var segs = relPath(node.id).split('/');
    parts.push('<span class="nm-crumb-current">' + escHtml(node.name || segs[segs.length - 1]) + '</span>');
  }
  var html = '<span class="nm-crumbs">' + parts.join('<span class="crumb-sep">›</span>') + '</span>' +
    '<span class="nm-badge">' + escHtml(node.kind || '') + '</span>';
  if (viewMode() !== 'review') html += '<span class="nm-badge nm-side">' + (viewSide === 'baseline' ? 'Baseline' : 'Current') + '</span>';
  return html;
}

function fieldRow(label, valueHtml, attrs) {
  return '<tr' + (attrs || '') + '><th>' + escHtml(label) + '</th><td>' + valueHtml + '</td></tr>';
}
function displayPathOf(node, level) {
  return isExternalNode(node, level) ? nodePathText(node) : relPath(nodePathText(node));
}
function pathHtml(p) {
  var at = p.lastIndexOf('/');
  return escHtml(p.slice(0, at + 1)) + '<b>' + escHtml(p.slice(at + 1)) + '</b>';
}
function urlHost(url) { var m = /^[a-z]+:\/\/([^\/?#]*)/i.exec(url); return m ? m[1] : url; }

function structuralRows(node, level) {
  var rows = [], ext = isExternalNode(node, level), shown = displayPathOf(node, level);
  var raw = nodePathText(node), abs = absPath(raw);
  var pathTip = abs !== raw || abs.charAt(0) === '/' ? abs : (attrDesc(level, 'path') || 'Location of this node.');
  var pathTitle = attrSpec(level, 'path').name || 'Path';
  rows.push(fieldRow('Path', pathHtml(shown), ' class="nm-path"' + (pathTip === abs ? plainTipAttrs : tipAttrs)(pathTitle, pathTip)));
  var url = ext ? null : nodeSourceUrl(node, level);
  if (url) rows.push(fieldRow('Source', '<a href="' + escAttr(url) + '" target="_blank" rel="noopener noreferrer">' + escHtml(urlHost(url)) + ' ↗</a>'));
  if (ext) rows.push(fieldRow('id', escHtml(node.id)));
  var plain = function (label, v) { if (v !== null && v !== '') rows.push(fieldRow(label, escHtml(v))); };
  plain('kind', nodeAttr(node, 'kind'));
  plain('version', nodeAttr(node, 'version'));
  if (ext) plain('external', 'true');
  var vis = nodeAttr(node, 'visibility');
  if (vis !== 'public') plain('visibility', vis);
  plain('items', nodeAttr(node, 'items'));
  plain('cycle', nodeAttr(node, 'cycle'));
  var cs = levelCycles(level).nodeCycleStatus.get(node.id);
  if (cs) rows.push(fieldRow('Cycle status', escHtml(cs), tipAttrs('Cycle status', 'Whether this cycle exists on the baseline side, current side, or both.')));
  var u = unionNode(level, node.id);
  if (viewMode() !== 'review' && u && u.status) plain('status', u.status);
  return rows;
}

function metricSections(node, level) {
  var keys = numericAttrKeys(level).filter(function (k) { var v = nodeAttr(node, k); return v !== null && v !== ''; });
  var groups = attributeGroups(level), order = Object.keys(groups), byGroup = new Map(), plain = [];
  keys.forEach(function (k) {
    var g = attrGroup(level, k);
    if (!g) { plain.push(k); return; }
    if (!byGroup.has(g)) byGroup.set(g, []);
    byGroup.get(g).push(k);
  });
  byGroup.forEach(function (ks, g) { if (order.indexOf(g) < 0) order.push(g); });
  var row = function (k) { return fieldRow(attrLabel(level, k), escHtml(fmtFull(node[k])), metricTipAttrs(level, k, node)); };
  var html = plain.length ? '<table class="nm-fields">' + plain.map(row).join('') + '</table>' : '';
  order.forEach(function (g) {
    var ks = byGroup.get(g);
    if (!ks) return;
    var label = (groups[g] && groups[g].label) || g;
    html += '<div class="nm-section">' + escHtml(label) + '</div><table class="nm-fields">' + ks.map(row).join('') + '</table>';
  });
  return html;
}

function buildModalContent(node, level) {
  return {
    header: nodeHeaderHtml(node, level),
    body: '<table class="nm-fields">' + structuralRows(node, level).join('') + '</table>' + metricSections(node, level),
    diagram: buildDiagramSVG(node, level),
  };
}
