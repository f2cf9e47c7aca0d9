// Keyboard modifiers, the map legend and the order of the full-page popups.

function setupModifierKeys() {
  function sync(ev) {
    var off = promptGeneratorOpen();
    document.body.classList.toggle('shift-select', !off && ev.shiftKey);
    document.body.classList.toggle('src-link', !off && ev.altKey);
  }
  document.addEventListener('keydown', sync);
  document.addEventListener('keyup', sync);
  window.addEventListener('blur', function () { document.body.classList.remove('shift-select', 'src-link'); });
  document.querySelectorAll('.kbd-hints').forEach(function (k) { k.innerHTML = kbdHintsHtml(); });
}

// The node modal and the summary popup are drawn in the order they were
// opened, the later one above; keys reach the one on top only.
var POPUP_LAYERS = ['node-modal-overlay', 'summary-overlay'];
function popupLayer(id) {
  var el = document.getElementById(id);
  return el && !el.hidden && el.style.display !== 'none' ? el : null;
}
function popupLayerZ(el) { return Number(getComputedStyle(el).zIndex) || 0; }
// Draws the open popup `id` above the other; the other keeps the place its
// style sheet gives it.
function raisePopupLayer(id) {
  var el = document.getElementById(id), below = 0;
  if (!el) return;
  POPUP_LAYERS.forEach(function (other) {
    var o = document.getElementById(other);
    if (!o || other === id) return;
    o.style.zIndex = '';
    if (popupLayer(other)) below = Math.max(below, popupLayerZ(o));
  });
  el.style.zIndex = '';
  if (below >= popupLayerZ(el)) el.style.zIndex = String(below + 1);
}
// Whether the popup `id` is open with no open popup drawn above it.
function isTopPopupLayer(id) {
  var el = popupLayer(id);
  if (!el) return false;
  var z = popupLayerZ(el);
  return POPUP_LAYERS.every(function (other) {
    var o = other === id ? null : popupLayer(other);
    if (!o) return true;
    var oz = popupLayerZ(o);
    return oz < z || (oz === z && !!(o.compareDocumentPosition(el) & Node.DOCUMENT_POSITION_FOLLOWING));
  });
}
