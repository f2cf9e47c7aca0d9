// The view state in the page address and the browser history. Address values
// are outside input: each is checked against what the page knows before it
// is used, and none is ever put into a selector or markup unescaped.

var SUMMARY_STATS = ['avg', 'min', 'p50', 'p90', 'max', 'sum'];
var NAV_KEYS = ['lang', 'level', 'side', 'group', 'mode', 'depth', 'tier', 'stat', 'panel', 'node'];

function getNavParams() {
  var p = new URLSearchParams(location.search), out = {};
  NAV_KEYS.forEach(function (k) { if (p.has(k)) out[k] = p.get(k); });
  return out;
}
function viewState() {
  var level = currentLevel(), s = {};
  var snap = CURRENT || BASELINE;
  if (snap && Object.keys(snapLanguages(snap)).length > 1 && currentLang()) s.lang = currentLang();
  if (level) s.level = level;
  if (CURRENT) s.side = viewSide;
  if (drillGroup !== null) s.group = drillGroup;
  if (nodeSizeMode) s.mode = nodeSizeMode;
  // The focus's range is taken afresh: a drill records its entry before the
  // view is drawn.
  var depth = level ? (drillGroup !== null ? focusDig - focusMinFz(level) : dig - overviewBaseDig(level)) : 0;
  if (depth) s.depth = String(depth);
  if (tier) s.tier = tier;
  if (_summaryStat !== 'avg') s.stat = _summaryStat;
  if (_statsOpen) s.panel = 'stats';
  // An entry replaced while a node modal is open still names its node.
  if (_modalNode && modalIsOpen() && _modalNode.level === level) s.node = _modalNode.id;
  return s;
}
function addressOf(state) {
  var p = new URLSearchParams();
  NAV_KEYS.forEach(function (k) { if (state[k] !== undefined && state[k] !== null && state[k] !== '') p.set(k, state[k]); });
  var extra = new URLSearchParams(location.search);
  extra.forEach(function (v, k) { if (k.indexOf('ep') === 0) p.append(k, v); });
  var q = p.toString();
  return location.pathname + (q ? '?' + q : '');
}
function navPushView() { var s = viewState(); history.pushState(s, '', addressOf(s)); }
function navReplaceView() { var s = viewState(); history.replaceState(s, '', addressOf(s)); }
function navPush(level, nodeId) {
  var s = viewState();
  if (nodeId !== null && nodeId !== undefined) s.node = nodeId;
  history.pushState(s, '', addressOf(s));
}
function navSetSide() {
  var s = Object.assign({}, history.state || {}, {side: viewSide});
  history.replaceState(s, '', addressOf(s));
}

function installHistoryHandler() {
  window.addEventListener('popstate', function (ev) {
    var s = ev.state || getNavParams();
    if (CURRENT && (s.side === 'baseline' || s.side === 'current')) setViewSide(s.side, {noHistory: true});
    if (s.lang && s.lang !== currentLang() && knownLang(s.lang)) switchToLang(s.lang, {noHistory: true});
    if (s.level && s.level !== currentLevel() && viewOfLevel(s.level)) switchToLevel(s.level);
    applyViewState(s, {rerender: true});
    // Both popups restored: the modal above the summary, as a reload shows them.
    if (s.panel === 'stats') openSummary({noHistory: true}); else closeSummary({noHistory: true});
    var level = currentLevel();
    if (s.node && level && unionNode(level, s.node)) openModalForNode(s.node, level); else closeModalSilent();
    if (modalIsOpen()) raisePopupLayer('node-modal-overlay');
  });
}
