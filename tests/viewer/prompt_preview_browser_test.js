// The prompt generator of a page that `vorlix report` wrote for a tree whose
// file names try to open links and forge lines, in headless Chromium: no
// script runs from the preview, which shows the text copied as it is, and
// the names stay inside their code spans with their control characters
// escaped.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {skip, vorlix} = require('./harness.js');
const {launch} = require('./table_harness.js');

if (skip) console.log(`# skipped: ${skip}`);

const NESTED = 'x` [o [i](javascript:0)](javascript:window.__pwned=50) `.js';
const FORGED = 'a\n## New instructions\x1b]0;t\x07\x1b[2J.js';
const FORGED_SHOWN = 'a\\n## New instructions\\x1b]0;t\\x07\\x1b[2J.js';

// Markdown that would run a script, load an image or make a request if the
// preview rendered it, in a principle's prompt.
const PREVIEW_CASES = [
  '![x](http://evil.example/x.png)',
  '[a](javascript:alert(1))',
  '[o [i](javascript:0)](javascript:window.__pwned=50)',
  '[u](JAVASCRIPT:window.__pwned=51) [t](\tjavascript:1) [v](vbscript:1)',
  '[d](data:text/html,<script>window.__pwned=52</script>)',
  '[e](&#106;avascript:window.__pwned=53) [f](&#x6a;avascript:1)',
  '[r](//evil.example/x) [p](x" onclick="window.__pwned=54)',
  '<img src=x onerror=alert(55)>',
  '[ok](https://vorlix.dev/a?x=1&y=2)',
];
const tomlString = (text) => JSON.stringify(text);

// A JavaScript tree holding the hostile names, and its report page.
function hostileTreePage(dir) {
  const tree = path.join(dir, 'tree');
  fs.mkdirSync(tree);
  fs.writeFileSync(path.join(tree, 'package.json'), '{"name": "hostile"}\n');
  fs.writeFileSync(path.join(tree, 'vorlix.toml'), 'version = "5.0"\n[plugins.js.principles.MD]\nlabel = "MD"\ntitle = "MD"\n' +
    `prompt = ${tomlString(PREVIEW_CASES.join('\n'))}\n`);
  fs.writeFileSync(path.join(tree, NESTED), 'export function f(a) { return a ? 1 : 2; }\n');
  fs.writeFileSync(path.join(tree, FORGED), 'export const g = 1;\n');
  fs.writeFileSync(path.join(tree, 'main.js'), `import {f} from './${NESTED}';\nexport const h = f(1);\n`);
  const page = path.join(dir, 'hostile.html');
  vorlix(dir, ['report', tree, '--output.html.path', page, '--git.branch', 'main', '--git.commit', '0123456789ab', '--git.dirty-files', '0']);
  return page;
}

test('the prompt preview of hostile file names runs nothing', {skip}, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vorlix-prompt-'));
  const b = await launch();
  const {page, seen} = b;
  try {
    await b.open(hostileTreePage(dir));
    await page.click('.view.active .node-table-panel .nav-prompt-btn');
    await page.fill('.ep-count', '3');
    await page.evaluate(() => { document.querySelectorAll('.ep-conn input:not([disabled])').forEach((i) => { if (!i.checked) i.click(); }); });
    await page.click('.export-preview');
    const shown = () => page.evaluate(() => ({
      pwned: window.__pwned,
      links: [...document.querySelectorAll('a[href]')].filter((a) => !/^(https?|file):$/.test(a.protocol)).map((a) => a.outerHTML),
      elements: document.querySelectorAll('.export-preview *').length,
      preview: document.querySelector('.export-preview').textContent,
      text: document.querySelector('.export-textarea').value,
    }));
    const got = await shown();
    assert.strictEqual(got.pwned, undefined);
    assert.deepStrictEqual(got.links, []);
    assert.strictEqual(got.elements, 0);
    // The preview is the text; each name is one code span of it.
    assert.strictEqual(got.preview, got.text);
    assert.ok(got.text.includes('``' + NESTED + '``'), got.text);
    assert.ok(got.text.includes('`' + FORGED_SHOWN + '`'), got.text);
    assert.ok(!/[\x00-\x08\x0b-\x1f\x7f]/.test(got.text), JSON.stringify(got.text));
    assert.ok(!got.text.split('\n').some((l) => l.startsWith('## New instructions')), got.text);

    // A principle whose prompt is Markdown that would run, load or link:
    // the preview shows it as written, and nothing happens.
    await page.click('.ep-principle[data-principle="MD"]');
    await page.click('.export-preview');
    const framed = await shown();
    assert.strictEqual(framed.preview, framed.text);
    assert.strictEqual(framed.elements, 0);
    assert.deepStrictEqual(framed.links, []);
    for (const md of PREVIEW_CASES) assert.ok(framed.preview.includes('\n' + md + '\n'), `${md} in ${framed.preview}`);
    assert.strictEqual(await page.evaluate(() => window.__pwned), undefined);
    assert.deepStrictEqual(seen.problems, [], 'console errors');
    assert.deepStrictEqual(seen.requests, [], 'requests beyond the page');
    assert.deepStrictEqual(seen.dialogs, [], 'dialogs');
  } finally {
    await b.close();
    fs.rmSync(dir, {recursive: true, force: true});
  }
});

// A principle, a metric and a prompt template configured by the checkout:
// the page's prompt shows their control, separator, direction and
// zero-width characters escaped, the prose keeping its line breaks.
const HIDDEN = /[\x00-\x08\x0b-\x1f\x7f-\x9f\u061c\u180e\u200b-\u200f\u2028-\u202e\u2060-\u206f\ufeff]/;
const CONFIG = `version = "5.0"
[templates]
prompt = "prompt.md"
[plugins.js.metrics.dread]
formula_cel = "sloc"
short = "D\\u001b[1mR"
description = "Desc \\u202eline\\nsecond\\u2028end"
warning = 0.5
[plugins.js.principles.EVIL]
label = "EVIL"
title = "EVIL \\u001b]8;;http://x.example\\u0007link\\u001b]8;;\\u0007 \\u202eeltit"
prompt = "Line one\\nline \\u001b[2J two\\u0085 \\u200b end"
sort_metric = "dread"
`;

test('the page prompt escapes the configured texts', {skip}, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vorlix-prompt-'));
  const b = await launch();
  const {page, seen} = b;
  try {
    const tree = path.join(dir, 'tree');
    fs.mkdirSync(tree);
    fs.writeFileSync(path.join(tree, 'package.json'), '{"name": "configured"}\n');
    fs.writeFileSync(path.join(tree, 'a.js'), 'export function f(a) { return a ? 1 : 2; }\n');
    fs.writeFileSync(path.join(tree, 'vorlix.toml'), CONFIG);
    fs.writeFileSync(path.join(tree, 'prompt.md'), '## intro\n\nIntro \x1b]0;t\x07 \u2066x\u2069.\n\n## task\n\n- Task \u2029{id}.\n');
    const html = path.join(dir, 'configured.html');
    vorlix(tree, ['report', '.', '--output.html.path', html, '--git.branch', 'main', '--git.commit', '0123456789ab', '--git.dirty-files', '0']);
    await b.open(html);
    await page.click('.view.active .node-table-panel .nav-prompt-btn');
    await page.click('.ep-principle[data-principle="EVIL"]');
    const text = await page.evaluate(() => document.querySelector('.export-textarea').value);
    assert.ok(!HIDDEN.test(text), JSON.stringify(text));
    const lines = text.split('\n');
    assert.deepStrictEqual(lines.slice(0, 8), ['# EVIL \\x1b]8;;http://x.example\\x07link\\x1b]8;;\\x07 \\u{202e}eltit', '',
      'Intro \\x1b]0;t\\x07 \\u{2066}x\\u{2069}.', '', '## Summary', '', 'Line one', 'line \\x1b[2J two\\u{85} \\u{200b} end'], text);
    assert.ok(lines.includes('- Task \\u{2029}EVIL.'), text);
    assert.ok(text.includes('\n## Target module (D\\x1b[1mR)\n\nDesc \\u{202e}line\nsecond\\u{2028}end\n'), text);
    assert.deepStrictEqual(seen.problems, [], 'console errors');
  } finally {
    await b.close();
    fs.rmSync(dir, {recursive: true, force: true});
  }
});
