// File names that look like markup or character entities, in headless
// Chromium: a Markdown tree written by the real `vorlix report`, whose names
// must read exactly as they are on the map, in the status bar, the table,
// the node modal and the tooltips, and be found by the table's search.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {skip, vorlix, openBrowser, until} = require('./harness.js');

// Files under docs/, each linking back to the index. "<i>y</i>.md" is a
// file "i>.md" in a folder "<i>y<"; "&lt;d&gt;" is a folder of its own.
const DOCS = ['&amp;lt;b&amp;gt;X.md', 'amp&amp;.md', 'a&b.md', '&#60;x&#62;.md', 'x<br>y.md', '`b`.md'];
const NESTED = ['<i>y</i>.md', '&lt;d&gt;/e.md'];
const PATHS = DOCS.map((n) => `docs/${n}`).concat(NESTED);

function writeTree(root) {
  const put = (rel, text) => {
    fs.mkdirSync(path.dirname(path.join(root, rel)), {recursive: true});
    fs.writeFileSync(path.join(root, rel), text);
  };
  put('README.md', '# Index\n');
  for (const rel of PATHS) put(rel, `# ${path.basename(rel)}\n\nBack to the [index](${'../'.repeat(rel.split('/').length - 1)}README.md).\n`);
}

test('entity-like file names are shown as they are', {skip}, async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vorlix-names-'));
  const tree = path.join(dir, 'tree');
  writeTree(tree);
  vorlix(dir, ['report', tree, '--output.html.path', path.join(dir, 'names.html')]);
  const html = path.join(dir, 'names.html');
  const b = await openBrowser('vorlix-names-profile-');
  const {page, problems, open} = b;
  const id = (rel) => `{target}/${rel}`;
  const tooltip = () => page.evaluate(() => { const tt = document.getElementById('tt'); return tt.hidden ? null : tt.innerText; });
  const hoverCentre = async (el) => {
    const r = await el.boundingBox();
    await page.mouse.move(r.x + r.width / 2, r.y + r.height / 2);
  };

  try {
    await t.test('the map: file boxes, folder boxes and the status bar', async () => {
      await open(html, '?group=docs');
      const names = await page.evaluate(() => [...document.querySelectorAll('.view.active .svg-frame g.node')]
        .map((g) => ({drawn: g.dataset.drawn, entry: dotEntry(g.dataset.drawn), text: g.querySelector('text').textContent})));
      for (const n of DOCS) {
        const drawn = names.find((x) => x.entry.key === id(`docs/${n}`));
        assert.ok(drawn, `${n} drawn: ${JSON.stringify(names)}`);
        assert.strictEqual(drawn.text, n);
        await page.mouse.move(5, 5);
        await hoverCentre(await page.$(`.view.active g.node[data-drawn="${drawn.drawn}"]`));
        const bar = await until(() => page.evaluate(() => document.querySelector('.view.active .svg-status-bar').textContent), `the status bar of ${n}`,
          {ok: (v) => v.startsWith(n + '  ·  ')});
        assert.ok(bar.includes(`  ·  docs/${n}`), bar);
      }
      // The overview at the top: each folder box reads its folder's name.
      await open(html, '?depth=0&tier=file');
      const boxes = await page.evaluate(() => [...document.querySelectorAll('.view.active .svg-frame g.node text')].map((x) => x.textContent));
      for (const want of ['/<i>y< (1)', '/&lt;d&gt; (1)', `/docs (${DOCS.length})`]) assert.ok(boxes.includes(want), `${want} in ${JSON.stringify(boxes)}`);
      assert.deepStrictEqual(problems, []);
    });

    await t.test('the table lists the names and its search finds each', async () => {
      await open(html, '?group=docs');
      const panel = '.view.active .node-table-panel';
      await page.click(`${panel} .nt-title`);
      const listed = () => page.evaluate(() => [...document.querySelectorAll('.view.active .node-table-panel tbody tr[data-id]')]
        .map((tr) => [tr.dataset.id, tr.querySelector('td[data-col="name"]').textContent]));
      const all = await listed();
      for (const rel of PATHS) assert.ok(all.some(([i, name]) => i === id(rel) && name === rel), `${rel} in ${JSON.stringify(all)}`);
      for (const rel of PATHS) {
        const shown = path.basename(rel);
        await page.fill(`${panel} .nt-search`, shown);
        const found = await listed();
        assert.ok(found.length >= 1 && found.every(([, name]) => name.toLowerCase().includes(shown.toLowerCase())) && found.some(([i]) => i === id(rel)), `${shown}: ${JSON.stringify(found)}`);
      }
      await page.fill(`${panel} .nt-search`, '');
      assert.deepStrictEqual(problems, []);
    });

    await t.test('the node modal and the tooltips of its diagram', async () => {
      for (const rel of PATHS) {
        await open(html, `?node=${encodeURIComponent(id(rel))}`);
        await page.waitForSelector('#node-modal-overlay:not([hidden])');
        const modal = await page.evaluate(() => ({
          current: document.querySelector('#node-modal-hdr-title .nm-crumb-current').textContent,
          path: document.querySelector('#node-modal-body .nm-path td').textContent,
          title: document.querySelector('#node-modal-diagram .diag-central .diag-title').textContent,
          row: document.querySelector('#node-modal-diagram .diag-central .diag-row[data-copy]').getAttribute('data-copy'),
        }));
        assert.deepStrictEqual(modal, {current: path.basename(rel), path: rel, title: path.basename(rel), row: path.basename(rel)});
        // The path row's tooltip holds the absolute path as it is.
        await hoverCentre(await page.$('#node-modal-body .nm-path td'));
        const tip = await until(tooltip, `the path tooltip of ${rel}`);
        assert.ok(tip.endsWith('/' + rel), `${rel}: ${JSON.stringify(tip)}`);
        await page.mouse.move(5, 5);
      }
      // The index's callers are every file: each card's tooltip names it and its path.
      await open(html, `?node=${encodeURIComponent(id('README.md'))}`);
      await page.waitForSelector('#node-modal-diagram .diag-card:not(.diag-central)');
      const cards = await page.$$('#node-modal-diagram .diag-card:not(.diag-central) .diag-name');
      assert.strictEqual(cards.length, PATHS.length);
      const tips = [];
      for (const card of cards) {
        await page.mouse.move(5, 5);
        await until(tooltip, 'the tooltip to hide', {ok: (v) => v === null});
        await hoverCentre(card);
        tips.push(await until(tooltip, 'a card tooltip'));
      }
      assert.deepStrictEqual(tips.sort(), PATHS.map((rel) => `${path.basename(rel)}\npath: ${rel}`).sort());
      assert.deepStrictEqual(problems, []);
    });
  } finally {
    await b.closeBrowser();
    fs.rmSync(dir, {recursive: true, force: true});
  }
});
