// Page size and load-to-first-map time of a report page for a 5,000-file
// snapshot, in headless Chromium, and the time to open its node table and
// its summary (the click's handler and the layout it forces). Run by hand from the repository root:
//   node bench/viewer/page_bench.js [path/to/vorlix]
// (needs scripts/setup --test for Chromium and playwright-core).
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {execFileSync} = require('node:child_process');

const root = path.join(__dirname, '..', '..');
const bin = process.argv[2] || path.join(root, 'build', 'cli', 'vorlix');
const {chromium} = require(path.join(root, 'tests', 'tools', 'node_modules', 'playwright-core'));
const FILES = 5000, RUNS = 3;

(async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vorlix-page-bench-'));
  const run = (args) => execFileSync(bin, args, {cwd: dir, stdio: ['ignore', 'pipe', 'pipe']});
  run(['report', path.join(root, 'tests', 'pipeline', 'fixtures', 'flat'), '--output.json.path', path.join(dir, 'real.json')]);
  const snap = JSON.parse(fs.readFileSync(path.join(dir, 'real.json'), 'utf8'));
  const g = snap.languages.python.graphs.files;
  const kind = g.nodes.find((n) => !n.external).kind;
  g.nodes = [];
  g.edges = [];
  g.cycles = [];
  for (let i = 0; i < FILES; i++) {
    const id = `{target}/pkg${Math.floor(i / 500)}/mod${Math.floor(i / 50) % 10}/f${i}.py`;
    g.nodes.push({id, kind, name: `f${i}.py`, sloc: 10 + (i % 300), hk: i % 2000, fan_in: 2, fan_out: 2});
  }
  g.nodes.sort((a, b) => (a.id < b.id ? -1 : 1));
  for (let i = 0; i < FILES; i++) {
    for (const j of [(i * 7 + 1) % FILES, (i * 13 + 5) % FILES]) {
      if (j !== i) g.edges.push({source: g.nodes[i].id, target: g.nodes[j].id, kind: 'uses'});
    }
  }
  fs.writeFileSync(path.join(dir, 'big.json'), JSON.stringify(snap));
  run(['report', path.join(dir, 'big.json'), '--output.html.path', path.join(dir, 'big.html')]);
  const size = fs.statSync(path.join(dir, 'big.html')).size;

  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vorlix-page-bench-profile-'));
  const ctx = await chromium.launchPersistentContext(profile, {executablePath: '/usr/bin/chromium', headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
    viewport: {width: 1280, height: 800}});
  const page = ctx.pages()[0] || await ctx.newPage();
  const times = [], table = [], summary = [];
  const openTimed = (sel) => page.evaluate((s) => {
    const t0 = performance.now();
    document.querySelector(s).click();
    void document.body.offsetHeight;
    return performance.now() - t0;
  }, sel);
  for (let r = 0; r < RUNS; r++) {
    const t0 = Date.now();
    await page.goto('file://' + path.join(dir, 'big.html'));
    await page.waitForFunction(() => {
      const v = document.querySelector('main > section.view.active');
      return v && v._rendered && v.querySelector('.svg-frame svg g.node');
    }, null, {timeout: 120000});
    times.push(Date.now() - t0);
    table.push(Math.round(await openTimed('.view.active .node-table-panel .nt-title')));
    if (await page.evaluate(() => document.querySelector('.view.active .node-table-panel .nt-count').textContent) !== String(FILES)) throw new Error('the table lists another number of rows');
    summary.push(Math.round(await openTimed('#stats-btn')));
  }
  await ctx.close();
  fs.rmSync(profile, {recursive: true, force: true});
  fs.rmSync(dir, {recursive: true, force: true});
  const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  console.log(`files=${FILES} page_bytes=${size} load_to_first_map_ms=${times.join(',')} median_ms=${median(times)}`);
  console.log(`open_node_table_ms=${table.join(',')} median_ms=${median(table)} open_summary_ms=${summary.join(',')} median_ms=${median(summary)}`);
})();
