// Header, level views and snapshot controls: the snapshot popup, the side
// toggle and uploads.

function readEmbeddedSnapshot(id) {
  var el = document.getElementById(id);
  if (!el) return null;
  var text = el.textContent.trim();
  if (!text || text === 'null') return null;
  return JSON.parse(text);
}

function extractSnapshotFromText(text) {
  var t = String(text).trim(), snap = null;
  if (t[0] === '{') snap = JSON.parse(t);
  else {
    var doc = new DOMParser().parseFromString(t, 'text/html');
    ['cs-current', 'cs-baseline'].some(function (id) {
      var el = doc.getElementById(id);
      var body = el ? el.textContent.trim() : '';
      if (body && body !== 'null') { snap = JSON.parse(body); return true; }
      return false;
    });
  }
  // A file without a snapshot, or one without its languages, is no snapshot.
  if (!snap || typeof snap !== 'object' || Array.isArray(snap) || !snap.languages || typeof snap.languages !== 'object' || Array.isArray(snap.languages)) {
    throw new Error('Invalid snapshot file');
  }
  if (window.SCHEMA_VERSION && snap.schema_version !== window.SCHEMA_VERSION) {
    throw new Error('snapshot schema_version "' + escapeControls(snap.schema_version) + '" ≠ this viewer\'s "' + window.SCHEMA_VERSION + '" — regenerate the report with a matching vorlix version');
  }
  return snap;
}

function updateHeader() {
  var review = !META.baseline || !META.current;
  document.body.classList.toggle('mode-review', review);
  var title = document.getElementById('title');
  title.textContent = escapeControls(META.target);
  title.title = escapeControls(META.target);
  var toggle = document.getElementById('meta-mode');
  toggle.hidden = review;
  toggle.textContent = 'toggle';
  toggle.title = 'Click to toggle baseline ⇄ current (press t)';
  ['baseline', 'current'].forEach(function (side) {
    var m = META[side], group = document.querySelector('.snap-group[data-snap="' + side + '"]');
    group.hidden = !m;
    var name = document.getElementById('meta-' + side + '-name'), commit = document.getElementById('meta-' + side + '-commit');
    name.textContent = m ? escapeControls(m.name) : '';
    name.title = m ? escapeControls(m.name) : '';
    commit.textContent = m && m.commit ? ' ' + escapeControls(m.commit) : '';
  });
  if (!CURRENT && BASELINE) viewSide = 'baseline';
  if (!BASELINE && CURRENT) viewSide = 'current';
  updateActiveSnapGroup();
}
function updateActiveSnapGroup() {
  document.querySelectorAll('.snap-group').forEach(function (g) { g.classList.toggle('snap-active', !!CURRENT && g.dataset.snap === viewSide); });
}
function updateWarnCount() {
  var el = document.querySelector('.view.active .nav-warn-count');
  if (!el) return;
  var n = typeof warningTypeCount === 'function' ? warningTypeCount(currentLevel()) : 0;
  el.textContent = n ? String(n) : '';
}

var _filesTemplate = null;
function updateFilesTab() {
  var snap = CURRENT || BASELINE;
  if (!snap || !langKeys(snap).length) return;
  if (!currentLang() || !knownLang(currentLang())) setLang(defaultLang(snap));
  var l = currentLang(), langSnap = own(snap.languages, l) || own(snapLanguages(BASELINE), l) || {};
  var levels = Object.keys(langSnap.graphs || {});
  if (!levels.length) levels = ['files'];
  levels = ['files'].concat(levels.filter(function (x) { return x !== 'files'; }));
  var filesView = viewOfLevel('files');
  if (!_filesTemplate) _filesTemplate = filesView.cloneNode(true);
  var active = currentLevel();
  allViews().forEach(function (v) { if (v !== filesView) v.remove(); });
  levels.slice(1).forEach(function (level) {
    var v = _filesTemplate.cloneNode(true);
    v.dataset.view = level;
    v.classList.remove('active');
    v.querySelectorAll('[id]').forEach(function (e) { e.id = e.id.replace(/files$/, l + '-' + level); });
    filesView.parentNode.appendChild(v);
    setupNodeTable(v);
  });
  var keep = levels.indexOf(active) >= 0 ? active : 'files';
  allViews().forEach(function (v) { v.classList.toggle('active', v.dataset.view === keep); });
  var sel = document.getElementById('lang-switch'), ids = Array.from(new Set(langKeys(BASELINE).concat(langKeys(CURRENT))));
  sel.innerHTML = ids.map(function (id) { return '<option value="' + escAttr(id) + '"' + (id === l ? ' selected' : '') + '>' + escHtml(id) + '</option>'; }).join('');
  sel.hidden = ids.length < 2;
  sel.onchange = function () { switchToLang(sel.value); };
  var nav = document.getElementById('report-switch');
  nav.innerHTML = levels.map(function (level) {
    return '<a href="#" data-level="' + escAttr(level) + '" class="' + (level === keep ? 'selected' : '') + '">' + escHtml(level.charAt(0).toUpperCase() + level.slice(1)) + '</a>';
  }).join('');
  nav.hidden = levels.length < 2;
  nav.onclick = function (ev) {
    var a = ev.target.closest('a[data-level]');
    if (!a) return;
    ev.preventDefault();
    if (a.dataset.level === currentLevel()) return;
    switchToLevel(a.dataset.level);
    navPushView();
  };
}

function isTypingTarget(t) {
  return !!t && (t.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(t.tagName));
}
function setupModeToggle() {
  document.getElementById('meta-mode').addEventListener('click', toggleViewSide);
  document.addEventListener('keydown', function (ev) {
    if ((ev.key === 't' || ev.key === 'T') && !ev.metaKey && !ev.ctrlKey && !ev.altKey && !isTypingTarget(ev.target) && !promptGeneratorOpen()) toggleViewSide();
  });
}

function snapPopupHtml(side) {
  var s = side === 'baseline' ? BASELINE : CURRENT, rows = [];
  function section(title, body) { if (body.length) rows.push('<div class="snap-sec"><div class="snap-sec-title">' + escHtml(title) + '</div>' + body.join('') + '</div>'); }
  function row(k, v) { return '<div class="snap-row"><span class="snap-k">' + escHtml(k) + '</span><span class="snap-v">' + escHtml(v) + '</span></div>'; }
  rows.push('<div class="snap-head">' + (side === 'baseline' ? 'Baseline' : 'Current') + (side === viewSide ? ' · currently shown' : '') + '</div>');
  if (s) {
    var gen = [];
    if (s.generated_at) {
      var text = fmtDate(s.generated_at);
      if (side === 'current' && BASELINE && BASELINE.generated_at) {
        var d = new Date(s.generated_at) - new Date(BASELINE.generated_at);
        if (isFinite(d)) text += ' (diff ' + fmtDuration(Math.abs(d)) + ')';
      }
      gen.push(row('Generated', text));
    }
    section('General', gen);
    if (s.command) section('Command', ['<div class="snap-cmd"><textarea readonly rows="3"></textarea><button class="snap-copy" title="Copy">⧉</button></div>']);
    var g = s.git && typeof s.git === 'object' ? s.git : {};
    section('Git', Object.keys(g).map(function (k) { return row(k, typeof g[k] === 'object' ? JSON.stringify(g[k]) : g[k]); }));
    var v = s.versions && typeof s.versions === 'object' ? s.versions : {};
    section('Versions', Object.keys(v).map(function (k) { return row(k, v[k]); }));
    section('Duration', (Array.isArray(s.timings) ? s.timings : []).map(function (t) { return row(t.stage, fmtMs(Number(t.ms) || 0)); }));
  }
  var actions = [];
  if (side === 'baseline') {
    actions.push('<button data-act="replace-baseline">↑ Replace baseline</button>');
    if (CURRENT) actions.push('<button data-act="remove-baseline">✕ Remove baseline</button>');
    else actions.push('<button data-act="replace-current">↑ Set current</button>');
  } else {
    actions.push('<button data-act="replace-current">↑ Replace current</button>');
    if (BASELINE) actions.push('<button data-act="remove-current">✕ Remove current</button>');
    else actions.push('<button data-act="replace-baseline">↑ Set baseline</button>');
  }
  section('Actions', actions);
  return rows.join('');
}
function closeSnapPopup() { var p = document.getElementById('snap-popup'); if (p) { p.hidden = true; p.dataset.side = ''; } }
function setupSnapPopup() {
  document.querySelectorAll('.snap-group').forEach(function (group) {
    var side = group.dataset.snap;
    group.addEventListener('click', function (ev) {
      if (ev.target.closest('.snap-edit')) { ev.stopPropagation(); toggleSnapPopup(group, side); return; }
      setViewSide(side);
    });
  });
  document.addEventListener('click', function (ev) {
    var p = document.getElementById('snap-popup');
    if (p && !p.hidden && !p.contains(ev.target) && !ev.target.closest('.snap-group')) closeSnapPopup();
  });
  // Drawn above every other popup, it takes the Escape key first and alone.
  document.addEventListener('keydown', function (ev) {
    var p = document.getElementById('snap-popup');
    if (ev.key !== 'Escape' || ev.defaultPrevented || !p || p.hidden) return;
    ev.preventDefault();
    closeSnapPopup();
  });
}
function toggleSnapPopup(group, side) {
  var p = document.getElementById('snap-popup');
  if (!p) { p = document.createElement('div'); p.id = 'snap-popup'; p.className = 'snap-popup'; p.hidden = true; }
  (document.fullscreenElement || document.body).appendChild(p);
  if (!p.hidden && p.dataset.side === side) { closeSnapPopup(); return; }
  p.dataset.side = side;
  p.innerHTML = snapPopupHtml(side);
  var s = side === 'baseline' ? BASELINE : CURRENT, ta = p.querySelector('textarea');
  // The command as it reads, escaped like every other text of the snapshot:
  // what is copied is what is shown.
  var command = escapeControls(String(s.command));
  if (ta) ta.value = command;
  var copy = p.querySelector('.snap-copy');
  if (copy) copy.addEventListener('click', function () {
    navigator.clipboard.writeText(command).then(function () { copy.textContent = '✓'; setTimeout(function () { copy.textContent = '⧉'; }, 1500); }, function () {});
  });
  p.querySelectorAll('button[data-act]').forEach(function (b) {
    b.addEventListener('click', function () {
      var act = b.dataset.act;
      closeSnapPopup();
      if (act === 'remove-baseline') { BASELINE = null; recomputeAndRender(); navReplaceView(); }
      else if (act === 'remove-current') { CURRENT = null; viewSide = 'baseline'; recomputeAndRender(); navReplaceView(); }
      else document.getElementById(act === 'replace-baseline' ? 'input-baseline' : 'input-current').click();
    });
  });
  p.hidden = false;
  requestAnimationFrame(function () {
    var r = group.getBoundingClientRect(), w = p.offsetWidth, h = p.offsetHeight;
    var left = Math.min(r.left, window.innerWidth - 8 - w), top = r.bottom + 6;
    if (top + h > window.innerHeight - 8) top = r.top - 6 - h;
    p.style.left = Math.max(0, left) + 'px';
    p.style.top = Math.max(0, top) + 'px';
  });
}

// An upload that yields no snapshot is refused and changes nothing.
function acceptUpload(side, text) {
  var snap;
  try { snap = extractSnapshotFromText(text); }
  catch (e) { alert(e && e.message ? e.message : 'Invalid snapshot file'); return false; }
  if (side === 'baseline') BASELINE = snap; else CURRENT = snap;
  document.getElementById('custom-indicator').textContent = '●';
  recomputeAndRender();
  navReplaceView();
  return true;
}
function setupFileControls() {
  ['baseline', 'current'].forEach(function (side) {
    var input = document.getElementById('input-' + side);
    input.addEventListener('change', function () {
      var f = input.files && input.files[0];
      if (!f) return;
      f.text().then(function (text) { acceptUpload(side, text); input.value = ''; }, function () { alert('Invalid snapshot file'); input.value = ''; });
    });
  });
}

var _flyout = {owner: null, home: null, bar: null, container: null};
var flyoutHeader = {
  mount: function (container, owner) {
    if (_flyout.owner || document.fullscreenElement || !container) return;
    var header = document.querySelector('header');
    _flyout = {owner: owner, home: {parent: header.parentNode, next: header.nextSibling}, bar: document.createElement('div'), container: container};
    _flyout.bar.className = 'fs-bar visible';
    _flyout.bar.appendChild(header);
    container.appendChild(_flyout.bar);
    container.classList.add('fly-header-host');
    container.style.paddingTop = _flyout.bar.offsetHeight + 'px';
  },
  unmount: function (owner) {
    if (_flyout.owner !== owner) return;
    var header = _flyout.bar.querySelector('header');
    _flyout.home.parent.insertBefore(header, _flyout.home.next);
    _flyout.bar.remove();
    _flyout.container.classList.remove('fly-header-host');
    _flyout.container.style.paddingTop = '';
    _flyout = {owner: null, home: null, bar: null, container: null};
  }
};
