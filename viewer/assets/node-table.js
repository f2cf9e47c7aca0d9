// The "Details" table under each level's map: one row per file of the side
// shown, optional folder and group aggregate rows, sorting, search, category
// filters, a selection shared with the map and a footer of averages.

var NT_CHUNK = 200;
var NT_COLLATOR = typeof Intl !== 'undefined' ? new Intl.Collator() : null;

function ntIsEmpty(v) { return v === null || v === undefined || v === ''; }
// Empty values rank below every other value; numbers compare numerically,
// anything else as text.
function ntCompare(a, b) {
  var ea = ntIsEmpty(a), eb = ntIsEmpty(b);
  if (ea || eb) return ea && eb ? 0 : ea ? -1 : 1;
  if (typeof a === 'number' && typeof b === 'number') return a < b ? -1 : a > b ? 1 : 0;
  a = String(a); b = String(b);
  return NT_COLLATOR ? NT_COLLATOR.compare(a, b) : (a < b ? -1 : a > b ? 1 : 0);
}

function ntColumns(level) {
  var cols = Array.isArray(levelUi(level).columns) ? levelUi(level).columns : [];
  return [{key: 'name', numeric: false}].concat(cols.filter(function (k) { return k !== 'name'; }).map(function (k) {
    var t = attrType(level, k);
    return {key: k, numeric: t === 'int' || t === 'float'};
  }));
}

// Rows of the checked categories: files, then folders, then groups.
function ntBuildRows(level, cats) {
  var g = activeGraph(level), cols = ntColumns(level), inCycle = inCycleTest(level);
  var status = new Map();
  unionGraph(level).nodes.forEach(function (n) { status.set(n.id, n.status); });
  var files = (g.nodes || []).filter(function (n) { return !isExternalNode(n, level); });
  var rows = [];
  if (cats.files) files.forEach(function (n) { rows.push({cat: 'files', id: n.id, name: relPath(n.id), kind: n.kind, node: n, status: status.get(n.id)}); });
  function aggregate(cat, keyOf, idPrefix, kind) {
    var byKey = new Map();
    files.forEach(function (n) {
      var k = keyOf(n);
      if (k === null) return;
      if (!byKey.has(k)) byKey.set(k, []);
      byKey.get(k).push(n);
    });
    byKey.forEach(function (members, k) {
      var r = {cat: cat, id: idPrefix + k, name: k, kind: kind, members: members, first: members[0], values: {}, key: k};
      cols.forEach(function (c) {
        if (!c.numeric || c.key === 'cycle') return;
        var sum = null;
        members.forEach(function (m) { var v = m[c.key]; if (typeof v === 'number' && isFinite(v)) sum = (sum || 0) + v; });
        r.values[c.key] = sum;
      });
      var cyc = members.filter(function (m) { return inCycle(m.id); }).length;
      r.values.cycle = cyc ? cyc : null;
      rows.push(r);
    });
  }
  if (cats.folders) aggregate('folders', nodeFullDir, 'folder', 'folder');
  var gk = groupingKey(level);
  if (gk && cats.groups) aggregate('groups', function (n) { return crateIdOf(level, n); }, 'group:', gk);
  return rows;
}

function ntValue(row, key) {
  if (key === 'name') return row.name;
  if (key === 'kind') return row.kind === undefined ? null : row.kind;
  if (row.cat !== 'files') return hasOwn(row.values, key) ? row.values[key] : null;
  if (key === 'status') return row.node.status || row.status || null;
  return nodeAttr(row.node, key);
}

function ntFilterRows(rows, query) {
  var q = String(query || '').trim().toLowerCase();
  if (!q) return rows;
  return rows.filter(function (r) { return String(r.name).toLowerCase().indexOf(q) >= 0; });
}

function ntSortRows(rows, key, dir) {
  var sign = dir === 'desc' ? -1 : 1;
  return rows.map(function (r, i) { return {r: r, v: ntValue(r, key), i: i}; })
    .sort(function (a, b) { return sign * ntCompare(a.v, b.v) || a.i - b.i; })
    .map(function (x) { return x.r; });
}

// The classes every cell of a column carries: right alignment for numbers,
// and `col-status` on the status column, which review mode hides.
function ntColClass(col) {
  return [col.numeric ? 'num' : '', col.key === 'status' ? 'col-status' : ''].filter(Boolean).join(' ');
}

function ntCellText(col, v) {
  if (ntIsEmpty(v)) return '';
  if (typeof v === 'number') return fmtNum(v);
  if (col.key === 'name') return String(v);
  return String(v).replace(/_/g, ' ');
}

// The footer: shown only when every listed row is of one category.
function ntFooter(level, cols, rows) {
  if (!rows.length || rows.some(function (r) { return r.cat !== rows[0].cat; })) return null;
  return cols.map(function (c) {
    if (c.key === 'name') return {text: String(rows.length)};
    var values = rows.map(function (r) { return ntValue(r, c.key); });
    if (c.numeric) {
      var nums = values.filter(function (v) { return typeof v === 'number' && isFinite(v); });
      var avg = nums.length ? nums.reduce(function (a, b) { return a + b; }, 0) / nums.length : null;
      return {text: avg === null ? '' : fmtNum(avg), dist: valueDistribution(values, true), title: attrName(level, c.key)};
    }
    var n = values.filter(function (v) { return !ntIsEmpty(v); }).length;
    return {text: n ? String(n) : ''};
  });
}

function ntSelectedSet(level) { return _ntSelected[level] || (_ntSelected[level] = new Set()); }

function setupNodeTable(view) {
  if (!view || view._ntPanel) return;
  var level = view.dataset.view;
  var ui = levelUi(level);
  var st = {key: typeof ui.default_sort === 'string' && ui.default_sort ? ui.default_sort : 'name', dir: 'asc',
    cats: {files: true, folders: false, groups: true}, anchor: null, listed: [], groupKey: undefined};
  var panel = document.createElement('div');
  panel.className = 'node-table-panel collapsed';
  panel.innerHTML = '<div class="nt-header"><span class="nt-title">Details</span><span class="nt-count"></span>' +
    '<button class="nav-prompt-btn" title="Generate an AI refactoring prompt">Prompt Generator <small>AI</small><span class="nav-warn-count"></span></button>' +
    '<input class="nt-search" type="search" placeholder="Search…"><span class="nt-filters"></span></div>' +
    '<div class="nt-body"><div class="node-table-container"><table class="node-table"><thead></thead><tbody></tbody><tfoot></tfoot></table></div></div>';
  view.appendChild(panel);
  view._ntPanel = panel;
  var head = panel.querySelector('.nt-header'), search = panel.querySelector('.nt-search'), filters = panel.querySelector('.nt-filters');
  var thead = panel.querySelector('thead'), tbody = panel.querySelector('tbody'), tfoot = panel.querySelector('tfoot');

  function renderFilters() {
    var gk = groupingKey(level);
    if (gk === st.groupKey) return;
    st.groupKey = gk;
    var cats = [['files', 'files'], ['folders', 'folders']];
    if (gk) cats.push(['groups', gk + 's']);
    filters.innerHTML = cats.map(function (c) {
      return '<label class="nt-cat"><input type="checkbox" data-cat="' + c[0] + '"' + (st.cats[c[0]] ? ' checked' : '') + '> ' + escHtml(c[1]) + '</label>';
    }).join('');
  }

  function rowSelected(r) { return ntSelectedSet(level).has(r.id); }

  function updateSelectionMarks() {
    var set = ntSelectedSet(level);
    tbody.querySelectorAll('tr[data-id]').forEach(function (tr) {
      var on = set.has(tr.dataset.id), box = tr.querySelector('.nt-sel input');
      tr.classList.toggle('row-selected', on);
      if (box) box.checked = on;
    });
    var all = thead.querySelector('.nt-all');
    if (all) {
      var files = st.listed.filter(function (r) { return r.cat === 'files'; });
      var n = files.filter(rowSelected).length;
      all.checked = files.length > 0 && n === files.length;
      all.indeterminate = n > 0 && n < files.length;
    }
  }

  function refresh() {
    panel.querySelector('.nt-title').textContent = 'Details' + viewModeSuffix();
    renderFilters();
    var rows = ntFilterRows(ntBuildRows(level, st.cats), search.value);
    panel.querySelector('.nt-count').textContent = String(rows.length);
    st.listed = ntSortRows(rows, st.key, st.dir);
    st.index = new Map(st.listed.map(function (r, i) { return [r.id, i]; }));
    // A collapsed table is drawn when it is opened.
    st.dirty = panel.classList.contains('collapsed');
    if (!st.dirty) draw();
  }

  function draw() {
    var cols = ntColumns(level), rows = st.listed;
    st.dirty = false;
    thead.innerHTML = '<tr><th class="nt-sel"><input type="checkbox" class="nt-all" title="Select / deselect all visible"></th>' + cols.map(function (c) {
      var cls = ntColClass(c) + (c.key === st.key ? ' sort-' + st.dir : '');
      var tip = c.key === 'name' ? '' : ' data-tip="' + escAttr(attrDesc(level, c.key)) + '" data-tip-title="' + escAttr(attrName(level, c.key)) +
        '" data-tip-formula="' + escAttr(attrFormula(level, c.key)) + '"';
      return '<th data-sort="' + escAttr(c.key) + '" class="' + cls.trim() + '"' + tip + '>' + escHtml(c.key === 'name' ? 'Name' : attrShort(level, c.key)) + '</th>';
    }).join('') + '</tr>';
    st.cols = cols;
    st.shown = 0;
    if (!rows.length) tbody.innerHTML = '<tr class="nt-empty"><td colspan="' + (cols.length + 1) + '">' + (search.value.trim() ? 'No matches' : 'No nodes visible') + '</td></tr>';
    else { tbody.innerHTML = ''; drawMore(); }
    var foot = ntFooter(level, cols, rows);
    tfoot.innerHTML = foot ? '<tr><td></td>' + foot.map(function (f, i) {
      var ccls = ntColClass(cols[i]), attrs = ccls ? ' class="' + ccls + '"' : '';
      if (f.dist) attrs += ' data-tt="' + escAttr(JSON.stringify(f.dist)) + '" data-tip-title="' + escAttr(f.title) + '"';
      return '<td' + attrs + '>' + escHtml(f.text) + '</td>';
    }).join('') + '</tr>' : '';
    updateSelectionMarks();
  }

  // Rows are written a chunk at a time as the list is scrolled, so that a
  // table of thousands of files opens at once.
  function drawMore() {
    var set = ntSelectedSet(level), cols = st.cols, html = [];
    st.listed.slice(st.shown, st.shown + NT_CHUNK).forEach(function (r) {
      var cls = ['nt-' + r.cat];
      if (r.cat === 'files' && r.status) cls.push('nrow-' + classToken(r.status));
      if (set.has(r.id)) cls.push('row-selected');
      var cells = cols.map(function (c) {
        var v = ntValue(r, c.key), attrs = ' data-col="' + escAttr(c.key) + '"', ccls = ntColClass(c);
        if (c.key === 'status' && r.cat === 'files' && r.status) ccls += ' cell-s-' + classToken(r.status);
        if (ccls) attrs += ' class="' + ccls.trim() + '"';
        return '<td' + attrs + '>' + escHtml(ntCellText(c, v)) + '</td>';
      }).join('');
      html.push('<tr data-id="' + escAttr(r.id) + '" class="' + cls.join(' ') + '"><td class="nt-sel"><input type="checkbox"' +
        (set.has(r.id) ? ' checked' : '') + '></td>' + cells + '</tr>');
    });
    st.shown = Math.min(st.listed.length, st.shown + NT_CHUNK);
    tbody.insertAdjacentHTML('beforeend', html.join(''));
  }

  function setRows(list, on) {
    var set = ntSelectedSet(level);
    list.forEach(function (r) { if (on) set.add(r.id); else set.delete(r.id); });
    updateSelectionMarks();
    markSelectedNodes(level);
  }

  function onSelectCell(tr, shift) {
    var r = st.listed[st.index.get(tr.dataset.id)];
    if (!r) return;
    if (r.cat !== 'files') {
      setRows([r], !rowSelected(r));
      var box = mapElementOf(r);
      if (box && r.cat === 'groups') box.classList.toggle('node-selected', rowSelected(r));
      return;
    }
    var at = st.index.get(r.id), from = st.anchor !== null && st.index.has(st.anchor) ? st.index.get(st.anchor) : null;
    if (shift && from !== null) {
      var lo = Math.min(from, at), hi = Math.max(from, at);
      setRows(st.listed.slice(lo, hi + 1).filter(function (x) { return x.cat === 'files'; }), !rowSelected(r));
      return;
    }
    st.anchor = r.id;
    setRows([r], !rowSelected(r));
  }

  // The drawn element of a file row, or of a group row's crate box while
  // the overview shows crates at dig 0.
  function mapElementOf(r) {
    if (r.cat === 'files') return mapNodeEl(level, r.id);
    if (r.cat === 'groups' && drillGroup === null && dig === 0 && viewTier(level) === 'crate') return mapAggEl(level, 'group:' + r.key);
    return null;
  }
  function hoverRow(tr, on) {
    tr.classList.toggle('row-hl', on);
    var r = st.listed[st.index.get(tr.dataset.id)];
    var g = r && mapElementOf(r);
    if (g) g.classList.toggle('node-hl', on);
  }

  head.addEventListener('click', function (ev) {
    if (ev.target.closest('input, button, label, select')) return;
    panel.classList.toggle('collapsed');
    if (st.dirty && !panel.classList.contains('collapsed')) draw();
  });
  search.addEventListener('input', refresh);
  var scroller = panel.querySelector('.node-table-container');
  scroller.addEventListener('scroll', function () {
    if (st.dirty || st.shown >= st.listed.length) return;
    if (scroller.scrollTop + scroller.clientHeight > scroller.scrollHeight - 400) drawMore();
  });
  filters.addEventListener('change', function (ev) {
    var box = ev.target.closest('input[data-cat]');
    if (!box) return;
    st.cats[box.dataset.cat] = box.checked;
    refresh();
  });
  panel.querySelector('.nav-prompt-btn').addEventListener('click', function () { openExportPopup(level); });
  thead.addEventListener('click', function (ev) {
    if (ev.target.closest('.nt-sel')) return;
    var th = ev.target.closest('th[data-sort]');
    if (!th) return;
    if (st.key === th.dataset.sort) st.dir = st.dir === 'asc' ? 'desc' : 'asc';
    else { st.key = th.dataset.sort; st.dir = 'asc'; }
    refresh();
  });
  thead.addEventListener('change', function (ev) {
    if (!ev.target.classList.contains('nt-all')) return;
    setRows(st.listed.filter(function (r) { return r.cat === 'files'; }), ev.target.checked);
  });
  tbody.addEventListener('click', function (ev) {
    var tr = ev.target.closest('tr[data-id]');
    if (!tr) return;
    if (ev.target.closest('.nt-sel')) { onSelectCell(tr, ev.shiftKey); return; }
    var r = st.listed[st.index.get(tr.dataset.id)];
    if (!r) return;
    if (r.cat === 'files') { if (openModalForNode(r.id, level)) navPush(level, r.id); return; }
    if (r.cat === 'groups') {
      if (viewTier(level) !== 'crate') { tier = 'crate'; clearGroupingCache(); }
      drillIntoGroup(r.key, level);
      return;
    }
    drillIntoGroup(focusFolderTarget(level, r.first).key, level);
  });
  tbody.addEventListener('mouseover', function (ev) {
    var tr = ev.target.closest('tr[data-id]');
    if (!tr || tr === st.hovered) return;
    if (st.hovered) hoverRow(st.hovered, false);
    st.hovered = tr;
    hoverRow(tr, true);
  });
  tbody.addEventListener('mouseleave', function () { if (st.hovered) hoverRow(st.hovered, false); st.hovered = null; });

  view._refreshNodeTable = refresh;
  view._updateAllCb = updateSelectionMarks;
  refresh();
}

function refreshNodeTable(view) { if (view && view._refreshNodeTable) view._refreshNodeTable(); }
