// The node modal: a node's name, path, kind and diff status. Opening and
// closing are recorded in the history by the callers.

var _modalNode = null, _modalOpenId = null;

function nodeModalOverlay() {
  var o = document.getElementById('node-modal-overlay');
  if (o) return o;
  o = document.createElement('div');
  o.id = 'node-modal-overlay';
  o.className = 'node-modal-overlay';
  o.hidden = true;
  o.innerHTML = '<div class="node-modal" role="dialog"><div class="node-modal-head"><span class="node-modal-title"></span><button class="node-modal-close" title="Close">✕</button></div><div class="node-modal-body"></div></div>';
  document.body.appendChild(o);
  o.addEventListener('mousedown', function (ev) { if (ev.target === o) closeNodeModal(); });
  o.querySelector('.node-modal-close').addEventListener('click', function () { closeNodeModal(); });
  document.addEventListener('keydown', function (ev) { if (ev.key === 'Escape' && !o.hidden) closeNodeModal(); });
  return o;
}
function openNodeModal(id, level) {
  var node = unionNode(level, id);
  if (!node) return;
  var o = nodeModalOverlay();
  _modalNode = node;
  _modalOpenId = id;
  o.querySelector('.node-modal-title').textContent = node.name || relPath(node.id).split('/').pop();
  o.querySelector('.node-modal-body').innerHTML = modalContentHtml(node, level);
  o.hidden = false;
}
function closeNodeModal(opts) {
  var o = document.getElementById('node-modal-overlay');
  if (!o || o.hidden) return;
  o.hidden = true;
  _modalNode = null;
  _modalOpenId = null;
  if (!(opts && opts.noHistory)) navPush(currentLevel(), null);
}
