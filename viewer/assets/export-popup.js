// The prompt generator (not built yet): its address state is read so that
// start-up and the key handlers can ask whether it is open.

var EP_KEYS = ['ep', 'epprinciple', 'epsrc', 'epn', 'epsort', 'epconn', 'epsel'];
function epReadUrl() { return null; }
function promptGeneratorOpen() { return false; }
function warningTypeCount(level) { return 0; }
