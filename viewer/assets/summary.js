// The diff summary popup. Its statistic is part of the view state; the
// table itself is not built yet.

function isSummaryStat(s) { return SUMMARY_STATS.indexOf(s) >= 0; }
function setSummaryStat(s) { if (isSummaryStat(s)) _summaryStat = s; }
function rebuildSummary() {}
function setupSummary() {
  document.getElementById('stats-btn').addEventListener('click', function () { openSummary(); });
  document.getElementById('summary-close').addEventListener('click', function () { closeSummary(); });
}
function openSummary(opts) {
  _statsOpen = true;
  document.getElementById('summary-overlay').style.display = '';
  if (!(opts && opts.noHistory)) navReplaceView();
}
function closeSummary(opts) {
  if (!_statsOpen) return;
  _statsOpen = false;
  document.getElementById('summary-overlay').style.display = 'none';
  if (!(opts && opts.noHistory)) navReplaceView();
}
