// Start-up: read the embedded snapshots, compute the diff, build the views,
// load Graphviz, render, and restore the view state from the address.

function startViewer() {
  nodeSizeMode = null; drillGroup = null; tier = null; nodeFilter = null; dig = 0; drillDig = 0;
  BASELINE = readEmbeddedSnapshot('cs-baseline');
  CURRENT = readEmbeddedSnapshot('cs-current');
  recomputeAll();
  var params = getNavParams();
  viewSide = params.side === 'baseline' && BASELINE ? 'baseline' : CURRENT ? 'current' : 'baseline';
  if (isSummaryStat(params.stat)) _summaryStat = params.stat;
  _statsOpen = params.panel === 'stats';
  var promptState = epReadUrl();
  var snap = CURRENT || BASELINE;
  setLang(params.lang && knownLang(params.lang) ? params.lang : snap ? defaultLang(snap) : null);
  updateFilesTab();
  epRestoreSelection(promptState);
  allViews().forEach(setupNodeTable);
  setupSnapPopup();
  setupModeToggle();
  setupFileControls();
  setupTooltip();
  setupSummary();
  setupModifierKeys();
  updateHeader();
  if (_statsOpen) openSummary({noHistory: true});
  var view = activeView(), frame = frameOf(view);
  showLoading(frame, 'Loading Graphviz…');
  var lib = window['@hpcc-js/wasm/graphviz'];
  var loading = lib && lib.Graphviz ? lib.Graphviz.load() : Promise.reject(new Error('Graphviz is missing'));
  return loading.then(function (instance) {
    gv = instance;
    var fresh = ['group', 'tier', 'node', 'mode', 'depth', 'level'].every(function (k) { return !(k in params); });
    var level = currentLevel();
    if (fresh && level) {
      tier = 'file';
      clearGroupingCache();
      var segs = autoFocusSegs(level);
      if (segs.length) {
        drillGroup = segs.join('/');
        drillDig = digOfKeyForTier(level, drillGroup, 'file');
        focusDig = landingFocusDig(level);
      } else {
        dig = overviewBaseDig(level);
      }
    } else if (level) {
      dig = overviewBaseDig(level);
    }
    if (params.level && params.level !== currentLevel() && viewOfLevel(params.level)) {
      allViews().forEach(function (v) { v.classList.toggle('active', v.dataset.view === params.level); });
      document.querySelectorAll('#report-switch a').forEach(function (a) { a.classList.toggle('selected', a.dataset.level === params.level); });
    }
    level = currentLevel();
    if (level) {
      if (!fresh) applyViewState(params, {rerender: true});
      else { renderBreadcrumb(level); renderView(activeView(), {fit: true}); }
      if (params.node && unionNode(level, params.node)) openModalForNode(params.node, level);
    }
    var s = viewState();
    if (params.node && _modalOpenId) s.node = params.node;
    history.replaceState(s, '', location.href);
    epReopen(promptState);
    installHistoryHandler();
  }, function (err) {
    showLoading(frame, 'Graphviz failed to load');
    throw err;
  });
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', startViewer);
else startViewer();
