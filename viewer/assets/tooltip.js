// The shared tooltip. For now the map shows no tooltips of its own; the
// hooks that start-up and every render call are in place.

function setupTooltip() {
  var tt = document.getElementById('tt');
  if (tt) tt.hidden = true;
}
function setupTooltips(frame, level) {}
