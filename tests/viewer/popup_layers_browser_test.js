// The full-page popups in headless Chromium, on a page written by the real
// `vorlix report` from a small Python tree: with the node modal and the
// summary both open, Escape closes the one drawn on top only, and the
// address, the history and a reload agree with what is shown.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {skip, vorlix, openBrowser, until} = require('./harness.js');

const NODE = '{target}/pkg/a.py';

function writeTree(root) {
  const files = {'setup.cfg': '[metadata]\nname = pkg\n', 'pkg/__init__.py': '', 'pkg/a.py': 'from pkg import b\n', 'pkg/b.py': 'X = 1\n'};
  for (const [rel, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(root, rel)), {recursive: true});
    fs.writeFileSync(path.join(root, rel), text);
  }
}

// What is shown: which popups are open, which one the centre of the window
// hits, and the address.
function shown() {
  const modal = document.getElementById('node-modal-overlay'), summary = document.getElementById('summary-overlay');
  const hit = document.elementFromPoint(innerWidth / 2, innerHeight / 2);
  const p = new URLSearchParams(location.search);
  return {
    modal: !!modal && !modal.hidden, summary: summary.style.display !== 'none',
    top: modal && modal.contains(hit) ? 'modal' : summary.contains(hit) ? 'summary' : 'page',
    node: p.get('node'), panel: p.get('panel'), state: [history.state && history.state.node || null, history.state && history.state.panel || null],
  };
}

test('Escape closes the popup on top only', {skip}, async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vorlix-popups-'));
  writeTree(path.join(dir, 'tree'));
  vorlix(dir, ['report', path.join(dir, 'tree'), '--output.html.path', path.join(dir, 'popups.html')]);
  const html = path.join(dir, 'popups.html');
  const b = await openBrowser('vorlix-popups-profile-');
  const {page, problems, open, mapReady} = b;
  const state = () => page.evaluate(shown);
  // The state once `want` (a part of it) holds; fails naming what was seen.
  const becomes = (want) => until(state, JSON.stringify(want), {ok: (s) => Object.keys(want).every((k) => JSON.stringify(s[k]) === JSON.stringify(want[k]))});
  const both = {modal: true, summary: true, node: NODE, panel: 'stats', state: [NODE, 'stats']};
  const summaryOnly = {modal: false, summary: true, top: 'summary', node: null, panel: 'stats', state: [null, 'stats']};
  const modalOnly = {modal: true, summary: false, top: 'modal', node: NODE, panel: null, state: [NODE, null]};
  const none = {modal: false, summary: false, top: 'page', node: null, panel: null, state: [null, null]};

  try {
    await t.test('both restored from the address: the modal on top closes first', async () => {
      await open(html, `?node=${encodeURIComponent(NODE)}&panel=stats`);
      await becomes(Object.assign({top: 'modal'}, both));
      await page.keyboard.press('Escape');
      await becomes(summaryOnly);
      // Back and forward walk over the closing; a reload shows the same.
      await page.goBack();
      await becomes(Object.assign({top: 'modal'}, both));
      await page.goForward();
      await becomes(summaryOnly);
      await page.reload();
      await mapReady();
      await becomes(summaryOnly);
      await page.keyboard.press('Escape');
      await becomes(none);
      await page.keyboard.press('Escape');
      await becomes(none);
      assert.deepStrictEqual(problems, []);
    });

    await t.test('the summary opened over the modal is on top and closes first', async () => {
      await open(html, `?node=${encodeURIComponent(NODE)}`);
      await becomes(modalOnly);
      const checked = () => page.evaluate(() => document.getElementById('node-modal-cb').checked);
      const before = await checked();
      // The header rides in the modal; its stat button opens the summary above.
      await page.click('#node-modal-overlay #stats-btn');
      await becomes(Object.assign({top: 'summary'}, both));
      // Keys reach the popup on top only: Space leaves the modal's checkbox
      // (pressed with the focus off the stat button, which it would press).
      await page.click('#summary-title');
      await page.keyboard.press(' ');
      assert.strictEqual(await checked(), before);
      await page.keyboard.press('Escape');
      await becomes(modalOnly);
      await page.reload();
      await mapReady();
      await becomes(modalOnly);
      await page.keyboard.press('Escape');
      await becomes(none);
      // Back returns to the node, whose entry no longer names the summary.
      await page.goBack();
      await becomes(modalOnly);
      assert.deepStrictEqual(problems, []);
    });

    await t.test('the snapshot popup over the summary closes alone', async () => {
      await open(html, '?panel=stats');
      await becomes(summaryOnly);
      await page.click('.snap-group[data-snap="current"] .snap-edit');
      const snapOpen = () => page.evaluate(() => !document.getElementById('snap-popup').hidden);
      assert.strictEqual(await snapOpen(), true);
      await page.keyboard.press('Escape');
      assert.strictEqual(await snapOpen(), false);
      await becomes(summaryOnly);
      await page.keyboard.press('Escape');
      await becomes(none);
      assert.deepStrictEqual(problems, []);
    });

    // The prompt generator takes the keys while it is open: the summary
    // restored with it stays open after the Escape that closes it.
    await t.test('the prompt generator closes alone over the summary', async () => {
      await open(html, '?panel=stats&ep=files');
      const prompt = () => page.evaluate(() => ({open: isPromptPopupOpen(), ep: new URLSearchParams(location.search).has('ep')}));
      await until(prompt, 'the prompt generator', {ok: (v) => v.open && v.ep});
      await becomes({summary: true, panel: 'stats'});
      await page.keyboard.press('Escape');
      assert.deepStrictEqual(await prompt(), {open: false, ep: false});
      await becomes(summaryOnly);
      await page.keyboard.press('Escape');
      await becomes(none);
      assert.deepStrictEqual(problems, []);
    });
  } finally {
    await b.closeBrowser();
    fs.rmSync(dir, {recursive: true, force: true});
  }
});
