// The fan arrows of a drilled folder in headless Chromium: a Python tree
// whose `client/_transports` folder is called from its own package and from
// an app outside it and uses a vendored package, written by the real
// `vorlix report`. Each arrow must
// start on its chip (or pill) and end on the outline of its file, whatever
// the zoom, the pan, the size mode and the side shown; the node modal's
// diagram arrows likewise touch their blocks.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {skip, vorlix, openBrowser, until, settledViewBox} = require('./harness.js');

const FOCUS = 'client/_transports';
const HTTP = '{target}/client/_transports/http.py';

// The tree, with `http.py` grown by `extra` lines.
function writeTree(root, extra) {
  const files = {
    'setup.cfg': '[metadata]\nname = client\n',
    'client/__init__.py': '',
    'client/api.py': 'from client._transports import http\nfrom client._transports import ws\n\n\ndef get(url):\n    return http.send(url)\n',
    'client/_transports/__init__.py': '',
    'client/_transports/base.py': 'def go(url):\n    return url\n',
    'client/_transports/http.py': 'from client._transports import base\n\n\ndef send(url):\n    return base.go(url)\n'
      + Array.from({length: extra}, (_, i) => `\n\ndef f${i}(x):\n    return x + ${i}\n`).join(''),
    'client/_transports/ws.py': 'from client._transports import base\nfrom vendor import wire\n\n\ndef open_ws(url):\n    return wire.frame(base.go(url))\n',
    'vendor/__init__.py': '',
    'vendor/wire.py': 'def frame(x):\n    return x\n',
    'app/main.py': 'from client._transports import http\nimport client.api\n\n\ndef main():\n    return http.send("x")\n',
  };
  for (const [rel, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(root, rel)), {recursive: true});
    fs.writeFileSync(path.join(root, rel), text);
  }
}

// One page of the tree, and a diff page against the tree before `http.py` grew.
function writePages(dir) {
  const tree = path.join(dir, 'tree');
  writeTree(tree, 0);
  vorlix(dir, ['report', tree, '--output.json.path', path.join(dir, 'before.json')]);
  writeTree(tree, 12);
  vorlix(dir, ['report', tree, '--output.html.path', path.join(dir, 'fans.html')]);
  vorlix(dir, ['report', tree, '--baseline', path.join(dir, 'before.json'), '--output.html.path', path.join(dir, 'grown.html')]);
  return {single: path.join(dir, 'fans.html'), diff: path.join(dir, 'grown-diff.html')};
}

// Every fan arrow of the map, measured on the screen: how far its chip end
// lies from its chip's box and its file end from the file's outline (its
// ellipse, or its box), and whether it is lit.
function measureArrows() {
  const frame = document.querySelector('.view.active .svg-frame');
  const onScreen = (el, x, y) => new DOMPoint(x, y).matrixTransform(el.getScreenCTM());
  const boxGap = (r, p) => {
    if (p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom) return Math.min(p.x - r.left, r.right - p.x, p.y - r.top, r.bottom - p.y);
    return Math.hypot(Math.max(r.left - p.x, 0, p.x - r.right), Math.max(r.top - p.y, 0, p.y - r.bottom));
  };
  const ellipseGap = (r, p) => {
    const cx = r.left + r.width / 2, cy = r.top + r.height / 2;
    const k = Math.hypot((p.x - cx) / (r.width / 2), (p.y - cy) / (r.height / 2));
    return Math.hypot(p.x - cx, p.y - cy) * Math.abs(1 - 1 / k);
  };
  return [...frame.querySelectorAll('.fan-arrow')].map((a) => {
    const into = a.closest('.fan-section').classList.contains('fan-in');
    const [x1, y1, x2, y2] = ['x1', 'y1', 'x2', 'y2'].map((k) => Number(a.getAttribute(k)));
    const from = onScreen(a, x1, y1), to = onScreen(a, x2, y2);
    const shape = frame.querySelector(`g.node[data-drawn="${a.dataset.fid}"]`).querySelector('ellipse, polygon');
    const chip = a.closest('.fan-chip').querySelector('rect').getBoundingClientRect();
    const outline = shape.getBoundingClientRect();
    return {fid: a.dataset.fid, shape: shape.tagName, lit: a.classList.contains('fan-arrow-on'),
      chip: boxGap(chip, into ? from : to), file: (shape.tagName === 'ellipse' ? ellipseGap : boxGap)(outline, into ? to : from)};
  });
}

test('fan arrows touch their chips and files', {skip}, async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vorlix-fans-'));
  const pages = writePages(dir);
  const b = await openBrowser('vorlix-fans-profile-');
  const {page, problems, open} = b;
  const arrows = () => page.evaluate(measureArrows);
  // Every arrow starts on its chip and ends on its file, within a pixel.
  const assertTouching = async (what, shape) => {
    const all = await arrows();
    assert.ok(all.length > 0, `${what}: no fan arrow`);
    for (const a of all) {
      assert.strictEqual(a.shape, shape, `${what}: ${JSON.stringify(a)}`);
      assert.ok(a.chip <= 1 && a.file <= 1, `${what}: ${JSON.stringify(a)}`);
    }
  };
  const drawnOf = (id) => page.evaluate((id) => {
    const g = [...document.querySelectorAll('.view.active .svg-frame g.node')].find((n) => dotEntry(n.dataset.drawn).key === id);
    return g.dataset.drawn;
  }, id);
  const centreOf = (sel) => page.evaluate((sel) => {
    const r = document.querySelector(sel).getBoundingClientRect();
    return [r.x + r.width / 2, r.y + r.height / 2];
  }, sel);
  const click = (sel) => page.evaluate((sel) => document.querySelector(sel).click(), sel);

  try {
    await t.test('collapsed and expanded callers, at zoom 1, zoomed and panned', async () => {
      await open(pages.single, `?group=${encodeURIComponent(FOCUS)}`);
      assert.strictEqual(await page.evaluate(() => drillGroup), FOCUS);
      // Two calling folders: one pill, whose arrows reach every file they call.
      assert.strictEqual(await page.evaluate(() => document.querySelectorAll('.view.active .fan-in .fan-pill').length), 1);
      assert.deepStrictEqual(await page.evaluate(() => [...document.querySelectorAll('.view.active .fan-out .fan-chip text')].map((x) => x.textContent)), ['vendor (2)']);
      await assertTouching('pill', 'polygon');
      // Hovering a file lights its own arrows only.
      const http = await drawnOf(HTTP);
      const [hx, hy] = await centreOf(`.view.active g.node[data-drawn="${http}"]`);
      await page.mouse.move(hx, hy);
      const lit = await until(async () => (await arrows()).filter((a) => a.lit), 'the arrows of http.py to light', {ok: (v) => v.length > 0});
      assert.ok(lit.every((a) => a.fid === http), JSON.stringify(lit));
      await page.mouse.move(5, 5);
      // Expanded: one chip per calling folder.
      await page.evaluate(() => toggleFanSection('in'));
      assert.deepStrictEqual(await page.evaluate(() => [...document.querySelectorAll('.view.active .fan-in .fan-chip text')].map((x) => x.textContent)), ['app (1)', 'client (1)']);
      await assertTouching('chips', 'polygon');
      const fit = await settledViewBox(page);
      await click('.view.active .zoom-btn[data-zoom="in"]');
      await click('.view.active .zoom-btn[data-zoom="in"]');
      assert.notStrictEqual(await settledViewBox(page), fit);
      await assertTouching('zoomed in', 'polygon');
      // A drag across the background pans the drawing.
      const before = await settledViewBox(page);
      const box = await page.evaluate(() => { const r = document.querySelector('.view.active .svg-frame').getBoundingClientRect(); return [r.x + 30, r.bottom - 30]; });
      await page.mouse.move(box[0], box[1]);
      await page.mouse.down();
      await page.mouse.move(box[0] + 60, box[1] - 40, {steps: 6});
      await page.mouse.up();
      assert.notStrictEqual(await settledViewBox(page), before);
      await assertTouching('panned', 'polygon');
      await click('.view.active .zoom-btn[data-zoom="out"]');
      await click('.view.active .zoom-btn[data-zoom="out"]');
      await click('.view.active .zoom-btn[data-zoom="out"]');
      await settledViewBox(page);
      await assertTouching('zoomed out', 'polygon');
      await page.evaluate(() => toggleFanSection('in'));
      assert.deepStrictEqual(problems, []);
    });

    await t.test('circles of a size mode, on either side of a diff', async () => {
      await open(pages.diff, `?group=${encodeURIComponent(FOCUS)}&mode=sloc&side=current`);
      await assertTouching('current side', 'ellipse');
      const http = await drawnOf(HTTP);
      const radius = () => page.evaluate((d) => Number(document.querySelector(`.view.active g.node[data-drawn="${d}"] ellipse`).getAttribute('rx')), http);
      const grown = await radius();
      // The baseline side shows http.py smaller, in place: the arrows follow.
      await page.keyboard.press('t');
      await until(radius, 'http.py to shrink on the baseline side', {ok: (r) => r < grown - 1});
      await assertTouching('baseline side', 'ellipse');
      await page.evaluate(() => toggleFanSection('in'));
      await assertTouching('baseline side, expanded', 'ellipse');
      await page.evaluate(() => toggleFanSection('in'));
      assert.deepStrictEqual(problems, []);
    });

    await t.test('the modal diagram arrows touch their blocks', async () => {
      await open(pages.single, `?group=${encodeURIComponent(FOCUS)}&node=${encodeURIComponent(HTTP)}`);
      await page.waitForSelector('#node-modal-diagram svg');
      const gaps = await page.evaluate(() => {
        const svg = document.querySelector('#node-modal-diagram svg');
        const central = svg.querySelector('.diag-central > rect').getBoundingClientRect();
        const blocks = [...svg.querySelectorAll('.diag-block > rect')].map((r) => r.getBoundingClientRect());
        const nearest = (y, edge) => Math.min(...blocks.map((r) => Math.abs(y - r[edge])));
        // Fan-in runs from the bottom of a block above down to the card's
        // top; fan-out from the card's bottom down to the top of a block.
        return [...svg.querySelectorAll('line[marker-end]')].map((l) => {
          const m = l.getScreenCTM();
          const a = new DOMPoint(Number(l.getAttribute('x1')), Number(l.getAttribute('y1'))).matrixTransform(m);
          const z = new DOMPoint(Number(l.getAttribute('x2')), Number(l.getAttribute('y2'))).matrixTransform(m);
          return a.y < central.top ? {dir: 'in', block: nearest(a.y, 'bottom'), card: Math.abs(z.y - central.top)}
            : {dir: 'out', block: nearest(z.y, 'top'), card: Math.abs(a.y - central.bottom)};
        });
      });
      assert.deepStrictEqual(gaps.map((g) => g.dir), ['in', 'out'], JSON.stringify(gaps));
      for (const g of gaps) assert.ok(g.block <= 2 && g.card <= 2, JSON.stringify(gaps));
      assert.deepStrictEqual(problems, []);
    });
  } finally {
    await b.closeBrowser();
    fs.rmSync(dir, {recursive: true, force: true});
  }
});
