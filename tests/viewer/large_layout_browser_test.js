// Large groups confirmed past the size guard are laid out in bounded time:
// Python trees of 601 files importing each other in a ring (every file also
// imports the package, so each edge to it spans the ring) and of 522 files
// importing one, written by `vorlix report` and drawn in headless Chromium.
// The layout times are reported, not asserted; the harness waits for the
// drawing far longer than a bounded layout takes.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {skip, vorlix, openBrowser} = require('./harness.js');

const DRAW_TIMEOUT = 300000;

// A package of `n` modules, module i importing `imports(i)` (a module
// number, or null), beside one module at the top; its report page.
function packagePage(dir, name, n, imports) {
  const root = path.join(dir, name);
  fs.mkdirSync(path.join(root, name), {recursive: true});
  fs.writeFileSync(path.join(root, 'setup.cfg'), `[metadata]\nname = ${name}\n`);
  fs.writeFileSync(path.join(root, 'top.py'), `import ${name}.f000\n`);
  fs.writeFileSync(path.join(root, name, '__init__.py'), '');
  const mod = (i) => `f${String(i).padStart(3, '0')}`;
  for (let i = 0; i < n; i++) {
    const j = imports(i);
    fs.writeFileSync(path.join(root, name, `${mod(i)}.py`), j === null ? 'X = 1\n' : `from ${name} import ${mod(j)}\n`);
  }
  const page = path.join(dir, `${name}.html`);
  vorlix(root, ['report', '.', '--output.html.path', page, '--output.json.path', path.join(dir, `${name}.json`)]);
  return page;
}

test('a large confirmed group is laid out in bounded time', {skip}, async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vorlix-large-'));
  const cases = [
    {name: 'ring', title: 'a ring of 601 modules', page: packagePage(dir, 'ring', 601, (i) => (i + 1) % 601), nodes: 602, edges: 1202},
    {name: 'star', title: 'a star of 522 modules', page: packagePage(dir, 'star', 522, (i) => (i ? 0 : null)), nodes: 523, edges: 1042},
  ];
  const b = await openBrowser('vorlix-large-profile-');
  const {page, problems, requests} = b;
  try {
    for (const c of cases) {
      await t.test(`${c.title} and their package`, async () => {
        await b.open(c.page, `?level=files&tier=file&group=${c.name}`);
        const panel = await page.evaluate(() => document.querySelector('.view.active .big-graph').innerText);
        assert.match(panel, new RegExp(`too many nodes: ${c.nodes}`));
        const t0 = Date.now();
        // The layout holds the page's thread: the click returns at once.
        await page.click('.view.active .big-graph-btn', {noWaitAfter: true});
        await page.waitForSelector('.view.active .svg-frame svg', {timeout: DRAW_TIMEOUT});
        t.diagnostic(`${c.title} and their package drawn ${Date.now() - t0} ms after confirming`);
        await b.mapReady();
        const drawn = await page.evaluate(() => ({
          nodes: document.querySelectorAll('.view.active .svg-frame g.node').length,
          edges: document.querySelectorAll('.view.active .svg-frame g.edge').length,
        }));
        assert.deepStrictEqual(drawn, {nodes: c.nodes, edges: c.edges});
        assert.deepStrictEqual(problems, [], 'console errors');
        assert.deepStrictEqual(requests, [], 'requests beyond the page');
      });
    }
  } finally {
    await b.closeBrowser();
    fs.rmSync(dir, {recursive: true, force: true});
  }
});
