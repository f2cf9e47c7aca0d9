// Launch and page helpers for the browser tests of the node table, the
// summary and the prompt generator: Chromium through playwright-core, pages
// written by the real `vorlix report`, and recorders of what a page did.
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {execFileSync} = require('node:child_process');
const {until, recordChanges} = require('./until.js');

const BIN = process.env.VORLIX_BINARY;
const FIXTURES = process.env.VORLIX_FIXTURES;
const TOOLS = process.env.VORLIX_TEST_TOOLS || path.join(__dirname, '..', 'tools', 'node_modules');
const CHROMIUM = process.env.VORLIX_CHROMIUM || '/usr/bin/chromium';

let playwright = null;
try { playwright = require(path.join(TOOLS, 'playwright-core')); } catch (e) { playwright = null; }
const skip = !BIN ? 'VORLIX_BINARY is not set' : !fs.existsSync(CHROMIUM) ? `no browser at ${CHROMIUM}`
  : !playwright ? `playwright-core is not installed in ${TOOLS} (run scripts/setup --test)` : false;

function vorlix(cwd, args) {
  return execFileSync(BIN, args, {cwd, stdio: ['ignore', 'pipe', 'pipe'], env: Object.assign({}, process.env, {TZ: 'UTC'})}).toString();
}

// The JSON snapshot of the flat fixture, and a writer of pages from
// snapshots derived from it ("-diff" pages when a baseline is given).
function fixtureWriter(dir) {
  vorlix(dir, ['report', path.join(FIXTURES, 'flat'), '--output.json.path', path.join(dir, 'real.json'), '--git.branch', 'main', '--git.commit', '0123456789ab', '--git.dirty-files', '0']);
  const real = JSON.parse(fs.readFileSync(path.join(dir, 'real.json'), 'utf8'));
  return {
    real: () => JSON.parse(JSON.stringify(real)),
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
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vorlix-table-profile-'));
  const ctx = await playwright.chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM, headless: true, viewport: {width: 1280, height: 800}, acceptDownloads: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
  });
  await ctx.addInitScript(() => {
    window.__copied = [];
    Object.defineProperty(navigator, 'clipboard', {configurable: true, value: {writeText: (t) => { window.__copied.push(String(t)); return Promise.resolve(); }}});
  });
  const page = ctx.pages()[0] || await ctx.newPage();
  const seen = {problems: [], dialogs: [], requests: []};
  page.on('console', (m) => { if (m.type() === 'error' || m.type() === 'warning') seen.problems.push(`${m.type()}: ${m.text()}`); });
  page.on('pageerror', (e) => seen.problems.push(`pageerror: ${e.message}`));
  page.on('dialog', (d) => { seen.dialogs.push(d.message()); d.dismiss().catch(() => {}); });
  page.on('request', (r) => { if (!r.url().startsWith('file://') && !r.url().startsWith('data:') && !r.url().startsWith('blob:')) seen.requests.push(r.url()); });
  const mapReady = () => page.waitForFunction(() => {
    const v = document.querySelector('main > section.view.active');
    const l = v && v.querySelector('.loading-indicator');
    return v && v._rendered && l && !l.classList.contains('on');
  }, null, {timeout: 60000});
  return {
    page, seen, mapReady,
    async open(file, query) { await page.goto('file://' + file + (query || '')); await mapReady(); },
    async close() { await ctx.close(); fs.rmSync(profile, {recursive: true, force: true}); },
  };
}

// The text of a download the page produced when `action` ran.
async function download(page, action) {
  const [d] = await Promise.all([page.waitForEvent('download', {timeout: 30000}), action()]);
  return {name: d.suggestedFilename(), text: fs.readFileSync(await d.path(), 'utf8')};
}

module.exports = {skip, fixtureWriter, launch, download, until, recordChanges};
