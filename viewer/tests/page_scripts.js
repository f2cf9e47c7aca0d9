// The page's scripts loaded in their page order into one `node:vm` context
// with a bare document, for the script tests.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const ASSETS = path.join(__dirname, '..', 'assets');
const ORDER = ['schema.js', 'grouping.js', 'diff.js', 'layout.js', 'utils.js', 'tooltip.js', 'modal.js', 'panzoom.js',
  'source-links.js', 'node-popup.js', 'modal-content.js', 'map-interactions.js', 'map-render.js', 'ui.js', 'summary.js',
  'export-popup.js', 'node-table.js', 'nav.js', 'view-state.js', 'snap-controls.js', 'app.js'];

// `before` lists dependency scripts (paths) run ahead of the modules.
function load(before) {
  const ctx = {console, Map, Set, URLSearchParams,
    document: {readyState: 'loading', addEventListener() {}, querySelector() { return null; }, querySelectorAll() { return []; }},
    location: {search: '', pathname: '/p.html'}, window: {}, navigator: {platform: 'Linux'}};
  vm.createContext(ctx);
  for (const f of before || []) vm.runInContext(fs.readFileSync(f, 'utf8'), ctx, {filename: path.basename(f)});
  for (const f of ORDER) vm.runInContext(fs.readFileSync(path.join(ASSETS, f), 'utf8'), ctx, {filename: f});
  ctx.run = (code) => vm.runInContext(code, ctx);
  // Values built inside the context, as plain values of this realm.
  ctx.runj = (code) => { const v = ctx.run(code); return v === undefined ? v : JSON.parse(JSON.stringify(v)); };
  return ctx;
}

module.exports = {ASSETS, ORDER, load};
