// The map's status lines, the tooltips, the source links, the node modal's
// fields and the neighbourhood diagram: tables over the page's own functions
// in a `node:vm` context.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const {load} = require('./page_scripts.js');

const UI = {card: ['hk', 'sloc'], grouping: {key: 'crate'}};
const ATTRS = {
  hk: {value_type: 'float', short: 'HK', label: 'HK', name: 'God-object risk', abbreviate: true, description: 'flow `x` <br/>second', formula: 'sloc × f²', calc: 'sloc * 2'},
  sloc: {value_type: 'int', short: 'SLOC', label: 'Lines', description: 'source lines'},
  fan_in: {value_type: 'int', group: 'coupling', label: 'Fan-in'},
  fan_out: {value_type: 'int', group: 'coupling', label: 'Fan-out'},
  crate: {value_type: 'str'},
};

function file(id, extra) { return Object.assign({id, kind: 'file', name: id.split('/').pop()}, extra || {}); }
function snap(nodes, edges, extra) {
  return Object.assign({schema_version: '5.0', target: '/w/proj', roots: {target: '/w/proj', lib: '/opt/lib'},
    git: {branch: 'main', commit: 'abc123', origin: 'https://user:tok@example.org/o/r.git'},
    languages: {py: {graphs: {files: {
      node_kinds: {file: {}, external: {external: true}}, edge_kinds: {uses: {label: 'uses', description: 'imports'}, contains: {flow: false, label: 'contains', description: 'holds'}},
      node_attributes: ATTRS, attribute_groups: {coupling: {label: 'Coupling'}}, ui: UI,
      nodes, edges: edges.map(([source, target, kind, line]) => Object.assign({source, target, kind: kind || 'uses'}, line ? {line} : {})), cycles: []}}}}}, extra || {});
}
function page(current, baseline, side) {
  const c = load();
  c.CUR = current; c.BASE = baseline || null;
  c.run(`CURRENT = CUR; BASELINE = BASE; lang = "py"; tier = null; viewSide = ${JSON.stringify(side || 'current')}; recomputeAll(); clearGroupingCache()`);
  return c;
}

test('git origins give a web base without user information', () => {
  const c = load();
  const cases = [
    ['https://user:tok@host/o/r.git', 'https://host/o/r'],
    ['https://github.com/o/r/', 'https://github.com/o/r'],
    ['http://h/o/r.git/', 'http://h/o/r'],
    ['HTTPS://h/o/r', 'https://h/o/r'],
    ['git@github.com:o/r.git', 'https://github.com/o/r'],
    ['ssh://git@github.com/o/r.git', 'https://github.com/o/r'],
    ['github.com:o/r/', 'https://github.com/o/r'],
    ['javascript:alert(1)', 'https://javascript/alert(1)'],
    ['file:///srv/r.git', null], ['/srv/r.git', null], ['', null], [null, null], [42, null],
  ];
  for (const [origin, want] of cases) assert.strictEqual(c.run(`gitWebBase(${JSON.stringify(origin)})`), want, String(origin));
  // The scp-like and the ssh form of one remote agree.
  assert.strictEqual(c.run('gitWebBase("git@gl.example:g/p.git")'), c.run('gitWebBase("ssh://git@gl.example/g/p.git")'));
});

test('blob addresses encode every path segment', () => {
  const c = load();
  const cases = [
    ['https://github.com/o/r', 'abc', 'src/a.py', 0, 'https://github.com/o/r/blob/abc/src/a.py'],
    ['https://gitlab.com/g/p', 'main', 'src/a.py', 12, 'https://gitlab.com/g/p/-/blob/main/src/a.py#L12'],
    ['https://h/o/r', 'HEAD', 'dir with space/a#b%c.py', 3, 'https://h/o/r/-/blob/HEAD/dir%20with%20space/a%23b%25c.py#L3'],
    ['https://h/o/r', 'HEAD', '<img>/"q".py', 0, 'https://h/o/r/-/blob/HEAD/%3Cimg%3E/%22q%22.py'],
  ];
  for (const [base, ref, rel, line, want] of cases) assert.strictEqual(c.run(`gitSourceUrl(${JSON.stringify(base)}, ${JSON.stringify(ref)}, ${JSON.stringify(rel)}, ${line})`), want);
});

test('a node links to its source at the commit, branch or HEAD', () => {
  const nodes = [file('{target}/a b/c#.py'), {id: 'ext:os', kind: 'external', external: true, name: 'os'}];
  const url = (git) => {
    const c = page(snap(nodes, [], {git}));
    return [c.run('nodeSourceUrl(activeGraph("files").nodes[0], "files")'), c.run('nodeSourceUrl(activeGraph("files").nodes[1], "files")')];
  };
  assert.deepStrictEqual(url({commit: 'c1', branch: 'b', origin: 'https://u:p@h/o/r.git'}), ['https://h/o/r/-/blob/c1/a%20b/c%23.py', null]);
  assert.deepStrictEqual(url({branch: 'b', origin: 'git@github.com:o/r.git'}), ['https://github.com/o/r/blob/b/a%20b/c%23.py', null]);
  assert.deepStrictEqual(url({origin: 'https://h/o/r'}), ['https://h/o/r/-/blob/HEAD/a%20b/c%23.py', null]);
  assert.deepStrictEqual(url({commit: 'c1'}), [null, null]);
  assert.deepStrictEqual(url(undefined), [null, null]);
});

test('a file of a package\'s folder links from the top of the repository', () => {
  const nodes = [file('{target}/a b/c#.py'), file('{lib}/x.py')];
  const urls = (prefix) => {
    const git = {commit: 'c1', origin: 'https://github.com/acme/mono.git'};
    if (prefix !== undefined) git.prefix = prefix;
    const c = page(snap(nodes, [], {git}));
    return [0, 1].map((i) => c.run(`nodeSourceUrl(activeGraph("files").nodes[${i}], "files")`));
  };
  const base = 'https://github.com/acme/mono/blob/c1/';
  const cases = [
    [undefined, [base + 'a%20b/c%23.py', base + 'x.py']],
    ['', [base + 'a%20b/c%23.py', base + 'x.py']],
    ['packages/p', [base + 'packages/p/a%20b/c%23.py', base + 'x.py']],
    // An empty segment makes no plain place below the top: not used.
    ['packages/p/', [base + 'a%20b/c%23.py', base + 'x.py']],
    ['odd dir#/p', [base + 'odd%20dir%23/p/a%20b/c%23.py', base + 'x.py']],
    [42, [base + 'a%20b/c%23.py', base + 'x.py']],
  ];
  for (const [prefix, want] of cases) assert.deepStrictEqual(urls(prefix), want, String(prefix));
});

test('absolute paths and the line of a neighbour', () => {
  const c = page(snap([file('{target}/a.py'), file('{target}/b.py'), file('{target}/c.py')],
    [['{target}/b.py', '{target}/a.py', 'contains', 9], ['{target}/b.py', '{target}/a.py', 'uses', 4], ['{target}/c.py', '{target}/a.py', 'contains', 7],
      ['{target}/a.py', '{target}/c.py', 'uses', 2]]));
  const paths = [['{target}/a/b.py', '/w/proj/a/b.py'], ['{lib}/x.py', '/opt/lib/x.py'], ['{nope}/x.py', '{nope}/x.py'], ['plain/x.py', 'plain/x.py']];
  for (const [v, want] of paths) assert.strictEqual(c.run(`absPath(${JSON.stringify(v)})`), want, v);
  const lines = [['{target}/b.py', 4], ['{target}/c.py', 7], ['{target}/a.py', null]];
  for (const [from, want] of lines) assert.strictEqual(c.run(`connSourceLine(${JSON.stringify(from)}, "{target}/a.py", "files")`), want, from);
});

test('value distributions keep the values above 0', () => {
  const c = load();
  const rounded = (d) => Object.fromEntries(Object.entries(d).map(([k, v]) => [k, Math.round(v * 1e9) / 1e9]));
  assert.deepStrictEqual(rounded(c.runj('valueDistribution([1, 2, 3, 4])')), {count: 4, p1: 1.03, p10: 1.3, p50: 2.5, p90: 3.7, p99: 3.97});
  assert.deepStrictEqual(c.runj('valueDistribution([0, -1, 5, NaN, "7", Infinity], true)'), {count: 1, p1: 5, p10: 5, p50: 5, p90: 5, p99: 5, avg: 5, min: 5, max: 5});
  assert.strictEqual(c.run('valueDistribution([0, 0, null])'), null);
  const html = c.run('renderTooltip("<b>x</b>", {count: 2, p1: 1, p10: 1, p50: 1.5, p90: 2, p99: 2, avg: 1.5, max: 2})');
  assert.deepStrictEqual([...html.matchAll(/<tr[^>]*><td>([a-z0-9]+)<\/td>/g)].map((m) => m[1]), ['avg', 'p1', 'p10', 'p50', 'p90', 'p99', 'max']);
  assert.ok(html.startsWith('<div class="tt-title">&lt;b&gt;x&lt;/b&gt; <span class="tt-badge">2 nodes</span></div>'), html);
  assert.ok(html.includes('<th>stat</th><th>value</th>') && html.includes('<tr class="tt-accent"><td>avg</td><td>1.5</td>'), html);
});

test('descriptions are text with line breaks and code spans', () => {
  const c = load();
  const cases = [
    ['one<br>two', 'one<br>two'], ['one<BR />two', 'one<br>two'], ['one< br/ >two', 'one<br>two'],
    ['a <b>bold</b> <img src=x onerror=alert(1)>', 'a &lt;b&gt;bold&lt;/b&gt; &lt;img src=x onerror=alert(1)&gt;'],
    ['use `a < b` here', 'use <code class="tt-code">a &lt; b</code> here'], ['odd ` tick', 'odd ` tick'],
  ];
  for (const [desc, want] of cases) assert.strictEqual(c.run(`descMarkup(${JSON.stringify(desc)})`), want, desc);
  assert.strictEqual(c.run('renderDescTooltip("T<", "d", "f<", "c&")'),
    '<div class="tt-title">T&lt;</div><div class="tt-formula">f&lt;</div><div class="tt-calc">c&amp;</div><div class="tt-desc">d</div>');
  assert.strictEqual(c.run('renderDescTooltip("T", "", "", "")'), '<div class="tt-title">T</div>');
});

test('status lines of a node, a group and a cluster', () => {
  const c = page(snap([
    file('{target}/core/a.py', {crate: 'core', hk: 1500, sloc: 40, fan_in: 2, fan_out: 0}),
    file('{target}/core/sub/b.py', {crate: 'core', sloc: 60, hk: 0}),
    Object.assign(file('{target}/tools/c.py'), {name: '', crate: 'tools', loc: 7}),
  ], []));
  const line = (id) => c.run(`statusLineFor(unionNode("files", ${JSON.stringify(id)}), "files")`);
  assert.strictEqual(line('{target}/core/a.py'), 'a.py  ·  core/a.py  ·  crate: core  ·  HK: 2K  ·  SLOC: 40  ·  fan-in: 2  ·  fan-out: 0');
  assert.strictEqual(line('{target}/tools/c.py'), 'c.py  ·  tools/c.py  ·  crate: tools');
  c.run('cs = computeGroupStats("files", function (n) { return n.crate; })');
  assert.strictEqual(c.run('statusLineForGroup(cs.get("core"))'), 'core  ·  files: 2  ·  folders: 2  ·  sloc: 100  ·  hk: 2K');
  assert.strictEqual(c.run('statusLineForGroup(cs.get("tools"))'), 'tools  ·  files: 1  ·  folders: 1  ·  sloc: 7');
  c.run('cs = computeGroupStats("files", function (n) { return "_root"; })');
  assert.strictEqual(c.run('statusLineForGroup(cs.get("_root"))'), '/  ·  files: 3  ·  folders: 3  ·  sloc: 107  ·  hk: 2K');
  c.run('cs = computeGroupStats("files", function (n) { return "x"; }); cs.get("x").common = "/deep/dir"; cs.get("x").cycles = 2');
  assert.strictEqual(c.run('statusLineForGroup(cs.get("x"))'), 'x  ·  /deep/dir  ·  files: 3  ·  folders: 3  ·  sloc: 107  ·  hk: 2K  ·  in cycle: 2');
  const clusters = [[1, 1, '/src  ·  1 node  ·  1 edge'], [3, 0, '/src  ·  3 nodes'], [0, 0, '/src']];
  for (const [n, e, want] of clusters) assert.strictEqual(c.run(`clusterStatusLine("/src", ${n}, ${e})`), want);
});

// A fan arrow ends where its line towards a file's centre crosses the
// file's outline, measured in the overlay's coordinates.
test('fan arrows end on the outline of their file', () => {
  const c = load();
  const box = {cx: 10, cy: 20, hw: 5, hh: 2, round: false}, ell = {cx: 0, cy: 0, hw: 4, hh: 2, round: true};
  const cases = [
    ['box, from straight above', box, {x: 10, y: 0}, {x: 10, y: 18}],
    ['box, from the right', box, {x: 30, y: 20}, {x: 15, y: 20}],
    ['box, steeply from above right: the top edge', box, {x: 20, y: 0}, {x: 11, y: 18}],
    ['box, shallowly from below left: the left edge', box, {x: -10, y: 24}, {x: 5, y: 21}],
    ['box, from inside', box, {x: 11, y: 21}, {x: 11, y: 21}],
    ['ellipse, from above', ell, {x: 0, y: -10}, {x: 0, y: -2}],
    ['ellipse, from the left', ell, {x: -8, y: 0}, {x: -4, y: 0}],
    ['ellipse, on the diagonal', ell, {x: 4, y: 2}, {x: 4 / Math.SQRT2, y: 2 / Math.SQRT2}],
    ['from the centre', box, {x: 10, y: 20}, {x: 10, y: 20}],
    ['a box of no width', {cx: 1, cy: 1, hw: 0, hh: 3, round: false}, {x: 9, y: 9}, {x: 1, y: 1}],
  ];
  for (const [name, a, p, want] of cases) {
    c.args = [a, p];
    const got = c.runj('outlinePoint(args[0], args[1])');
    assert.ok(Math.abs(got.x - want.x) < 1e-9 && Math.abs(got.y - want.y) < 1e-9, `${name}: ${JSON.stringify(got)}`);
  }
  // A node's box in its group's coordinates, carried by the group's
  // transform: Graphviz translates its graph, and a rotation turns the box.
  const translate = {a: 1, b: 0, c: 0, d: 1, e: 7.2, f: 101.2}, turn = {a: 0, b: 1, c: -1, d: 0, e: 0, f: 0};
  c.args = [translate, turn];
  assert.deepStrictEqual(c.runj('anchorThrough(args[0], {x: 0, y: -20, w: 10, h: 20}, false)'), {cx: 12.2, cy: 91.2, hw: 5, hh: 10, round: false});
  assert.deepStrictEqual(c.runj('anchorThrough(args[1], {x: 0, y: 0, w: 10, h: 4}, true)'), {cx: -2, cy: 5, hw: 2, hh: 5, round: true});
  // Without a laid-out drawing the transforms are composed from the
  // element up: a node translated inside a graph scaled by 2.
  c.run(`svgRoot = {}; const tf = (m) => ({baseVal: {consolidate: () => (m ? {matrix: m} : null)}});
    graphG = {transform: tf({a: 2, b: 0, c: 0, d: 2, e: 0, f: 0}), parentNode: svgRoot};
    nodeG = {transform: tf({a: 1, b: 0, c: 0, d: 1, e: 10, f: 0}), parentNode: graphG};
    layerG = {getScreenCTM: () => null, ownerSVGElement: svgRoot}`);
  assert.deepStrictEqual(c.runj('anchorThrough(matrixToLayer(nodeG, layerG), {x: 0, y: 0, w: 2, h: 2}, false)'), {cx: 22, cy: 2, hw: 2, hh: 2, round: false});
  assert.deepStrictEqual(c.runj('anchorThrough(withOwnTransform(nodeG, matrixToLayer(graphG, layerG), false), {x: 0, y: 0, w: 2, h: 2}, false)'), {cx: 22, cy: 2, hw: 2, hh: 2, round: false});
});

test('the modal fields: source link, status row, escaping', () => {
  const evil = '<img src=x onerror=alert(1)>';
  const nodes = [file(`{target}/d ${evil}/a#b%c.py`, {crate: 'core', sloc: 1234567, hk: 2.5, fan_in: 1, visibility: 'crate'}), {id: 'ext:os', kind: 'external', external: true, name: 'os', version: '1.0'}];
  const cur = snap(nodes, []);
  const single = page(cur);
  const body = single.run('buildModalContent(activeGraph("files").nodes[0], "files").body');
  assert.ok(!body.includes('<img'), body);
  assert.ok(body.includes('<a href="https://example.org/o/r/-/blob/abc123/d%20%3Cimg%20src%3Dx%20onerror%3Dalert(1)%3E/a%23b%25c.py" target="_blank" rel="noopener noreferrer">example.org ↗</a>'), body);
  assert.ok(!body.includes('user') && !body.includes('tok@'), body);
  assert.ok(body.includes('<th>visibility</th><td>crate</td>'), body);
  assert.ok(body.includes('<th>Lines</th><td>1,234,567</td>'), body);
  assert.ok(body.includes('data-tip-calc="1234567 × f² = 2469134"'), body);
  assert.ok(/<div class="nm-section">Coupling<\/div><table class="nm-fields"><tr><th>Fan-in<\/th>/.test(body), body);
  assert.ok(body.includes('data-tip="/w/proj/d &lt;img src=x onerror=alert(1)&gt;/a#b%c.py"'), body);
  assert.ok(!body.includes('<th>status</th>'), 'no status row with one snapshot');
  const diff = page(cur, snap(nodes.slice(1), []));
  assert.ok(diff.run('buildModalContent(activeGraph("files").nodes[0], "files").body').includes('<th>status</th><td>added</td>'));
  const ext = single.run('buildModalContent(activeGraph("files").nodes[1], "files")');
  assert.ok(!ext.body.includes('Source') && ext.body.includes('<th>id</th><td>ext:os</td>') && ext.body.includes('<th>external</th><td>true</td>'), ext.body);
  assert.ok(ext.header.startsWith('<span class="nm-crumbs"><span class="nm-crumb-current">os</span></span>'), ext.header);
});

function diagramOf(c, id) { return c.run(`buildDiagramSVG(activeGraph("files").nodes.find(n => n.id === ${JSON.stringify(id)}), "files")`); }
function blockLabels(svg) { return [...svg.matchAll(/class="diag-block-label">([^<]*)(?:<tspan class="diag-crate">([^<]*)<\/tspan>)?/g)].map((m) => m[1] + (m[2] || '')); }

test('the diagram stacks blocks around the central card', () => {
  const nodes = [file('{target}/m/a.py', {crate: 'm', fan_in: 7, fan_out: 0})];
  const edges = [];
  const add = (id, crate, dir, kind) => { nodes.push(file(id, {crate})); edges.push(dir === 'in' ? [id, '{target}/m/a.py', kind] : ['{target}/m/a.py', id, kind]); };
  for (const x of ['p1', 'p2', 'p3']) add(`{target}/p/${x}.py`, 'p', 'in');
  for (const x of ['q1', 'q2', 'q3']) add(`{target}/q/${x}.py`, 'q', 'in');
  add('{target}/r/r1.py', 'r', 'in');
  add('{target}/m/same.py', 'm', 'in');
  for (const x of ['y1', 'y2']) add(`{target}/y/${x}.py`, 'y', 'out', 'contains');
  for (const x of ['x1', 'x2']) add(`{target}/x/${x}.py`, 'x', 'out', 'contains');
  nodes.push({id: 'ext:os', kind: 'external', external: true, name: 'os'});
  edges.push(['{target}/m/a.py', 'ext:os'], ['ext:os', '{target}/m/a.py']);
  const svg = diagramOf(page(snap(nodes, edges)), '{target}/m/a.py');
  // Crates of equal size: the alphabetically first sits nearest the central card, above and below.
  assert.deepStrictEqual(blockLabels(svg), ['external', 'crate in: r', 'crate in: q', 'crate in: p', 'crate in: m', 'crate out: x', 'crate out: y', 'external']);
  assert.ok(svg.startsWith('<svg class="diag-svg" xmlns="http://www.w3.org/2000/svg" viewBox="0 0 828 '), svg.slice(0, 120));
  // Fan-in flows (labelled, solid) into the same-crate block; fan-out is 0 (dashed, no label) and only contains edges link the crate blocks.
  assert.ok(svg.includes('>Fan-in: 7</text>') && !svg.includes('Fan-out:'), svg);
  assert.ok(/<line [^>]*stroke="#8ba6c0" stroke-width="1.5" marker-end="url\(#diag-arrow-0\)"\/>/.test(svg), svg);
  assert.ok(/<line [^>]*stroke="#ccaa77" stroke-width="1.5" marker-end="url\(#diag-arrow-1\)" stroke-dasharray="5,3"\/>/.test(svg), svg);
  // Cross-crate dependency cards are dashed and show their non-flow kind.
  assert.ok(/data-diag-node="\{target\}\/x\/x1.py"><rect class="diag-card-box" [^>]*fill="#fdf3e3" stroke="#8ba6c0" stroke-width="1" stroke-dasharray="5,3"\/>/.test(svg), svg);
  assert.ok(/<g class="diag-kind" data-tip="holds" data-tip-title="contains">/.test(svg), svg);
  assert.ok(svg.includes('class="diag-card diag-ext" data-diag-node="ext:os"'), svg);
});

test('the diagram follows the side, the cycles and the row count', () => {
  const callers = Array.from({length: 11}, (_, i) => file(`{target}/c${i}.py`));
  const nodes = [file('{target}/a.py', {fan_in: 11}), ...callers];
  const edges = callers.map((n) => [n.id, '{target}/a.py']);
  const base = snap(nodes.slice(0, 11), edges.slice(0, 10));
  base.languages.py.graphs.files.cycles = [{kind: 'mutual', nodes: ['{target}/a.py', '{target}/c0.py']}];
  const cur = snap(nodes, edges);
  const heights = (svg) => Number(/viewBox="0 0 828 (\d+)"/.exec(svg)[1]);
  // Eleven callers in one block make three rows: 20 + (16 + 3*62 + 2*12) + 40 + 164 + 20.
  const onCurrent = diagramOf(page(cur, base, 'current'), '{target}/a.py');
  assert.strictEqual(heights(onCurrent), 470);
  assert.strictEqual((onCurrent.match(/data-diag-node=/g) || []).length, 11);
  assert.ok(!onCurrent.includes('#c00'), 'no cycle on the current side');
  const onBaseline = diagramOf(page(cur, base, 'baseline'), '{target}/a.py');
  assert.strictEqual((onBaseline.match(/data-diag-node=/g) || []).length, 10);
  assert.ok(/class="diag-card diag-central diag-cycle" data-diag-central="1"><rect [^>]*stroke="#c00" stroke-width="3"/.test(onBaseline), onBaseline);
  assert.ok(/data-diag-node="\{target\}\/c0.py"><rect [^>]*stroke="#c00" stroke-width="2"/.test(onBaseline), onBaseline);
  assert.ok(/data-node-cy="0\.\d{5}"/.test(onBaseline), onBaseline);
});

test('diagram cards: values, cuts, copies and escaping', () => {
  const evil = '<script>alert(1)</script>"&';
  const nodes = [file('{target}/a.py', {hk: 1500000, sloc: 12, visibility: 'public', crate: evil}),
    file('{target}/averyveryverylongname.py', {hk: 189000, visibility: 'private', name: evil + 'averyveryverylongname'})];
  const svg = diagramOf(page(snap(nodes, [['{target}/averyveryverylongname.py', '{target}/a.py']])), '{target}/a.py');
  assert.ok(!/<script|<img/.test(svg), svg);
  assert.ok(svg.includes('>189K</text>') && svg.includes('>189K:hk</text>') && svg.includes('>sloc:—</text>'), svg);
  assert.ok(svg.includes('data-tip="This module has non-public visibility."'), svg);
  assert.ok(svg.includes('>&lt;script&gt;alert(1)&lt;…</text>'), svg);
  // The central card: copyable rows with full values, primary verbatim.
  assert.ok(svg.includes('<g class="diag-row" data-copy="1,500,000"'), svg);
  assert.ok(svg.includes('data-copy="&lt;script&gt;alert(1)&lt;/script&gt;&quot;&amp;"'), svg);
  assert.ok(svg.includes('<tspan class="diag-key">hk: </tspan>1,500,000'), svg);
  assert.strictEqual(load().run('cutText("abcdefghij", 5)'), 'abcd…');
});

// A card's and the central card's tooltips of names and paths are plain
// text, whatever the name holds.
test('diagram tooltips of names and paths are plain text', () => {
  const odd = '{target}/d/x<br>`b`&amp;.md';
  const nodes = [file('{target}/a.py', {crate: 'core'}), file(odd, {crate: 'c<br>'}), {id: 'ext:&lt;os', kind: 'external', external: true, name: '&lt;os'}];
  const svg = diagramOf(page(snap(nodes, [[odd, '{target}/a.py'], ['{target}/a.py', 'ext:&lt;os']])), '{target}/a.py');
  assert.ok(svg.includes('data-tip="crate: c&lt;br&gt;\npath: d/x&lt;br&gt;`b`&amp;amp;.md" data-tip-title="x&lt;br&gt;`b`&amp;amp;.md" data-tip-plain=""'), svg);
  assert.ok(svg.includes('data-tip="ext:&amp;lt;os" data-tip-title="&amp;lt;os" data-tip-plain=""'), svg);
  assert.ok(svg.includes('data-tip="/w/proj/a.py" data-tip-title="path" data-tip-plain=""'), svg);
});

test('tooltips asked for by data attributes', () => {
  const c = page(snap([file('{target}/a.py', {sloc: 3})], []));
  // A stand-in element: its data attributes, its row's node id and its view.
  c.cell = (data, rowId, text) => ({dataset: data, textContent: text || '',
    closest: (sel) => (sel === 'tr' ? {dataset: rowId ? {id: rowId} : {}, cells: [{textContent: ' First '}]} : sel === '[data-view]' ? {dataset: {view: 'files'}} : null)});
  const cases = [
    [{col: 'crate'}, '{target}/a.py', null],
    [{col: 'hk'}, '{target}/a.py', '<div class="tt-title">God-object risk</div><div class="tt-formula">sloc × f²</div><div class="tt-calc">3 × f² = 6</div>'],
    [{col: 'hk', tipTitle: 'HK col'}, null, '<div class="tt-title">HK col</div><div class="tt-formula">sloc × f²</div><div class="tt-desc">'],
    [{tip: 'a<br>b', tipTitle: '<T>'}, null, '<div class="tt-title">&lt;T&gt;</div><div class="tt-desc">a<br>b</div>'],
    // Names and paths are text: no markup comes back, only line feeds break.
    [{tip: 'x<br>`b`&amp;.md\npath: d/x<br>`b`&amp;.md', tipTitle: 'x<br>`b`&amp;.md', tipPlain: ''}, null,
      '<div class="tt-title">x&lt;br&gt;`b`&amp;amp;.md</div><div class="tt-desc">x&lt;br&gt;`b`&amp;amp;.md<br>path: d/x&lt;br&gt;`b`&amp;amp;.md</div>'],
    [{tt: '{"count":1,"p1":2,"p10":2,"p50":2,"p90":2,"p99":2}'}, null, '<div class="tt-title">First <span class="tt-badge">1 nodes</span></div>'],
    [{tt: 'not json'}, null, null],
  ];
  for (const [data, rowId, want] of cases) {
    c.args = [data, rowId];
    const got = c.run('tooltipFor(cell(args[0], args[1]))');
    if (want === null) assert.strictEqual(got, null, JSON.stringify(data));
    else assert.ok(got.startsWith(want), `${JSON.stringify(data)}: ${got}`);
  }
});

test('a neighbour known to neither graph gets a static card', () => {
  const c = page(snap([file('{target}/a.py')], [['{target}/a.py', 'pkg::ghost']]));
  const svg = diagramOf(c, '{target}/a.py');
  assert.ok(/<g class="diag-card sn-static"><rect class="diag-card-box" [^>]*stroke="#bbb"/.test(svg), svg);
  assert.ok(svg.includes('>ghost</text>'), svg);
  assert.deepStrictEqual(blockLabels(svg), ['fan out']);
});
