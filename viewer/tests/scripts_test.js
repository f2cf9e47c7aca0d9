// The page's scripts loaded in their page order into one context, with a
// bare document; tables over the pure functions: formatting, the formula
// evaluator, the diff, the grouping ladder and the DOT text.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const {ASSETS, ORDER, load} = require('./page_scripts.js');

test('the template loads every module in this order', () => {
  const html = fs.readFileSync(path.join(ASSETS, 'index.html'), 'utf8');
  const found = [...html.matchAll(/<script src="\.\/([^"]+)"><\/script>/g)].map((m) => m[1]);
  assert.deepStrictEqual(found, ['graphviz.umd.js', 'snarkdown.umd.js', 'data.js', ...ORDER]);
});

test('formatting', () => {
  const c = load();
  const cases = [
    ['fmtNum(9999)', '9,999'], ['fmtNum(10000)', '10K'], ['fmtNum(1500000)', '2M'], ['fmtNum(4.25)', '4.3'],
    ['fmtNum(0.04)', '0'], ['fmtNum(0)', '0'], ['fmtNum(2e9)', '2B'], ['fmtNum(1234.5)', '1,235'], ['fmtNum(-1234)', '-1,234'],
    ['fmtFull(1234567.891)', '1,234,567.891'], ['fmtFull(-1000)', '-1,000'], ['fmtFull(null)', null],
    ['fmtDuration(0)', '0s'], ['fmtDuration(60000)', '1m 0s'], ['fmtDuration(3725000)', '1h 2m 5s'], ['fmtDuration(5000)', '5s'],
    ['fmtMs(999)', '999 ms'], ['fmtMs(1500)', '1.5 s'], ['fmtMs(125000)', '2m 5s'],
    ['fmtDate("")', ''], ['fmtDate("nonsense")', ''],
    ['escHtml(`<a href="x">&\'</a>`)', '&lt;a href="x"&gt;&amp;\'&lt;/a&gt;'],
    ['escAttr(`"<\'>`)', '&quot;&lt;\'&gt;'],
    ['calcNum(2)', '2'], ['calcNum(1/3)', '0.333'], ['calcNum(2.5)', '2.5'], ['calcNum(Infinity)', 'Infinity'],
    ['fmtMetricShort(400)', '400'], ['fmtMetricShort(1500)', '2K'], ['fmtMetricShort(2500000)', '3M'],
  ];
  for (const [expr, want] of cases) assert.strictEqual(c.run(expr), want, expr);
});

// Control characters as the program escapes them in its own texts, and
// Markdown code spans that hold any text whole.
test('control characters escaped and code spans fenced', () => {
  const c = load();
  const escapes = [
    ['plain/path.py', 'plain/path.py'], ['a\nb\rc\td', 'a\\nb\\rc\\td'], ['\x1b]0;title\x07', '\\x1b]0;title\\x07'],
    ['\x00\x1f\x7f', '\\x00\\x1f\\x7f'], ['\x80\x85\x9b\x9f', '\\u{80}\\u{85}\\u{9b}\\u{9f}'], ['\xa0é\u2027\\', '\xa0é\u2027\\'],
    // Line and paragraph separators, direction and zero-width characters,
    // as the program's own escape writes them.
    ['a\u2028b\u2029', 'a\\u{2028}b\\u{2029}'], ['evil\u202Ecod.py', 'evil\\u{202e}cod.py'],
    ['\u202A\u202B\u202C\u202D', '\\u{202a}\\u{202b}\\u{202c}\\u{202d}'], ['\u2066a\u2069\u200E\u200F\u061C', '\\u{2066}a\\u{2069}\\u{200e}\\u{200f}\\u{61c}'],
    ['z\u200B\u200C\u200D\u2060\u2064\u206F\u180E\uFEFF\uFFF9\uFFFB', 'z\\u{200b}\\u{200c}\\u{200d}\\u{2060}\\u{2064}\\u{206f}\\u{180e}\\u{feff}\\u{fff9}\\u{fffb}'],
    ['tag\u{E0001}\u{E0041}\u{E007F}', 'tag\\u{e0001}\\u{e0041}\\u{e007f}'],
    // Neighbours that print, an emoji and a lone surrogate pass; the soft
    // hyphen, a selector after no base and what lies past the tags do not.
    ['\u200A\u2010\u202F\u205F\u2070\u061B\uFEFE\uFFEF', '\u200A\u2010\u202F\u205F\u2070\u061B\uFEFE\uFFEF'],
    ['\u00AD\u180D\uFFF8', '\\u{ad}\\u{180d}\\u{fff8}'],
    ['\u{1F600}\uDB40\u{E0080}\u{E1000}', '\u{1F600}\uDB40\\u{e0080}\u{E1000}'],
    ['a\r\nb', 'a\\r\\nb'],
  ];
  for (const [raw, want] of escapes) assert.strictEqual(c.escapeControls(raw), want, JSON.stringify(raw));
  // A text of several lines keeps its line feeds, tabs and line-ending carriage returns.
  const multi = [
    ['# T\n\n\tx\r\ny', '# T\n\n\tx\r\ny'], ['bare\rcr\r', 'bare\\rcr\\r'], ['esc\x1b[2J\nbell\x07', 'esc\\x1b[2J\nbell\\x07'],
    ['nel\x85\u2028\u202E\n\u200B', 'nel\\u{85}\\u{2028}\\u{202e}\n\\u{200b}'],
  ];
  for (const [raw, want] of multi) assert.strictEqual(c.escapeControls(raw, true), want, JSON.stringify(raw));
  const spans = [
    ['a.py', '`a.py`'], ['a`b', '``a`b``'], ['a``b`c', '```a``b`c```'], ['`a', '`` `a ``'], ['a`', '`` a` ``'],
    [' a ', '`  a  `'], [' a', '` a`'], ['   ', '`   `'], ['', '`  `'], ['[x](javascript:0) *e* <b>', '`[x](javascript:0) *e* <b>`'],
  ];
  for (const [raw, want] of spans) assert.strictEqual(c.mdCodeSpan(raw), want, JSON.stringify(raw));
});

// The cases that the program's escape is tested against too
// (platform/text/tests/escape_cases.txt): ordinary writing keeps its joiners,
// selectors and flags; a joiner that joins nothing and every other hidden
// character is escaped, exactly as the program does.
test('the escape keeps and escapes what the program does', () => {
  const c = load();
  const file = path.join(__dirname, '..', '..', 'platform', 'text', 'tests', 'escape_cases.txt');
  const entries = fs.readFileSync(file, 'utf8').split('\n').filter((l) => l && l[0] !== '#').map((l) => l.split('\t'));
  const text = (notation) => notation.replace(/<([0-9A-F]+)>/g, (m, hex) => String.fromCodePoint(parseInt(hex, 16)));
  let cases = 0;
  for (const f of entries) {
    if (f[0] !== 'keep' && f[0] !== 'escape') continue;
    const raw = text(f[2]), want = f[0] === 'keep' ? raw : text(f[3]);
    assert.strictEqual(c.escapeControls(raw), want, f[1]);
    if (!raw.includes('\n')) assert.strictEqual(c.escapeControls('x ' + raw + ' y', true), 'x ' + want + ' y', f[1]);
    assert.strictEqual(c.escapeControls(want), want, f[1] + ', escaped twice');
    cases++;
  }
  assert.ok(cases > 100);
});

// The page's tables are the program's: both written from Unicode's data by
// one script, each table of platform/text/unicode_tables.hpp the same here.
test('the tables of the escape are the program\'s', () => {
  const c = load();
  const header = fs.readFileSync(path.join(__dirname, '..', '..', 'platform', 'text', 'unicode_tables.hpp'), 'utf8');
  assert.strictEqual(c.run('UNICODE_VERSION'), /kVersion = "([^"]+)"/.exec(header)[1]);
  const tables = [...header.matchAll(/\/\/ table (\w+):[\s\S]*? = \{\n([\s\S]*?)\n\};/g)];
  assert.strictEqual(tables.length, 16);
  for (const [, name, body] of tables) {
    const rows = [...body.matchAll(/\{([^}]*)\}/g)].map((m) => m[1].split(', ').map((v) => (v[0] === '"' ? v.slice(1, -1) : Number(v))));
    assert.deepStrictEqual(c.runj('UNICODE_' + name.toUpperCase()), rows, name);
  }
});

// Texts shown to people are escaped on their way into the page; values the
// scripts read back (data attributes) are kept; JSON the page writes holds
// the hidden characters as \u escapes.
test('markup, tooltips, map labels and JSON exports escape what is shown', () => {
  const c = load();
  c.s = 'a\u202Eb\n<i>&"\u{1F468}\u200D\u{1F469}';
  const cases = [
    ['escHtml(s)', 'a\\u{202e}b\\n&lt;i&gt;&amp;"\u{1F468}\u200D\u{1F469}'],
    ['escHtmlLines(s)', 'a\\u{202e}b\n&lt;i&gt;&amp;"\u{1F468}\u200D\u{1F469}'],
    ['escTitle(s)', 'a\\u{202e}b\\n&lt;i&gt;&amp;&quot;\u{1F468}\u200D\u{1F469}'],
    ['escAttr(s)', 'a\u202Eb\n&lt;i&gt;&amp;&quot;\u{1F468}\u200D\u{1F469}'],
    ['dotLabel(s)', '"a\\\\u{202e}b\\\\n<i>&amp;\\"\u{1F468}\u200D\u{1F469}"'],
    ['escHtml(null)', ''], ['escTitle(undefined)', ''],
    // A tooltip of names, one a line: a line feed in a name is no line's end.
    ['plainTipAttrs("p", ["main\\nrm -rf x.py", "a\u202Eb"])', ' data-tip="main\\nrm -rf x.py\na\\u{202e}b" data-tip-title="p" data-tip-plain=""'],
  ];
  for (const [expr, want] of cases) assert.strictEqual(c.run(expr), want, expr);
  const json = c.run('jsonText({k: s, t: "\\u0085\\u2028\\u{E0041}\\u00e9"}, 2)');
  assert.ok(!/[\u0085\u2028\u202E\u200D]|\uDB40/.test(json), json);
  assert.ok(json.includes('a\\u202eb') && json.includes('\\udb40\\udc41') && json.includes('\u00e9'), json);
  assert.deepStrictEqual(JSON.parse(json), {k: c.s, t: '\u0085\u2028\u{E0041}\u00e9'});
  // Every default-ignorable code point, those ordinary writing keeps on a
  // terminal included (a selector, the tags of a flag).
  c.d = 'pa\u00ADss \u2764\uFE0F \u{1F3F4}\u{E0067}\u{E0062}\u{E0077}\u{E006C}\u{E0073}\u{E007F} \u3164\u034F\u{E0100}\u{1D173}';
  const hidden = c.run('jsonText({d: d})');
  assert.strictEqual(hidden, '{"d":"pa\\u00adss \u2764\\ufe0f \u{1F3F4}\\udb40\\udc67\\udb40\\udc62\\udb40\\udc77\\udb40\\udc6c' +
    '\\udb40\\udc73\\udb40\\udc7f \\u3164\\u034f\\udb40\\udd00\\ud834\\udd73"}');
  assert.strictEqual(JSON.parse(hidden).d, c.d);
  // DEL, which JSON.stringify leaves raw, like the C0 controls it escapes.
  c.del = 'a\u007fb.py\u001b';
  const del = c.run('jsonText({n: del})');
  assert.strictEqual(del, '{"n":"a\\u007fb.py\\u001b"}');
  assert.strictEqual(JSON.parse(del).n, c.del);
});

test('the formula evaluator takes arithmetic and Math only', () => {
  const c = load();
  const node = {a: 8, b: 2, z: 0};
  c.node = node;
  const cases = [
    ['a + b * 2', 12], ['(a + b) * 2', 20], ['2 ** 3 ** 2', 512], ['-2 ** 2', -4], ['a / b - 1', 3],
    ['Math.log2(a) * b', 6], ['Math.sqrt(16) + Math.PI * 0', 4], ['Math.max(a, b, 3)', 8], ['1e3 / a', 125],
    ['a / z', null], ['Math.log(z)', null],
    ['Math.constructor', null], ['Math.__proto__', null], ['Math.hasOwnProperty("x")', null], ['constructor', null],
    ['alert(1)', null], ['a; b', null], ['a.constructor', null], ['this', null], ['"x"', null], ['a b', null],
    ['`x`', null], ['[1]', null], ['', null],
  ];
  for (const [calc, want] of cases) {
    c.calc = calc;
    assert.strictEqual(c.run('evalCalc(calc, node, ["a", "b", "z"])'), want, calc);
  }
});

test('derivation lines replace whole words only', () => {
  const c = load();
  c.CURRENT = {languages: {py: {graphs: {files: {node_attributes: {
    mi: {value_type: 'float', calc: 'mi_sei + mi', formula: 'mi_sei + mi'},
    mi_sei: {value_type: 'float'},
    d: {value_type: 'float', calc: 'mi / zero', formula: 'mi / zero'},
    zero: {value_type: 'int'},
  }}}}}};
  c.run('lang = "py"');
  c.n = {mi: 1.5, mi_sei: 2, zero: 0};
  assert.strictEqual(c.run('calcDisplay("files", "mi", n)'), '2 + 1.5 = 3.5');
  assert.strictEqual(c.run('calcDisplay("files", "d", n)'), '');
  assert.strictEqual(c.run('calcDisplay("files", "mi_sei", n)'), '');
});

function snap(nodes, edges, cycles, extra) {
  return Object.assign({schema_version: '5.0', target: '/w/proj', languages: {py: {graphs: {files: {
    node_kinds: {file: {}, external: {external: true}}, edge_kinds: {uses: {}, doc: {flow: false}},
    nodes: nodes.map((id) => (typeof id === 'string' ? {id, kind: 'file', name: id.split('/').pop()} : id)),
    edges: edges.map(([source, target, kind]) => ({source, target, kind: kind || 'uses'})), cycles: cycles || []}}}}}, extra || {});
}

test('diff statuses and cycle status', () => {
  const c = load();
  const base = snap(['{t}/a.py', '{t}/b.py', '{t}/gone.py', {id: 'ext:os', kind: 'external', external: true}],
    [['{t}/a.py', '{t}/b.py'], ['{t}/b.py', '{t}/gone.py'], ['{t}/a.py', 'ext:os'], ['{t}/a.py', '{t}/b.py', 'doc']],
    [{kind: 'mutual', nodes: ['{t}/a.py', '{t}/b.py']}]);
  const cur = snap(['{t}/a.py', '{t}/b.py', '{t}/c.py', '{t}/d.py', {id: 'ext:os', kind: 'external', external: true}],
    [['{t}/a.py', '{t}/b.py'], ['{t}/c.py', '{t}/a.py'], ['{t}/d.py', '{t}/a.py'], ['{t}/a.py', '{t}/b.py', 'calls']],
    [{kind: 'mutual', nodes: ['{t}/b.py', '{t}/c.py']}]);
  c.B = base; c.C = cur;
  const d = c.runj('computeDiff(B, C)').py.files;
  const st = Object.fromEntries(d.nodes.map((n) => [n.id, n.status]));
  assert.deepStrictEqual(st, {'{t}/a.py': 'affected', '{t}/b.py': 'affected', '{t}/c.py': 'added', '{t}/d.py': 'added', '{t}/gone.py': 'removed'});
  const es = d.edges.map((e) => `${e.source}>${e.target}:${e.kind}=${e.status}`);
  assert.deepStrictEqual(es, ['{t}/a.py>{t}/b.py:uses=affected', '{t}/c.py>{t}/a.py:uses=added', '{t}/d.py>{t}/a.py:uses=added',
    '{t}/a.py>{t}/b.py:calls=added', '{t}/b.py>{t}/gone.py:uses=removed', '{t}/a.py>{t}/b.py:doc=removed']);
  const cy = c.run('computeCycles(B, C)').py.files;
  assert.deepStrictEqual(JSON.parse(JSON.stringify([...cy.nodeCycleStatus.entries()])).sort(), [['{t}/a.py', 'baseline-only'], ['{t}/b.py', 'both'], ['{t}/c.py', 'current-only']]);
  assert.strictEqual(cy.edgeCycleStatus('{t}/a.py', '{t}/b.py'), 'baseline-only');
  assert.strictEqual(cy.edgeCycleStatus('{t}/b.py', '{t}/c.py'), 'current-only');
  assert.strictEqual(cy.edgeCycleStatus('{t}/c.py', '{t}/d.py'), 'none');
  const self = c.run('computeDiff(C, C)').py.files;
  assert.ok(self.nodes.every((n) => n.status === 'unchanged') && self.edges.every((e) => e.status === 'unchanged'));
  const only = c.run('computeDiff(B, {languages: {}})').py.files;
  assert.ok(only.nodes.every((n) => n.status === 'removed'));
  assert.deepStrictEqual(c.runj('computeMeta(null, {target: "/w/p/", git: {branch: "", commit: "0123456789ab"}})'),
    c.runj('({target: "snapshot", baseline: null, current: {name: "snapshot", commit: "01234567", date: ""}})'));
  assert.strictEqual(c.run('computeMeta({target: "/x/y"}, null).baseline.name'), 'y');
});

function withGraph(c, nodes, ui) {
  c.S = snap(nodes, []);
  if (ui) c.S.languages.py.graphs.files.ui = ui;
  c.run('CURRENT = S; BASELINE = null; lang = "py"; tier = null; recomputeAll(); clearGroupingCache()');
}

test('grouping ladder on the file tier', () => {
  const c = load();
  withGraph(c, ['{t}/a/x/f1.py', '{t}/a/y/f2.py']);
  const keys = (d) => c.runj(`unionGraph("files").nodes.map(n => groupKeyAtDig("files", n, ${d}))`);
  assert.deepStrictEqual(keys(0), ['a/x', 'a/y']);
  assert.deepStrictEqual(keys(-1), ['a', 'a']);
  assert.deepStrictEqual(keys(-2), ['_root', '_root']);
  assert.deepStrictEqual(keys(1), ['{t}/a/x/f1.py', '{t}/a/y/f2.py']);
  assert.strictEqual(c.run('digFloor("files")'), -2);
  assert.strictEqual(c.run('overviewBaseDig("files")'), -1);
  assert.strictEqual(c.run('groupCountAtDig("files", -3)'), undefined);
  assert.strictEqual(c.run('groupCountAtDig("files", 9)'), undefined);
  assert.deepStrictEqual([...c.run('autoFocusSegs("files")')], ['a']);
  assert.strictEqual(c.run('groupLabel("files", "_root", -2)'), '/');
  assert.strictEqual(c.run('groupLabel("files", "a/x", 0)'), '/a/x');
  assert.strictEqual(c.run('stripDirPrefix("/a/b", "/a/bc")'), '/a/bc');
  assert.strictEqual(c.run('stripDirPrefix("/a/b", "/a/b")'), '/');
  assert.strictEqual(c.run('aggCycleStatus(["baseline-only", "current-only"])'), 'both');
  assert.strictEqual(c.run('aggCycleStatus(["none", "current-only"])'), 'current-only');
});

test('grouping ladder on the crate tier', () => {
  const c = load();
  const n = (id, crate) => ({id, kind: 'file', name: id.split('/').pop(), crate});
  withGraph(c, [n('{t}/crates/core/src/model/m.rs', 'core'), n('{t}/crates/core/src/lib.rs', 'core'), n('{t}/tools/src/main.rs', 'tools')],
    {grouping: {key: 'crate'}});
  assert.strictEqual(c.run('viewTier("files")'), 'crate');
  assert.deepStrictEqual(c.runj('[...crateRoots("files").get("core")]'), ['crates', 'core', 'src']);
  assert.deepStrictEqual(c.runj('[...crateDirs("files").get("core")]'), ['crates', 'core']);
  const node0 = 'unionGraph("files").nodes.find(n => n.id.includes("model"))';
  assert.strictEqual(c.run(`groupKeyAtDig("files", ${node0}, 1)`), 'core/model');
  assert.strictEqual(c.run('groupLabel("files", "core/model", 1)'), '/crates/core/src/model');
  assert.strictEqual(c.run(`groupKeyAtDig("files", ${node0}, -1)`), 'crates');
  assert.strictEqual(c.run('groupKeyAtDig("files", unionGraph("files").nodes.find(n => n.crate === "tools"), -1)'), 'tools');
  assert.strictEqual(c.run('crateKeyToFileKey("files", "core/model")'), 'crates/core/src/model');
  assert.strictEqual(c.run('fileKeyToCrateKey("files", "crates/core/src/model")'), 'core/model');
  assert.strictEqual(c.run('fileKeyToCrateKey("files", "docs")'), null);
});

test('DOT text: header, escaping, own ids and classes', () => {
  const c = load();
  const evil = {id: '{t}/d/a"b\\c->d.py', kind: 'fi le"x', name: 'a"b\\c->d\n<img src=x onerror=alert(1)>'};
  c.S = snap([evil, '{t}/d/z.py'], [[evil.id, '{t}/d/z.py']]);
  c.S.languages.py.graphs.files.node_kinds['fi le"x'] = {fill: '#fff" URL="javascript:alert(1)', stroke: '#000'};
  c.run('CURRENT = S; BASELINE = null; lang = "py"; tier = "file"; recomputeAll(); clearGroupingCache(); dig = 1; drillGroup = null');
  const dot = c.run('buildDOT(unionGraph("files").nodes, unionGraph("files").edges, "files")');
  const lines = dot.split('\n');
  assert.deepStrictEqual(lines.slice(0, 6), ['digraph {', '  rankdir=LR',
    '  graph [bgcolor="white" fontname="Helvetica" pad="0.1" nodesep="0.12" ranksep="0.6"]', '  edge  [arrowsize=0.6]',
    '  node  [shape=box style=filled fontname="Helvetica" fontsize=11 margin="0.044,0.022" height=0 width=0]', '']);
  assert.strictEqual(lines[lines.length - 1], '}');
  // Snapshot ids never become DOT ids; the table maps the drawn ids back.
  assert.ok(!dot.includes('->d.py"'), dot);
  assert.ok(dot.includes('label="a\\"b\\\\c->d\n<img src=x onerror=alert(1)>"') || dot.includes('label="a\\"b\\\\c->d'), dot);
  assert.ok(dot.includes('fillcolor="#fff\\" URL=\\"javascript:alert(1)"'), dot);
  assert.ok(dot.includes('class="node-fi_le_x status-unchanged cycle-status-none"'), dot);
  assert.ok(/\n {2}n0 -> n1 \[color="#4d6f9c" style="solid" class="edge-uses status-unchanged cycle-status-none"\]/.test(dot), dot);
  assert.deepStrictEqual(c.runj('dotEntry("n0")'), c.runj(`({key: ${JSON.stringify(evil.id)}, kind: "node"})`));
  assert.strictEqual(c.run('dotEntry("n9")'), null);
  assert.strictEqual(c.run('dotEntry("n0\\" x")'), null);
  // Every quote inside a DOT string is escaped: without the escapes, each
  // statement's quotes pair up.
  for (const st of dot.split(/\]\n/)) assert.strictEqual((st.replace(/\\\\/g, '').replace(/\\"/g, '').match(/"/g) || []).length % 2, 0, st);
});

// Graphviz reads character entities in labels: every "&" of a label is
// written "&amp;", so that the drawing shows the name as it is.
test('DOT labels keep entity-like names as they are', () => {
  const c = load();
  const names = [['a&b.md', 'a&amp;b.md'], ['&amp;lt;b&amp;gt;X.md', '&amp;amp;lt;b&amp;amp;gt;X.md'], ['&#60;x&#62;.md', '&amp;#60;x&amp;#62;.md'],
    ['<i>y</i>.md', '<i>y</i>.md'], ['q"\\&.md', 'q\\"\\\\&amp;.md']];
  c.S = snap(names.map(([n]) => ({id: `{t}/d&amp;/${n}`, kind: 'file', name: n})).concat([{id: '{t}/top.py', kind: 'file', name: 'top.py'}]), []);
  c.run('CURRENT = S; BASELINE = null; lang = "py"; tier = "file"; recomputeAll(); clearGroupingCache(); nodeFilter = null; nodeSizeMode = null');
  c.run('drillGroup = null; dig = 0');
  const overview = c.run('buildDOT(unionGraph("files").nodes, unionGraph("files").edges, "files")');
  assert.ok(overview.includes('label="/d&amp;amp; (4)"') && overview.includes('label="/d&amp;amp;/<i>y< (1)"'), overview);
  c.run('drillGroup = "d&amp;"; drillDig = digOfKeyForTier("files", "d&amp;", "file"); focusDig = landingFocusDig("files")');
  const drilled = c.run('buildDOT(unionGraph("files").nodes, unionGraph("files").edges, "files")');
  for (const [, label] of names) assert.ok(drilled.includes(`[label="${label}" `), `${label} in ${drilled}`);
  assert.ok(drilled.includes('label="/d&amp;amp;" '), drilled);
});

test('DOT text: filter, sizing and the drilled view', () => {
  const c = load();
  const n = (id, sloc) => ({id, kind: 'file', name: id.split('/').pop(), sloc});
  c.S = snap([n('{t}/p/a.py', 400), n('{t}/p/b.py', 50), n('{t}/p/q/c.py', 10), n('{t}/p/q/r/d.py', 10)], [['{t}/p/a.py', '{t}/p/b.py'], ['{t}/p/a.py', '{t}/p/b.py', 'doc']]);
  c.run('CURRENT = S; BASELINE = null; lang = "py"; tier = "file"; recomputeAll(); clearGroupingCache()');
  c.run('nodeFilter = "cycle"; drillGroup = null; dig = 0');
  const empty = c.run('buildDOT(unionGraph("files").nodes, unionGraph("files").edges, "files")');
  assert.strictEqual(empty.split('\n').length, 7, empty);
  c.run('nodeFilter = null; nodeSizeMode = "loc"; drillGroup = "p"; drillDig = digOfKeyForTier("files", "p", "file"); focusDig = 0');
  const sized = c.run('buildDOT(unionGraph("files").nodes, unionGraph("files").edges, "files")');
  assert.ok(sized.includes('width=0.6 label="400"'), sized);
  assert.ok(sized.includes('width=0.3 label="50"'), sized);
  assert.ok(sized.includes('  newrank=true'), sized);
  // One solid edge for a flow and a non-flow edge between the same files.
  assert.strictEqual((sized.match(/ -> /g) || []).length, 1, sized);
  c.run('nodeSizeMode = null; focusDig = focusMinFz("files")');
  const collapsed = c.run('buildDOT(unionGraph("files").nodes, unionGraph("files").edges, "files")');
  assert.ok(collapsed.includes('label="/p/q (2)"'), collapsed);
  assert.strictEqual(c.run('landingFocusDig("files")'), 0);
  assert.strictEqual(c.run('focusRenderCount("files", focusMinFz("files"))'), 3);
});

test('layout bounds: the layered size, and bounds only above it', () => {
  const c = load();
  // Edges by drawn index; `false` marks an edge that does not rank.
  const e = (s, t, flow) => ({s, t, flow: flow !== false});
  const ringAndHub = (n) => {
    const out = [];
    for (let i = 0; i < n; i++) out.push(e(i, (i + 1) % n), e(i, n));
    return out;
  };
  const cases = [
    ['a chain', 3, [e(0, 1), e(1, 2)], 3],
    ['an edge over a rank', 3, [e(0, 1), e(1, 2), e(0, 2)], 4],
    ['a non-ranking edge over a rank', 3, [e(0, 1), e(1, 2), e(0, 2, false)], 4],
    // The back edge 3 -> 0 is reversed; every edge to the hub spans the ring.
    ['a ring of 4 and a hub', 5, ringAndHub(4), 13],
    // Leaves into the end of a chain sit beside it, not at its start.
    ['leaves into a chain', 6, [e(0, 1), e(1, 2), e(3, 2), e(4, 2), e(5, 2)], 6],
  ];
  c.cases = cases.map(([, n, edges]) => ({n, edges}));
  const sizes = c.runj('cases.map((k) => layeredSize(k.n, k.edges))');
  cases.forEach(([name, , , want], i) => assert.strictEqual(sizes[i], want, name));
  c.small = ringAndHub(20);
  c.large = ringAndHub(601);
  assert.strictEqual(c.run('layoutLimits(21, small)'), '');
  const line = c.run('layoutLimits(602, large)');
  const m = /^ {2}graph \[nslimit="([^"]+)" nslimit1="([^"]+)" mclimit="([^"]+)"\]$/.exec(line);
  assert.ok(m, line);
  const size = c.run('layeredSize(602, large)');
  const [place, rank, passes] = m.slice(1).map(Number);
  // Placement and ranking passes times what they walk stay within the work
  // budget; crossing minimisation keeps at least one pass.
  assert.ok(place * 602 * size <= 1e7 * 1.0001 && place * 602 >= 1, line);
  assert.ok(rank * 602 * (602 + 1202) <= 1e7 * 1.0001, line);
  assert.ok(passes * 24 >= 1 && passes < 1, line);
});

test('DOT text: the bounds line follows the header of a large layout only', () => {
  const c = load();
  const dotOf = (n) => {
    const ids = ['{t}/top.py'];
    for (let i = 0; i < n; i++) ids.push(`{t}/ring/f${i}.py`);
    const edges = [];
    for (let i = 0; i < n; i++) edges.push([ids[1 + i], ids[1 + (i + 1) % n]], [ids[1 + i], '{t}/ring/hub.py']);
    c.S = snap(ids.concat('{t}/ring/hub.py'), edges);
    c.run('CURRENT = S; BASELINE = null; lang = "py"; tier = "file"; recomputeAll(); clearGroupingCache(); nodeFilter = null; nodeSizeMode = null');
    c.run('drillGroup = "ring"; drillDig = digOfKeyForTier("files", "ring", "file"); focusDig = landingFocusDig("files")');
    return c.run('buildDOT(unionGraph("files").nodes, unionGraph("files").edges, "files")').split('\n');
  };
  assert.ok(!dotOf(20).some((l) => l.includes('nslimit')));
  const large = dotOf(100);
  assert.strictEqual(large[5], '');
  assert.match(large[6], /^ {2}graph \[nslimit="/);
  assert.strictEqual(large[7], '  newrank=true');
});

// An entry replaced while the node modal is open (the summary opened or
// closed over it) still names the node, last; a closed modal names none.
test('the address names the open node after the summary panel', () => {
  const c = load();
  c.S = snap(['{t}/a.py', '{t}/b.py'], [['{t}/a.py', '{t}/b.py']]);
  c.document.querySelector = (sel) => (sel === 'main > section.view.active' ? {dataset: {view: 'files'}} : null);
  c.document.getElementById = (id) => (id === 'node-modal-overlay' ? c.overlay : null);
  c.run('CURRENT = S; BASELINE = null; lang = "py"; tier = null; viewSide = "current"; recomputeAll(); clearGroupingCache(); drillGroup = null; dig = overviewBaseDig("files")');
  const cases = [
    ['modal open, summary open', {hidden: false}, 'files', true, '/p.html?level=files&side=current&panel=stats&node=%7Bt%7D%2Fa.py'],
    ['modal open, summary closed', {hidden: false}, 'files', false, '/p.html?level=files&side=current&node=%7Bt%7D%2Fa.py'],
    ['modal closed', {hidden: true}, 'files', true, '/p.html?level=files&side=current&panel=stats'],
    ['a node of another level', {hidden: false}, 'functions', true, '/p.html?level=files&side=current&panel=stats'],
  ];
  for (const [name, overlay, level, stats, want] of cases) {
    c.overlay = overlay;
    c.args = [level, stats];
    assert.strictEqual(c.run('_modalNode = {id: "{t}/a.py", level: args[0]}; _statsOpen = args[1]; addressOf(viewState())'), want, name);
  }
});

// A file's link names it from the place in the checkout that the snapshot
// records, where the program would use that place too
// (cli/check/tests/checkout_place_cases.txt); else from the folder, as a
// snapshot that records none; a path known only repaired names no file.
test('source links use only a plain place below the top of the checkout', () => {
  const c = load();
  const file = path.join(__dirname, '..', '..', 'cli', 'check', 'tests', 'checkout_place_cases.txt');
  let cases = 0;
  for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
    if (!line || line.startsWith('#')) continue;
    const [verdict, what, place] = line.split('\t');
    assert.ok(verdict === 'plain' || verdict === 'refused', line);
    c.record = place;
    assert.strictEqual(c.run('plainPrefix(placeRecordBytes(record))'), verdict === 'plain', what);
    cases++;
  }
  assert.ok(cases > 20, 'cases read');

  const web = 'https://github.com/own/repo/blob/abc123/';
  const links = [
    ['no place', {}, '{target}/app/a.py', web + 'app/a.py'],
    ['a package', {prefix: 'packages/p'}, '{target}/app/a.py', web + 'packages/p/app/a.py'],
    ['a place with a blank and a hash', {prefix: 'my pkg/#1'}, '{target}/a.py', web + 'my%20pkg/%231/a.py'],
    ['into another repository', {prefix: '../../../../evil/x/blob/m'}, '{target}/app/a.py', web + 'app/a.py'],
    ['parents', {prefix: '../..'}, '{target}/a.py', web + 'a.py'],
    ['absolute', {prefix: '/abs'}, '{target}/a.py', web + 'a.py'],
    ['a parent within', {prefix: 'a/../b'}, '{target}/a.py', web + 'a.py'],
    ['an empty segment', {prefix: 'a//b'}, '{target}/a.py', web + 'a.py'],
    ['a dot', {prefix: './a'}, '{target}/a.py', web + 'a.py'],
    ['an escape', {prefix: 'a\x1b[2J'}, '{target}/a.py', web + 'a.py'],
    ['parents behind backslashes', {prefix: 'a\\..\\..\\evil'}, '{target}/a.py', web + 'a.py'],
    ['bytes that are no UTF-8', {prefix: '\uFFFD\uFFFD-bad', prefix_bytes: '%FF%FE-bad'}, '{target}/a.py', web + '%FF%FE-bad/a.py'],
    ['bytes that lead out', {prefix: 'p', prefix_bytes: '%2E%2E/evil'}, '{target}/a.py', web + 'a.py'],
    ['bytes that are no record', {prefix: 'p', prefix_bytes: '%zz'}, '{target}/a.py', web + 'a.py'],
    ['a place known only repaired', {prefix: '\uFFFD\uFFFD-bad'}, '{target}/a.py', null],
    ['a file known only repaired', {prefix: 'p'}, '{target}/bad\uFFFD.py', null],
    ['another root', {prefix: 'packages/p'}, '{cargo}/serde/lib.rs', web + 'serde/lib.rs'],
    // The reference is a path of the address too.
    ['a branch of segments', {commit: '', branch: 'feature/x#1'}, '{target}/a.py', web.replace('abc123', 'feature/x%231') + 'a.py'],
    ['a commit that leads out', {commit: 'abc/../../../../evil/x/blob/m'}, '{target}/a.py', null],
    ['a branch that leads out', {commit: '', branch: '..'}, '{target}/a.py', null],
  ];
  for (const [what, place, id, want] of links) {
    c.header = {git: Object.assign({origin: 'https://github.com/own/repo.git', commit: 'abc123'}, place)};
    c.id = id;
    assert.strictEqual(c.run('activeHeader = function () { return header; }; nodeSourceUrl({id: id, external: false}, "files")'), want, what);
  }
});
