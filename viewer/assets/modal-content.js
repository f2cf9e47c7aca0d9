// The fields of the node modal.

function modalContentHtml(node, level) {
  var rows = [['path', relPath(node.path || node.id)], ['kind', node.kind], ['status', node.status]];
  (levelUi(level).card || []).forEach(function (k) { if (nodeAttr(node, k) !== null) rows.push([attrLabel(level, k), fmtFull(node[k])]); });
  return '<table class="modal-fields">' + rows.map(function (r) {
    return '<tr><th>' + escHtml(r[0]) + '</th><td>' + escHtml(r[1]) + '</td></tr>';
  }).join('') + '</table>';
}
