// Keyboard modifiers and the map legend.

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
