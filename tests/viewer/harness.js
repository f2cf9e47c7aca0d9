// The browser harness of the report page tests: pages written by the real
// `vorlix report` from snapshots derived from a fixture run (two languages,
// a functions level, a baseline, a 501-node group, nested folders, crates,
// hostile texts), and one headless Chromium with recorders of console
// errors, dialogs and requests.
'use strict';
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {execFileSync} = require('node:child_process');
const {until, settledViewBox, recordChanges} = require('./until.js');

const BIN = process.env.VORLIX_BINARY;
const FIXTURES = process.env.VORLIX_FIXTURES;
const TOOLS = process.env.VORLIX_TEST_TOOLS || path.join(__dirname, '..', 'tools', 'node_modules');
const SHOTS = process.env.VORLIX_SCREENSHOTS || path.join(os.tmpdir(), 'vorlix-viewer-screenshots');
const CHROMIUM = process.env.VORLIX_CHROMIUM || '/usr/bin/chromium';

let playwright = null;
try { playwright = require(path.join(TOOLS, 'playwright-core')); } catch (e) { playwright = null; }
const skip = !BIN ? 'VORLIX_BINARY is not set' : !fs.existsSync(CHROMIUM) ? `no browser at ${CHROMIUM}`
  : !playwright ? `playwright-core is not installed in ${TOOLS} (run scripts/setup --test)` : false;
if (skip) console.log(`# skipped: ${skip}`);

const HOSTILE = `<img src=x onerror=window.__pwned=1> </script><script>window.__pwned=2</script> <!--<script> " ' \` \\ -> \n & end`;

function vorlix(cwd, args) {
  return execFileSync(BIN, args, {cwd, stdio: ['ignore', 'pipe', 'pipe'], env: Object.assign({}, process.env, {TZ: 'UTC'})}).toString();
}

function clone(v) { return JSON.parse(JSON.stringify(v)); }

// The JSON snapshot of the flat fixture, written to `dir`/real.json.
function realSnapshot(dir) {
  vorlix(dir, ['report', path.join(FIXTURES, 'flat'), '--output.json.path', path.join(dir, 'real.json'), '--git.branch', 'main', '--git.commit', '0123456789ab', '--git.dirty-files', '0']);
  return JSON.parse(fs.readFileSync(path.join(dir, 'real.json'), 'utf8'));
}

function makeFixtures(dir) {
  const real = realSnapshot(dir);
  const py = real.languages.python;
  const files = py.graphs.files;
  const write = (name, snap) => fs.writeFileSync(path.join(dir, name), JSON.stringify(snap));
  // Against a baseline the page is written as the "-diff" page.
  const page = (name, args) => {
    vorlix(dir, ['report', ...args, '--output.html.path', path.join(dir, name)]);
    return path.join(dir, args.includes('--baseline') ? name.replace(/\.html$/, '-diff.html') : name);
  };

  // Two languages, the second with a functions level; files in folders.
  const two = clone(real);
  const go = clone(py);
  const internalKind = files.nodes.find((n) => !n.external).kind;
  const fileNode = (id, extra) => Object.assign({id, kind: internalKind, name: id.split('/').pop(), sloc: 10}, extra || {});
  go.graphs.files.nodes = ['{target}/cmd/main.go', '{target}/pkg/a/a.go', '{target}/pkg/b/b.go', '{target}/pkg/b/c.go'].map((id) => fileNode(id));
  go.graphs.files.edges = [{source: '{target}/cmd/main.go', target: '{target}/pkg/a/a.go', kind: 'uses'}, {source: '{target}/pkg/a/a.go', target: '{target}/pkg/b/b.go', kind: 'uses'}];
  go.graphs.files.cycles = [];
  go.graphs.functions = clone(go.graphs.files);
  go.graphs.functions.nodes = go.graphs.files.nodes.map((n) => Object.assign({}, n, {id: n.id + '#main@1', name: 'main'}));
  go.graphs.functions.edges = [];
  two.languages.go = go;
  two.plugins = ['go', 'python'];
  write('two.json', two);

  // A baseline without one file of the current snapshot and with one of its own.
  const base = clone(real);
  const bf = base.languages.python.graphs.files;
  const dropped = bf.nodes.find((n) => !n.external && n.id.endsWith('cli.py')) || bf.nodes[0];
  bf.nodes = bf.nodes.filter((n) => n.id !== dropped.id);
  bf.edges = bf.edges.filter((e) => e.source !== dropped.id && e.target !== dropped.id);
  bf.nodes.push(fileNode('{target}/gone.py'));
  bf.edges.push({source: '{target}/gone.py', target: bf.nodes[0].id, kind: 'uses'});
  base.git.branch = 'release';
  base.generated_at = '2025-01-01T10:00:00Z';
  write('base.json', base);

  // 501 files in one folder beside one at the top.
  const big = clone(real);
  const g = big.languages.python.graphs.files;
  g.nodes = [fileNode('{target}/top.py')];
  for (let i = 0; i < 501; i++) g.nodes.push(fileNode(`{target}/big/f${String(i).padStart(3, '0')}.py`));
  g.edges = [];
  g.cycles = [];
  write('big.json', big);

  // Hostile texts in every place the page reads.
  const h = clone(real);
  const hf = h.languages.python.graphs.files;
  const kind = `k${HOSTILE}`;
  hf.node_kinds[kind] = {label: HOSTILE, description: HOSTILE, fill: '#fff" URL="javascript:window.__pwned=3', stroke: HOSTILE};
  hf.nodes = hf.nodes.map((n, i) => Object.assign({}, n, n.external ? {} : {kind, name: `${HOSTILE}${i}`}));
  const evil = fileNode(`{target}/${HOSTILE.replace(/\//g, '|')}/x.py`, {kind});
  hf.nodes.push(evil);
  hf.edges.push({source: evil.id, target: hf.nodes[0].id, kind: `e${HOSTILE}`});
  hf.edge_kinds[`e${HOSTILE}`] = {label: HOSTILE, description: HOSTILE, flow: true};
  for (const key of Object.keys(hf.node_attributes)) Object.assign(hf.node_attributes[key], {label: HOSTILE, description: HOSTILE, formula: HOSTILE});
  const firstKey = Object.keys(hf.node_attributes)[0];
  hf.node_attributes[firstKey].calc = 'constructor.constructor("window.__pwned=4")()';
  h.languages.python.principles = (h.languages.python.principles || []).map((p) => Object.assign({}, p, {name: HOSTILE, description: HOSTILE}));
  if (h.languages.python.prompt) for (const k of Object.keys(h.languages.python.prompt)) if (typeof h.languages.python.prompt[k] === 'string') h.languages.python.prompt[k] = HOSTILE;
  h.git = {branch: HOSTILE, commit: HOSTILE, dirty_files: 1, origin: `https://x/${HOSTILE}`};
  h.command = HOSTILE;
  h.versions = {vorlix: HOSTILE, [HOSTILE]: HOSTILE};
  h.timings = [{stage: HOSTILE, ms: 5, detail: HOSTILE}];
  h.target = `/w/${HOSTILE}`;
  write('hostile.json', h);

  // A folder of files beside sub-folders, one of them two levels deep (so
  // that "/app" is a box of its own files one step below the top folders).
  const nested = clone(real);
  const nf = nested.languages.python.graphs.files;
  nf.nodes = ['app/main.py', 'app/x/a.py', 'app/x/b.py', 'app/x/deep/e.py', 'app/y/c.py', 'app/y/f.py', 'app/z/d.py', 'app/z/g.py', 'app/z/h.py', 'app/z/i.py', 'lib/util.py']
    .map((p) => fileNode(`{target}/${p}`));
  nf.edges = [{source: '{target}/app/main.py', target: '{target}/app/x/a.py', kind: 'uses'}, {source: '{target}/app/y/c.py', target: '{target}/lib/util.py', kind: 'uses'}];
  nf.cycles = [];
  write('nested.json', nested);

  // Three crates in two top folders, one folder holding two of them.
  const crates = clone(real);
  const cf = crates.languages.python.graphs.files;
  cf.ui.grouping = {key: 'crate'};
  cf.node_attributes.crate = {value_type: 'str', label: 'Crate'};
  cf.nodes = [['crates/core/src/a.py', 'core'], ['crates/core/src/m/b.py', 'core'], ['crates/util/src/c.py', 'util'], ['tools/cli/src/d.py', 'cli']]
    .map(([p, crate]) => fileNode(`{target}/${p}`, {crate}));
  cf.edges = [{source: '{target}/tools/cli/src/d.py', target: '{target}/crates/core/src/a.py', kind: 'uses'}];
  cf.cycles = [];
  write('crates.json', crates);

  return {
    nested: page('nested.html', [path.join(dir, 'nested.json')]),
    crates: page('crates.html', [path.join(dir, 'crates.json')]),
    single: page('single.html', [path.join(dir, 'real.json')]),
    two: page('two.html', [path.join(dir, 'two.json')]),
    diff: page('diff.html', [path.join(dir, 'real.json'), '--baseline', path.join(dir, 'base.json')]),
    big: page('big.html', [path.join(dir, 'big.json')]),
    hostile: page('hostile.html', [path.join(dir, 'hostile.json'), '--baseline', path.join(dir, 'hostile.json')]),
    dir,
  };
}

// Headless Chromium on a fresh profile (`prefix` names it), with recorders
// of console errors, dialogs and requests beyond the page (`local` tells the
// page's own URLs). `options` add to the browser context's options; `init`
// runs on the context before the page is taken.
async function openBrowser(prefix, {options, init, local} = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  const ctx = await playwright.chromium.launchPersistentContext(profile, Object.assign({
    executablePath: CHROMIUM, headless: true, viewport: {width: 1280, height: 800},
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
  }, options));
  if (init) await init(ctx);
  const page = ctx.pages()[0] || await ctx.newPage();
  const isLocal = local || ((url) => url.startsWith('file://') || url.startsWith('data:'));
  const problems = [], dialogs = [], requests = [];
  page.on('console', (m) => { if (m.type() === 'error' || m.type() === 'warning') problems.push(`${m.type()}: ${m.text()}`); });
  page.on('pageerror', (e) => problems.push(`pageerror: ${e.message}`));
  page.on('dialog', (d) => { dialogs.push(d.message()); d.dismiss().catch(() => {}); });
  page.on('request', (r) => { if (!isLocal(r.url())) requests.push(r.url()); });
  const mapReady = () => page.waitForFunction(() => {
    const v = document.querySelector('main > section.view.active');
    const l = v && v.querySelector('.loading-indicator');
    return v && v._rendered && l && !l.classList.contains('on');
  }, null, {timeout: 60000});
  const open = async (file, query) => {
    await page.goto('file://' + file + (query || ''));
    await mapReady();
  };
  const closeBrowser = async () => {
    await ctx.close();
    fs.rmSync(profile, {recursive: true, force: true});
  };
  return {ctx, page, problems, dialogs, requests, mapReady, open, closeBrowser};
}

// Writes the fixture pages and launches the browser; `close` ends both.
async function launch(t) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vorlix-viewer-'));
  fs.mkdirSync(SHOTS, {recursive: true});
  const pages = makeFixtures(dir);
  const b = await openBrowser('vorlix-profile-');
  const {page, problems, requests} = b;
  const shot = (name) => page.screenshot({path: path.join(SHOTS, name + '.png')});
  const clean = () => {
    assert.deepStrictEqual(problems, [], 'console errors');
    assert.deepStrictEqual(requests, [], 'requests beyond the page');
  };
  const close = async () => {
    await b.closeBrowser();
    if (process.env.VORLIX_KEEP_PAGES) t.diagnostic(`pages kept in ${dir}`);
    else fs.rmSync(dir, {recursive: true, force: true});
  };
  return Object.assign(b, {dir, pages, shot, clean, close});
}

module.exports = {BIN, FIXTURES, SHOTS, HOSTILE, skip, vorlix, clone, realSnapshot, makeFixtures, openBrowser, launch, until, settledViewBox, recordChanges};
