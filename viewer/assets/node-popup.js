// The neighbourhood diagram of the node modal (not drawn yet).

function markPopupSelected(level) {}
