// Source links of nodes. Links are built only from a snapshot's git origin;
// without one nothing opens.

function openSourceFor(id, level) {}
