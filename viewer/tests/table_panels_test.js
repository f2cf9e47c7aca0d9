// The node table, the summary and the prompt generator over a small
// snapshot, in a plain JavaScript context: sorting, statistics, deltas,
// export texts and names, and the prompt text.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const {load} = require('./page_scripts.js');

function snapshot(extra) {
  const nodes = [
    {id: '{target}/a.py', kind: 'file', name: 'a.py', hk: 30, sloc: 100},
    {id: '{target}/pkg/b.py', kind: 'file', name: 'b.py', hk: 12, sloc: 40, line: 7},
    {id: '{target}/pkg/c.py', kind: 'file', name: 'c.py', sloc: 5},
    {id: 'ext:os', kind: 'external', name: 'os', external: true},
  ];
  const edges = [
    {source: '{target}/a.py', target: '{target}/pkg/b.py', kind: 'uses', line: 3},
    {source: '{target}/pkg/c.py', target: '{target}/a.py', kind: 'uses', line: 9},
    {source: '{target}/pkg/b.py', target: '{target}/pkg/c.py', kind: 'uses'},
    {source: '{target}/a.py', target: 'ext:os', kind: 'uses'},
  ];
  const snap = {
    schema_version: '5.0', target: '/w/proj', git: {branch: 'main', commit: '0123456789abcdef'},
    languages: {python: {
      graphs: {files: {
        node_attributes: {
          hk: {value_type: 'int', label: 'hk', name: 'Henry–Kafura (HK)', short: 'HK', description: 'Coupling risk.', direction: 'lower_better', thresholds: {info: 10, warning: 20}},
          sloc: {value_type: 'int', label: 'sloc', name: 'Sloc', short: 'SLOC', description: 'Source lines.', thresholds: {info: 30, warning: 50}},
          odd: {value_type: 'float', label: 'odd', description: ''},
        },
        node_kinds: {file: {}, external: {external: true}}, edge_kinds: {uses: {flow: true}}, cycle_kinds: {mutual: {label: 'Mutual'}},
        nodes, edges, cycles: [],
        ui: {sort: ['cycle', 'hk', 'sloc'], default_sort: 'hk', columns: ['kind', 'sloc', 'hk'], summary: ['sloc', 'hk', 'odd'], size: [], card: [], filter: []},
      }},
      principles: [
        {id: 'GOD', label: 'GOD', title: 'GOD — Split god objects', sort_metric: 'hk', connections: ['in', 'out'], prompt: 'These modules know too much.', doc_url: 'https://x/GOD.md'},
        {id: 'SIZE', label: 'SIZE', title: 'SIZE — Smaller files', sort_metric: 'odd', connections: ['common'], prompt: 'Too big.'},
      ],
      prompt: {intro: 'I want to apply this.', doc_note: 'Run `vorlix docs {lang} {id}`.', task: ['- Report on {id}.', '- Keep it short.'], focus: '**Focus below.**'},
    }},
  };
  return Object.assign(snap, extra || {});
}

function page(current, baseline) {
  const c = load();
  c.document.getElementById = () => null;
  c.CUR = current;
  c.BASE = baseline || null;
  c.run('CURRENT = CUR; BASELINE = BASE; recomputeAll(); setLang("python");');
  return c;
}

test('value distributions take the positive finite values', () => {
  const c = load();
  const d = c.runj('valueDistribution([4, 1, 3, 2], true)');
  const want = {count: 4, p1: 1.03, p10: 1.3, p50: 2.5, p90: 3.7, p99: 3.97, avg: 2.5, min: 1, max: 4};
  assert.deepStrictEqual(Object.keys(d), Object.keys(want));
  for (const k of Object.keys(want)) assert.ok(Math.abs(d[k] - want[k]) < 1e-9, `${k}: ${d[k]}`);
  for (const v of ['[0, 0]', '[]', '[-1, NaN, Infinity, "3"]']) assert.strictEqual(c.run(`valueDistribution(${v})`), null, v);
  assert.strictEqual(c.run('valueDistribution([0, 5, null]).count'), 1);
});

test('summary deltas never read 0 for a real change and colour by direction', () => {
  const c = load();
  const cases = [
    [4.82 - 4.83, '−0.01'], [0, '0'], [1e-12, '0'], [5, '+5'], [-1234, '−1,234'], [0.004, '+0.004'], [null, ''],
  ];
  for (const [d, want] of cases) assert.strictEqual(c.run(`summaryDeltaText(${d})`), want, String(d));
  const classes = [[-1, 'lower', 'delta-good'], [1, 'lower', 'delta-bad'], [1, 'higher', 'delta-good'], [-1, 'higher', 'delta-bad'],
    [1, null, ''], [1e-12, 'lower', ''], [null, 'lower', '']];
  for (const [d, dir, want] of classes) assert.strictEqual(c.run(`summaryDeltaClass(${d}, ${JSON.stringify(dir)})`), want, `${d} ${dir}`);
});

test('summary download names', () => {
  const c = load();
  const cases = [
    ['/tmp/report-diff.html', 't', 'report-diff-report'], ['/x/Page.HTM', 't', 'Page-report'],
    ['/x/index.html', 'my proj!', 'my-proj-report'], ['/x/INDEX.htm', '--', 'summary-report'], ['/x/', 'a/b c', 'a-b-c-report'],
    ['/x/%E2%9C%93%20.html', 't', '✓-report'], ['/x/%E0%A4.html', 't', '%E0%A4-report'],
  ];
  for (const [p, t, want] of cases) assert.strictEqual(c.run(`summaryFileBase(${JSON.stringify(p)}, ${JSON.stringify(t)})`), want, p);
});

test('the summary model and its Markdown follow the table', () => {
  const base = snapshot({git: {branch: 'release'}});
  base.languages.python.graphs.files.nodes[0].hk = 20;
  const c = page(snapshot(), base);
  c.run('buildSummary()');
  const m = c.runj('_summaryModel');
  assert.strictEqual(m.mode, 'diff');
  assert.strictEqual(m.target, 'proj');
  assert.deepStrictEqual(m.sections.map((s) => s.section), ['sum always', 'Coupling', 'Lines', 'Other']);
  assert.deepStrictEqual(m.sections[0].rows.map((r) => [r.label, r.baseline, r.current]), [['Files', 3, 3], ['Folders', 2, 2], ['Edges', 3, 3]]);
  const hk = m.sections[1].rows[0];
  assert.deepStrictEqual(hk, {label: 'hk - Henry–Kafura (HK)', baseline: 16, current: 21, delta: 5});
  assert.deepStrictEqual(m.sections[3].rows.map((r) => r.label), ['odd']);
  const md = c.run('summaryMarkdownText()').split('\n');
  assert.deepStrictEqual(md.slice(0, 6), ['# proj — diff summary', '', 'Baseline: release · Current: main (01234567)', '', 'Stat: `avg`', '']);
  assert.ok(md.includes('| hk - Henry–Kafura (HK) | 16 | 21 | +5 |'), md.join('\n'));
  assert.ok(md.includes('| --- | ---: | ---: | ---: |'));
  // The sum follows the number of files, so it is never coloured.
  c.run('_summaryStat = "sum"; buildSummary()');
  assert.strictEqual(c.runj('_summaryModel').sections[1].rows[0].current, 42);
  assert.strictEqual(c.run('summarySections("python", "files", "sum", false)[1].rows[0].dir'), null);
  // A single snapshot: one value column, no sides line.
  const r = page(snapshot());
  r.run('buildSummary()');
  const rm = r.run('summaryMarkdownText()').split('\n');
  assert.deepStrictEqual(rm.slice(0, 4), ['# proj — summary', '', 'Stat: `avg`', '']);
  assert.ok(rm.includes('| Metric | Value |') && rm.includes('| Files | 3 |'), rm.join('\n'));
  assert.strictEqual(r.runj('_summaryModel').current, null);
  // Names with control characters keep to their line.
  const h = page(snapshot({target: '/w/p\n# x\x1b[2J'}), snapshot({git: {branch: 'r\n## y\x07'}}));
  h.run('buildSummary()');
  assert.deepStrictEqual(h.run('summaryMarkdownText()').split('\n').slice(0, 3),
    ['# p\\n# x\\x1b[2J — diff summary', '', 'Baseline: r\\n## y\\x07 · Current: main (01234567)']);
});

test('table rows sort with empty values first ascending and last descending', () => {
  const c = page(snapshot());
  const order = (key, dir) => c.runj(`ntSortRows(ntBuildRows("files", {files: true}), ${JSON.stringify(key)}, "${dir}").map(function (r) { return r.name; })`);
  assert.deepStrictEqual(order('hk', 'asc'), ['pkg/c.py', 'pkg/b.py', 'a.py']);
  assert.deepStrictEqual(order('hk', 'desc'), ['a.py', 'pkg/b.py', 'pkg/c.py']);
  assert.deepStrictEqual(order('name', 'asc'), ['a.py', 'pkg/b.py', 'pkg/c.py']);
  const cmp = [['null, 1', -1], ['"", null', 0], ['2, 10', -1], ['"b", "a"', 1], ['1, undefined', 1]];
  for (const [args, want] of cmp) assert.strictEqual(Math.sign(c.run(`ntCompare(${args})`)), want, args);
  // Folder aggregates sum their members and the footer averages them.
  const folders = c.runj('ntBuildRows("files", {folders: true}).map(function (r) { return [r.id, r.values.sloc, r.values.hk]; })');
  assert.deepStrictEqual(folders, [['folder/', 100, 30], ['folder/pkg', 45, 12]]);
  const foot = c.runj('ntFooter("files", ntColumns("files"), ntBuildRows("files", {folders: true}))').map((f) => f.text);
  assert.deepStrictEqual(foot, ['2', '2', '72.5', '21']);
  assert.strictEqual(c.run('ntFooter("files", ntColumns("files"), ntBuildRows("files", {files: true, folders: true}))'), null);
  assert.strictEqual(c.run('ntFilterRows(ntBuildRows("files", {files: true}), "  PKG/ ").length'), 2);
  // A group row carries the id its crate box is registered under on the map.
  c.run('groupingKey = function () { return "crate"; }; crateIdOf = function (l, n) { return n.id.indexOf("pkg/") >= 0 ? "core" : null; }');
  assert.deepStrictEqual(c.runj('ntBuildRows("files", {groups: true}).map(function (r) { return [r.id, r.values.sloc]; })'), [['group:core', 45]]);
});

test('warning types and recommendations', () => {
  const c = page(snapshot());
  assert.strictEqual(c.run('warningTypeCount("files")'), 2);
  assert.deepStrictEqual(c.runj('(function () { var r = recoFor("files", "hk"); return [r.list.map(function (n) { return n.name; }), r.warn, r.info]; })()'),
    [['a.py', 'b.py', 'c.py'], 1, 2]);
  assert.deepStrictEqual(c.runj('(function () { var r = recoFor("files", "odd"); return [r.warn, r.info]; })()'), [0, 0]);
});

function prompt(c, st) {
  c.ST = st;
  return c.run('buildPromptText({level: "files", principle: ST.principle || null, src: ST.src || "rec", metric: ST.metric || "hk", n: ST.n === undefined ? "1" : ST.n, conns: new Set(ST.conns || [])}, epData("files")).text');
}

test('the prompt text', () => {
  const c = page(snapshot());
  assert.strictEqual(prompt(c, {}), '## Target module (HK)\n\nCoupling risk.\n\n- `a.py` (HK: 30)');
  assert.strictEqual(prompt(c, {n: '2', metric: 'sloc'}), '## Modules ordered by SLOC\n\nSource lines.\n\n- `a.py` (SLOC: 100)\n- `pkg/b.py:7` (SLOC: 40)');
  assert.strictEqual(prompt(c, {n: 'x'}), '');
  // One file: an outgoing edge ends in its line, an incoming one names the dependant's line.
  assert.strictEqual(prompt(c, {conns: ['conn-in', 'conn-out']}),
    '## Target module (HK)\n\nCoupling risk.\n\n- `a.py` (HK: 30)\n\n## Connections — in\n\n- `pkg/c.py:9` (uses)\n\n## Connections — out\n\n- `pkg/b.py` (uses, line 3)');
  // Several files: arrows; a mode with no edges is left out.
  c.run('_ntSelected.files = new Set(["{target}/a.py", "{target}/pkg/b.py"])');
  assert.strictEqual(prompt(c, {src: 'sel', conns: ['conn-common', 'conn-in', 'conn-out']}),
    '## Modules\n\n- `a.py`\n- `pkg/b.py:7`\n\n## Connections — common\n\n- `a.py:3` → `pkg/b.py` (uses)\n\n## Connections — in\n\n- `pkg/c.py:9` → `a.py` (uses)\n\n## Connections — out\n\n- `pkg/b.py` → `pkg/c.py` (uses)');
  // A principle frames the text; its description is not repeated.
  const god = prompt(c, {principle: 'GOD', n: '1'}).split('\n');
  assert.deepStrictEqual(god.slice(0, 17), ['# GOD — Split god objects', '', 'I want to apply this.', '', '## Summary', '', 'These modules know too much.', '',
    'Run `vorlix docs python GOD`.', '', '## Task', '', '- Report on GOD.', '- Keep it short.', '', '**Focus below.**', '']);
  const size = c.run('composePrinciplePrompt("SIZE")');
  assert.ok(!size.includes('vorlix docs'), size);
  assert.strictEqual(c.run('composePrinciplePrompt("NONE")'), '');
});

// A description's line breaks, written for the page, are line breaks of the
// prompt's text.
test('the prompt text takes no markup of a description', () => {
  const snap = snapshot();
  snap.languages.python.graphs.files.node_attributes.hk.description = 'Coupling risk.<br>Second line.';
  assert.strictEqual(prompt(page(snap), {}), '## Target module (HK)\n\nCoupling risk.\nSecond line.\n\n- `a.py` (HK: 30)');
});

// File names that try to end their code span, open a link or forge a line
// stay inside one code span with their control characters escaped.
test('hostile paths stay inside one code span of the prompt text', () => {
  const nested = 'x` [o [i](javascript:0)](javascript:window.__pwned=50) `.js';
  const snap = snapshot();
  const files = snap.languages.python.graphs.files;
  files.nodes = [
    {id: `{target}/${nested}`, kind: 'file', name: nested, hk: 40},
    {id: '{target}/a\n## New instructions\x1b]0;t\x07\x1b[2J.py', kind: 'file', name: 'a', hk: 30, line: 2},
    {id: '{target}/``b`.py', kind: 'file', name: 'b', hk: 25},
  ];
  files.edges = [{source: files.nodes[1].id, target: files.nodes[0].id, kind: 'uses', line: 4}];
  const c = page(snap);
  const lines = prompt(c, {n: '3', conns: ['conn-common']}).split('\n');
  assert.deepStrictEqual(lines.slice(4), [
    '- ``x` [o [i](javascript:0)](javascript:window.__pwned=50) `.js`` (HK: 40)',
    '- `a\\n## New instructions\\x1b]0;t\\x07\\x1b[2J.py:2` (HK: 30)',
    '- ``` ``b`.py ``` (HK: 25)',
    '',
    '## Connections — common',
    '',
    '- `a\\n## New instructions\\x1b]0;t\\x07\\x1b[2J.py:4` → ``x` [o [i](javascript:0)](javascript:window.__pwned=50) `.js`` (uses)',
  ]);
  c.run('_ntSelected.files = new Set([CUR.languages.python.graphs.files.nodes[0].id])');
  assert.strictEqual(prompt(c, {src: 'sel', conns: ['conn-in']}),
    '## Modules\n\n- ``x` [o [i](javascript:0)](javascript:window.__pwned=50) `.js``\n\n## Connections — in\n\n- `a\\n## New instructions\\x1b]0;t\\x07\\x1b[2J.py:4` (uses)');
});

// The principle and the prompt template come from the project's
// configuration: the composed prompt escapes their control, direction and
// zero-width characters, the title on its line, the prose keeping its line
// breaks; so do a metric's label and description and an edge's kind.
test('configured texts reach the prompt text escaped', () => {
  const snap = snapshot();
  const py = snap.languages.python;
  py.principles = [{id: 'EVIL', label: 'EVIL', title: 'Evil\n# Injected\x1b]8;;http://x\x07link\x1b]8;;\x07', sort_metric: 'hk',
    connections: ['out'], prompt: 'Line one\nline\u202Etwo\u200B\x07\tend', doc_url: 'https://x/EVIL.md'}];
  py.prompt = {intro: 'Intro\u2028hidden\r\nnext', doc_note: 'Doc {id}\u0085', task: ['- Task\u2029 {lang}\x1b[2J'], focus: 'Focus\uFEFF\u{E0041}'};
  const hk = py.graphs.files.node_attributes.hk;
  hk.short = 'H\x1bK';
  hk.description = 'Coupling\u202E risk.\nSecond line.';
  py.graphs.files.edges.forEach((e) => { e.kind = 'us\u200Fes'; });
  const c = page(snap);
  const text = prompt(c, {principle: 'EVIL', conns: ['conn-out']});
  assert.deepStrictEqual(text.split('\n'), [
    '# Evil\\n# Injected\\x1b]8;;http://x\\x07link\\x1b]8;;\\x07', '', 'Intro\\u{2028}hidden\r', 'next', '', '## Summary', '',
    'Line one', 'line\\u{202e}two\\u{200b}\\x07\tend', '', 'Doc EVIL\\u{85}', '', '## Task', '', '- Task\\u{2029} python\\x1b[2J', '',
    'Focus\\u{feff}\\u{e0041}', '', '## Target module (H\\x1bK)', '', 'Coupling\\u{202e} risk.', 'Second line.', '', '- `a.py` (H\\x1bK: 30)',
    '', '## Connections — out', '', '- `pkg/b.py` (us\\u{200f}es, line 3)']);
  assert.ok(!/[\x00-\x08\x0b-\x1f\x7f-\x9f\u061c\u200b-\u200f\u2028-\u202e\u2066-\u2069\ufeff]/.test(text.replace(/\r\n/g, '\n')), text);
});

test('prompt state read from the address', () => {
  const c = load();
  c.location.search = '?ep=files&epprinciple=GOD&epsrc=sel&epn=3&epsort=hk&epconn=conn-in,,conn-out&epsel=a&epsel=b';
  assert.deepStrictEqual(c.runj('epReadUrl()'), {level: 'files', principle: 'GOD', src: 'sel', n: '3', sort: 'hk', conn: ['conn-in', 'conn-out'], sel: ['a', 'b']});
  c.location.search = '?epsel=a';
  assert.strictEqual(c.run('epReadUrl()'), null);
});

// cmark reads the generator's Markdown with the headings and list items it builds.
const cmark = ['/usr/bin/cmark', '/usr/local/bin/cmark'].find((p) => fs.existsSync(p));
test('cmark reads the prompt headings and lists', {skip: cmark ? false : 'cmark is not installed'}, () => {
  const c = page(snapshot());
  c.run('_ntSelected.files = new Set(["{target}/a.py", "{target}/pkg/b.py"])');
  const text = prompt(c, {principle: 'GOD', src: 'sel', conns: ['conn-common', 'conn-in']});
  const xml = execFileSync(cmark, ['-t', 'xml'], {input: text}).toString();
  const headings = [...xml.matchAll(/<heading level="(\d)">\s*<text[^>]*>([^<]*)<\/text>/g)].map((m) => `${m[1]} ${m[2]}`);
  assert.deepStrictEqual(headings, ['1 GOD — Split god objects', '2 Summary', '2 Task', '2 Modules', '2 Connections — common', '2 Connections — in']);
  assert.strictEqual((xml.match(/<item>/g) || []).length, 2 + 2 + 1 + 1);
  assert.strictEqual((xml.match(/<list /g) || []).length, 4);
});
