// The node table of a level view (not built yet).

function setupNodeTable(view) {}
function refreshNodeTable(view) {}
