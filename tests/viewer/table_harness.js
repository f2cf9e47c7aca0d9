// Launch and page helpers for the browser tests of the node table, the
// summary and the prompt generator: Chromium through playwright-core, pages
// written by the real `vorlix report`, and recorders of what a page did.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const {skip, vorlix, clone, realSnapshot, openBrowser, until, recordChanges} = require('./harness.js');

// The JSON snapshot of the flat fixture, and a writer of pages from
// snapshots derived from it ("-diff" pages when a baseline is given).
function fixtureWriter(dir) {
  const real = realSnapshot(dir);
  return {
    real: () => clone(real),
    page(name, snap, baseline) {
      const json = path.join(dir, name.replace(/\.html$/, '.json'));
      fs.writeFileSync(json, JSON.stringify(snap));
      const args = ['report', json, '--output.html.path', path.join(dir, name)];
      if (baseline) {
        const bj = path.join(dir, name.replace(/\.html$/, '-base.json'));
        fs.writeFileSync(bj, JSON.stringify(baseline));
        args.push('--baseline', bj);
      }
      vorlix(dir, args);
      return path.join(dir, baseline ? name.replace(/\.html$/, '-diff.html') : name);
    },
  };
}

// One Chromium for the file; the clipboard is a recorder installed before
// every load (headless clipboard reads are unreliable on file://).
async function launch() {
  const b = await openBrowser('vorlix-table-profile-', {
    options: {acceptDownloads: true},
    init: (ctx) => ctx.addInitScript(() => {
      window.__copied = [];
      Object.defineProperty(navigator, 'clipboard', {configurable: true, value: {writeText: (t) => { window.__copied.push(String(t)); return Promise.resolve(); }}});
    }),
    local: (url) => url.startsWith('file://') || url.startsWith('data:') || url.startsWith('blob:'),
  });
  return {
    page: b.page, seen: {problems: b.problems, dialogs: b.dialogs, requests: b.requests}, mapReady: b.mapReady,
    open: b.open, close: b.closeBrowser,
  };
}

// The text of a download the page produced when `action` ran.
async function download(page, action) {
  const [d] = await Promise.all([page.waitForEvent('download', {timeout: 30000}), action()]);
  return {name: d.suggestedFilename(), text: fs.readFileSync(await d.path(), 'utf8')};
}

module.exports = {skip, clone, fixtureWriter, launch, download, until, recordChanges};
