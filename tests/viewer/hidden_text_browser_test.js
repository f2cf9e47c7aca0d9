// Texts of a snapshot that hide or reorder what they say, in headless
// Chromium: a page written by the real `vorlix report` for a folder whose
// name holds a zero-width space, on a branch whose name holds a right-to-left
// override, against a baseline on a branch named with emoji. Wherever the
// page shows a text of the snapshot (the header and its tooltips, the
// snapshot popup, the map and its status bar, the table, the node window,
// the summary and its exports, the prompt generator) those characters read
// as escapes, a line feed in a name as "\n" in every view, and ordinary
// writing (emoji joined into one, a flag, Khmer words) reads as written.
// The page's escape gives the shared cases of the program's.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {skip, vorlix, openBrowser, until} = require('./harness.js');

const FOLDER = 'proj\u200Bect';
const BRANCH = 'main\u202E4pm.exe';
const FAMILY = '\u{1F468}\u200D\u{1F469}\u200D\u{1F467}';
const ENGLAND = '\u{1F3F4}\u{E0067}\u{E0062}\u{E0065}\u{E006E}\u{E0067}\u{E007F}';
const EMOJI_BRANCH = `feat/${FAMILY}-${ENGLAND}`;
const EVIL = 'evil\u202Ecod.md';
const OWN = `${FAMILY}.md`;
// Hidden messages in file names (tags behind a black flag spelling
// "ignore", a run of variation selectors, a soft hyphen, selectors carried
// by characters that draw nothing or by letters no list pairs them with,
// accents that look the same piled on one letter, an Egyptian format
// control outside a quadrat) and ordinary writing that keeps its hidden
// characters and marks (Khmer words parted by a zero-width space, a
// head-shaking face, the flag of Wales, standardized variants, Vietnamese
// with combining marks, an Egyptian quadrat, an Arabic letter in its
// initial form, an ideographic variation), each with the name the page
// shows.
const tags = (word) => [...word].map((ch) => String.fromCodePoint(0xE0000 + ch.charCodeAt(0))).join('');
const sel = (i) => String.fromCharCode(0xFE00 + i % 14);
const selShown = (i) => '\\u{fe0' + (i % 14).toString(16) + '}';
// `before`, then `n` times `carrier` with a selector, then `after`.
const carried = (before, carrier, carrierShown, n, after) => [
  before + Array.from({length: n}, (x, i) => carrier + sel(i)).join('') + after,
  before + Array.from({length: n}, (x, i) => carrierShown + selShown(i)).join('') + after];
const NAMES = [
  [`\u{1F3F4}${tags('ignore')}\u{E007F}.md`, '\u{1F3F4}\\u{e0069}\\u{e0067}\\u{e006e}\\u{e006f}\\u{e0072}\\u{e0065}\\u{e007f}.md'],
  ['A\u{E0162}\u{E015D}\uFE01\uFE02.md', 'A\\u{e0162}\\u{e015d}\\u{fe01}\\u{fe02}.md'],
  ['pa\u00ADss.md', 'pa\\u{ad}ss.md'],
  carried('invoice', '\uFFFC', '\\u{fffc}', 8, '.md'),
  carried('cafe', '\u0301', '\u0301', 4, ' menu.md'),
  ['n\uFE01o\uFE07t\uFE0De\uFE03s.md', 'n\\u{fe01}o\\u{fe07}t\\u{fe0d}e\\u{fe03}s.md'],
  ['e\u0301\u0341\u0301\u0341.md', 'e\u0301\\u{341}\\u{301}\\u{341}.md'],
  ['\u{13000}\u{13430}\uFE00\u{13001}.md', '\u{13000}\\u{13430}\\u{fe00}\u{13001}.md'],
  ['\u1790\u17D2\u1784\u17C3\u200B\u17A2\u17B6\u1791\u17B7\u178F\u17D2\u1799.md', null],
  ['\u{1F642}\u200D\u2194\uFE0F.md', null],
  ['\u{1F3F4}\u{E0067}\u{E0062}\u{E0077}\u{E006C}\u{E0073}\u{E007F}.md', null],
  ['\u2229\uFE00 \u349E\uFE00 \u1820\u180B \u1000\uFE00.md', null],
  ['Tie\u0302\u0301ng Vie\u0323\u0302t.md', null],
  ['\u{13000}\u{13430}\u{13001}.md', null],
  ['\u0628\u064E\u200D.md', null],
  ['\u845B\u{E0100}.md', null],
].map(([raw, shown]) => [raw, shown || raw]);
// A name whose line feed would start a line of its own.
const LF = 'main\nrm -rf x.md';
const LF_SHOWN = 'main\\nrm -rf x.md';
// A principle whose title hides a sentence in selectors carried by object
// replacement characters.
const [TITLE, TITLE_SHOWN] = carried('Keep modules small', '\uFFFC', '\\u{fffc}', 12, '.');
const toml = (text) => [...text].map((ch) => (ch.codePointAt(0) < 0x80 ? ch : '\\U' + ch.codePointAt(0).toString(16).padStart(8, '0'))).join('');

function writeTree(root) {
  fs.mkdirSync(path.join(root, 'docs'), {recursive: true});
  fs.writeFileSync(path.join(root, 'README.md'), '# Index\n');
  for (const name of [EVIL, OWN, LF, ...NAMES.map(([raw]) => raw)]) {
    fs.writeFileSync(path.join(root, 'docs', name), '# Doc\n\nBack to the [index](../README.md).\n');
  }
  fs.writeFileSync(path.join(root, 'vorlix.toml'), `version = "5.0"\n[plugins.md.principles.SMALL]\nlabel = "SMALL"\n` +
    `title = "${toml(TITLE)}"\nprompt = "Small modules."\n`);
}

test('hidden characters of a snapshot read as escapes, ordinary writing as written', {skip}, async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vorlix-hidden-'));
  const tree = path.join(dir, FOLDER);
  writeTree(tree);
  const facts = (branch) => ['--git.branch', branch, '--git.commit', '0123456789ab', '--git.dirty-files', '0'];
  vorlix(dir, ['report', tree, '--output.json.path', path.join(dir, 'base.json'), '--output.html.path', path.join(dir, 'base.html'), ...facts(EMOJI_BRANCH)]);
  vorlix(dir, ['report', tree, '--baseline', path.join(dir, 'base.json'), '--output.html.path', path.join(dir, 'page.html'), ...facts(BRANCH)]);
  const html = path.join(dir, 'page-diff.html');
  const b = await openBrowser('vorlix-hidden-profile-');
  const {page, problems, open} = b;
  // Every text a person can read on the page, tooltips and fields included,
  // is already escaped: escaping it again changes nothing.
  const unescapedTexts = () => page.evaluate(() => {
    const texts = [document.title, document.body.innerText];
    document.querySelectorAll('[title]').forEach((e) => texts.push(e.getAttribute('title')));
    document.querySelectorAll('textarea, input[type=text]').forEach((e) => texts.push(e.value));
    document.querySelectorAll('svg text').forEach((e) => texts.push(e.textContent));
    return texts.filter((s) => escapeControls(s, true) !== s);
  });

  try {
    await t.test('the header: folder, branches, tooltips', async () => {
      await open(html);
      const header = await page.evaluate(() => {
        const el = (id) => document.getElementById(id);
        return {title: el('title').textContent, titleTip: el('title').title, current: el('meta-current-name').textContent,
          currentTip: el('meta-current-name').title, baseline: el('meta-baseline-name').textContent, doc: document.title};
      });
      assert.deepStrictEqual(header, {title: 'proj\\u{200b}ect', titleTip: 'proj\\u{200b}ect', current: 'main\\u{202e}4pm.exe',
        currentTip: 'main\\u{202e}4pm.exe', baseline: EMOJI_BRANCH, doc: 'vorlix report'});
      assert.deepStrictEqual(await unescapedTexts(), []);
    });

    await t.test('the snapshot popup: git facts and the command', async () => {
      await page.click('.snap-group[data-snap="current"] .snap-edit');
      const popup = await page.evaluate(() => ({text: document.getElementById('snap-popup').innerText,
        command: document.querySelector('#snap-popup textarea').value}));
      assert.ok(popup.text.includes('main\\u{202e}4pm.exe'), popup.text);
      assert.ok(popup.command.includes('proj\\u{200b}ect') && !popup.command.includes('\u200B'), popup.command);
      assert.deepStrictEqual(await unescapedTexts(), []);
      await page.keyboard.press('Escape');
      await page.click('.snap-group[data-snap="baseline"] .snap-edit');
      const base = await page.evaluate(() => document.getElementById('snap-popup').innerText);
      assert.ok(base.includes(EMOJI_BRANCH), base);
      await page.keyboard.press('Escape');
    });

    await t.test('the map, its status bar and the table', async () => {
      await open(html, '?group=docs');
      const drawn = await page.evaluate(() => [...document.querySelectorAll('.view.active .svg-frame g.node text')].map((x) => x.textContent));
      assert.ok(drawn.includes('evil\\u{202e}cod.md') && drawn.includes(OWN), JSON.stringify(drawn));
      for (const shown of [LF_SHOWN, ...NAMES.map(([, v]) => v)]) assert.ok(drawn.includes(shown), shown + ' in ' + JSON.stringify(drawn));
      const node = await page.evaluateHandle(() => [...document.querySelectorAll('.view.active .svg-frame g.node')]
        .find((g) => g.querySelector('text').textContent.startsWith('evil')));
      const r = await node.boundingBox();
      await page.mouse.move(r.x + r.width / 2, r.y + r.height / 2);
      const bar = await until(() => page.evaluate(() => document.querySelector('.view.active .svg-status-bar').textContent), 'the status bar',
        {ok: (v) => v.startsWith('evil')});
      assert.ok(bar.startsWith('evil\\u{202e}cod.md  ·  docs/evil\\u{202e}cod.md'), bar);
      await page.mouse.move(5, 5);
      await page.click('.view.active .node-table-panel .nt-title');
      const names = await page.evaluate(() => [...document.querySelectorAll('.view.active .node-table-panel tbody tr[data-id] td[data-col="name"]')].map((td) => td.textContent));
      assert.ok(names.includes('docs/evil\\u{202e}cod.md') && names.includes(`docs/${OWN}`), JSON.stringify(names));
      for (const [, shown] of NAMES) assert.ok(names.includes(`docs/${shown}`), shown + ' in ' + JSON.stringify(names));
      assert.ok(names.includes(`docs/${LF_SHOWN}`), JSON.stringify(names));
      assert.deepStrictEqual(await unescapedTexts(), []);
    });

    // The node window of the name with a line feed, and of the file all
    // others link to: its header, its path and the path's tooltip, the
    // cards of its diagram and their tooltips read "\n", on one line.
    await t.test('the node window', async () => {
      await open(html, '?group=docs');
      const shown = await page.evaluate(() => {
        const id = unionGraph('files').nodes.find((n) => n.id.includes('\n')).id;
        openModalForNode(id, 'files');
        const tip = (el) => { const box = document.createElement('div'); box.innerHTML = tooltipFor(el) || ''; return box.textContent; };
        const path = document.querySelector('.nm-path');
        const one = {crumb: document.querySelector('#node-modal .nm-crumb-current').textContent, path: path.querySelector('td').textContent,
          pathTip: tip(path), pathTipMarkup: tooltipFor(path),
          card: [...document.querySelectorAll('#node-modal-diagram .diag-central text')].map((x) => x.textContent).join(' | ')};
        closeModalSilent();
        openModalForNode(unionGraph('files').nodes.find((n) => n.id.endsWith('README.md')).id, 'files');
        const g = [...document.querySelectorAll('#node-modal-diagram g[data-tip-plain]')].find((e) => e.dataset.tipTitle.startsWith('main'));
        const other = {card: g ? g.textContent : '', tip: g ? tip(g) : '', tipMarkup: g ? tooltipFor(g) : ''};
        return {one, other, texts: document.getElementById('node-modal').innerText};
      });
      assert.strictEqual(shown.one.crumb, LF_SHOWN);
      assert.strictEqual(shown.one.path, `docs/${LF_SHOWN}`);
      assert.ok(shown.one.pathTip.endsWith(`docs/${LF_SHOWN}`) && !shown.one.pathTipMarkup.includes('<br>'), JSON.stringify(shown.one));
      assert.ok(shown.one.card.includes(`path: docs/${LF_SHOWN}`), shown.one.card);
      assert.ok(shown.other.card.startsWith('main\\nrm'), JSON.stringify(shown.other));
      assert.ok(shown.other.tip.includes(`path: docs/${LF_SHOWN}`) && !/main<br>/.test(shown.other.tipMarkup), JSON.stringify(shown.other));
      assert.deepStrictEqual(await unescapedTexts(), []);
      await page.keyboard.press('Escape');
    });

    await t.test('the summary and its exports', async () => {
      await page.click('#stats-btn');
      await page.waitForSelector('#summary-overlay:not([hidden])');
      const md = await page.evaluate(() => summaryMarkdownText());
      assert.ok(md.startsWith('# proj\\u{200b}ect — diff summary'), md);
      assert.ok(md.includes(`Baseline: ${EMOJI_BRANCH} (01234567) · Current: main\\u{202e}4pm.exe (01234567)`), md);
      // The JSON export writes them as \u escapes and reads back the same.
      const json = await page.evaluate(() => summaryJSONText());
      assert.ok(!/[\u200B\u202E]/.test(json) && json.includes('main\\u202e4pm.exe'), json);
      assert.strictEqual(JSON.parse(json).current.name, BRANCH);
      assert.strictEqual(JSON.parse(json).baseline.name, EMOJI_BRANCH);
      assert.deepStrictEqual(await unescapedTexts(), []);
      await page.keyboard.press('Escape');
    });

    await t.test('the prompt generator', async () => {
      await open(html, '?group=docs');
      const ids = await page.evaluate(() => unionGraph('files').nodes.filter((n) => /docs\//.test(n.id)).map((n) => n.id));
      await page.evaluate((sel) => { _ntSelected.files = _ntSelected.files || new Set(); sel.forEach((id) => _ntSelected.files.add(id)); openExportPopup('files'); }, ids);
      const prompt = await page.evaluate(() => document.querySelector('.export-textarea').value);
      assert.ok(prompt.includes('`docs/evil\\u{202e}cod.md`') && prompt.includes(`\`docs/${OWN}\``), prompt);
      for (const shown of [LF_SHOWN, ...NAMES.map(([, v]) => v)]) assert.ok(prompt.includes(`\`docs/${shown}\``), shown + ' in ' + prompt);
      assert.deepStrictEqual(await unescapedTexts(), []);
      // A principle's title hides nothing in what is copied for the assistant.
      await page.click('.ep-principle[data-principle="SMALL"]');
      const framed = await page.evaluate(() => document.querySelector('.export-textarea').value);
      assert.ok(framed.startsWith('# ' + TITLE_SHOWN + '\n') && !framed.includes('\uFFFC'), framed);
    });
    await t.test('the shared cases of the escape, in the browser', async () => {
      const file = path.join(__dirname, '..', '..', 'platform', 'text', 'tests', 'escape_cases.txt');
      const text = (notation) => notation.replace(/<([0-9A-F]+)>/g, (m, hex) => String.fromCodePoint(parseInt(hex, 16)));
      const cases = fs.readFileSync(file, 'utf8').split('\n').filter((l) => l && l[0] !== '#').map((l) => l.split('\t'))
        .filter((f) => f[0] === 'keep' || f[0] === 'escape').map((f) => [f[1], text(f[2]), f[0] === 'keep' ? text(f[2]) : text(f[3])]);
      assert.ok(cases.length > 100);
      const wrong = await page.evaluate((all) => all.filter(([, raw, want]) => escapeControls(raw) !== want || escapeControls(want) !== want)
        .map(([what]) => what), cases);
      assert.deepStrictEqual(wrong, []);
    });
    assert.deepStrictEqual(problems, []);
  } finally {
    await b.closeBrowser();
    fs.rmSync(dir, {recursive: true, force: true});
  }
});
