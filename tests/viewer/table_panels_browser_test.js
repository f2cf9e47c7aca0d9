// The node table, the summary popup and the prompt generator in headless
// Chromium, driven by clicks and keys on pages written by `vorlix report`.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {skip, clone, fixtureWriter, launch, download, until, recordChanges} = require('./table_harness');

if (skip) console.log(`# skipped: ${skip}`);

const HOSTILE = `<img src=x onerror=window.__pwned=1> </script><script>window.__pwned=2</script> <b>b</b> " ' \` \\ -> & ![i](http://evil/i.png) [l](javascript:window.__pwned=3)`;
const MEND = 'See ![x](http://evil/x.png) and [a](javascript:alert(1)) and [docs](https://vorlix.dev/docs).';

function makePages(dir) {
  const w = fixtureWriter(dir);
  const single = w.real();
  const py = single.languages.python;
  py.principles[0].prompt = MEND;
  // The baseline lacks cli.py, has a file of its own and a smaller hk.
  const cur = w.real();
  const base = w.real();
  const bf = base.languages.python.graphs.files;
  const gone = bf.nodes.find((n) => n.id.endsWith('cli.py'));
  bf.nodes = bf.nodes.filter((n) => n !== gone);
  bf.edges = bf.edges.filter((e) => e.source !== gone.id && e.target !== gone.id);
  bf.nodes.push(Object.assign({}, bf.nodes.find((n) => !n.external), {id: '{target}/old.py', name: 'old.py'}));
  bf.nodes.forEach((n) => { if (typeof n.hk === 'number') n.hk = Math.max(0, n.hk - 3); });
  base.git.commit = '';
  base.git.branch = 'release';
  // Hostile texts wherever the three panels read.
  const h = w.real();
  const hf = h.languages.python.graphs.files;
  hf.nodes = hf.nodes.map((n, i) => Object.assign({}, n, n.external ? {} : {name: `${HOSTILE}${i}`}));
  const first = hf.nodes.find((n) => !n.external);
  hf.nodes.push(Object.assign({}, first, {id: `{target}/${HOSTILE.replace(/\//g, '|')}/x.py`, kind: HOSTILE}));
  for (const key of Object.keys(hf.node_attributes)) Object.assign(hf.node_attributes[key], {label: HOSTILE, short: HOSTILE, name: HOSTILE, description: HOSTILE, formula: HOSTILE});
  h.languages.python.principles = h.languages.python.principles.map((p) => Object.assign({}, p, {label: HOSTILE, title: HOSTILE, prompt: HOSTILE}));
  const tpl = h.languages.python.prompt;
  for (const k of Object.keys(tpl)) tpl[k] = Array.isArray(tpl[k]) ? [HOSTILE] : HOSTILE;
  h.target = `/w/${HOSTILE}`;
  // 450 files: the table writes its rows a chunk at a time.
  const many = w.real();
  const mf = many.languages.python.graphs.files;
  const proto = mf.nodes.find((n) => !n.external);
  mf.nodes = Array.from({length: 450}, (_, i) => Object.assign({}, proto, {id: `{target}/m${i % 10}/f${String(i).padStart(3, '0')}.py`, name: `f${i}.py`, sloc: i}));
  mf.edges = [];
  mf.cycles = [];
  // A status column, with a file no change touches; and the same column
  // with one snapshot.
  const withStatus = (snap) => {
    const g = snap.languages.python.graphs.files;
    g.ui.columns = ['status'].concat(g.ui.columns);
    g.nodes.push(Object.assign({}, g.nodes.find((n) => !n.external), {id: '{target}/lone.py', name: 'lone.py'}));
    return snap;
  };
  return {
    status: w.page('status.html', withStatus(w.real()), withStatus(clone(base))),
    statusReview: w.page('status-review.html', withStatus(w.real())),
    many: w.page('many.html', many),
    single: w.page('single.html', single),
    diff: w.page('report.html', cur, base),
    hostile: w.page('hostile.html', h, h),
  };
}

test('the node table, summary and prompt generator in a browser', {skip}, async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vorlix-table-'));
  const pages = makePages(dir);
  const b = await launch();
  const {page, seen} = b;
  const clean = () => {
    assert.deepStrictEqual(seen.problems, [], 'console errors');
    assert.deepStrictEqual(seen.requests, [], 'requests beyond the page');
    assert.deepStrictEqual(seen.dialogs, [], 'dialogs');
  };
  const table = () => page.evaluate(() => {
    const p = document.querySelector('.view.active .node-table-panel');
    return {
      count: p.querySelector('.nt-count').textContent,
      head: [...p.querySelectorAll('thead th[data-sort]')].map((th) => th.dataset.sort + (th.classList.contains('sort-asc') ? '+' : th.classList.contains('sort-desc') ? '-' : '')),
      rows: [...p.querySelectorAll('tbody tr')].map((tr) => tr.dataset.id || tr.innerText.trim()),
      selected: [...p.querySelectorAll('tbody tr.row-selected')].map((tr) => tr.dataset.id),
      foot: [...p.querySelectorAll('tfoot td:not(:first-child)')].map((td) => td.textContent),
      all: p.querySelector('.nt-all') && [p.querySelector('.nt-all').checked, p.querySelector('.nt-all').indeterminate],
    };
  });
  const panel = '.view.active .node-table-panel';

  try {
    await t.test('the table sorts, searches, filters and selects', async () => {
      await b.open(pages.single);
      await page.click(`${panel} .nt-title`);
      let s = await table();
      assert.strictEqual(s.count, '3');
      assert.deepStrictEqual(s.rows.map((id) => id.split('/').pop()).sort(), ['cli.py', 'config.py', 'helpers.py']);
      assert.ok(s.head.includes('cycle+'), s.head.join());
      // Sorting by hk ascending, then descending.
      await page.click(`${panel} th[data-sort="hk"]`);
      const hk = () => page.evaluate(() => [...document.querySelectorAll('.view.active .node-table-panel tbody td[data-col="hk"]')].map((td) => td.textContent));
      const asc = await hk();
      await page.click(`${panel} th[data-sort="hk"]`);
      const desc = await hk();
      assert.deepStrictEqual(desc, asc.slice().reverse());
      assert.ok((await table()).head.includes('hk-'));
      const nums = asc.map((x) => Number(x.replace(/,/g, '')));
      assert.deepStrictEqual(nums, nums.slice().sort((x, y) => x - y));
      // The footer averages the listed files.
      s = await table();
      assert.strictEqual(s.foot[0], '3');
      // Search narrows, and a miss shows "No matches".
      await page.fill(`${panel} .nt-search`, 'HELP');
      s = await table();
      assert.strictEqual(s.count, '1');
      await page.fill(`${panel} .nt-search`, 'zzz');
      s = await table();
      assert.deepStrictEqual([s.count, s.rows], ['0', ['No matches']]);
      // Folders only: one folder row, its sums averaged in the footer.
      await page.fill(`${panel} .nt-search`, '');
      await page.click(`${panel} input[data-cat="files"]`);
      await page.click(`${panel} input[data-cat="folders"]`);
      s = await table();
      assert.deepStrictEqual(s.rows, ['folder/']);
      assert.strictEqual(s.foot[0], '1');
      await page.click(`${panel} input[data-cat="files"]`);
      s = await table();
      assert.deepStrictEqual(s.foot, [], 'no footer over mixed rows');
      await page.click(`${panel} input[data-cat="folders"]`);
      // Shift-click with no anchor selects one row; then a range.
      const ids = (await table()).rows;
      await page.click(`${panel} tbody tr:nth-child(3) .nt-sel`, {modifiers: ['Shift']});
      assert.deepStrictEqual((await table()).selected, [ids[2]]);
      await page.click(`${panel} tbody tr:nth-child(1) .nt-sel input`);
      await page.click(`${panel} tbody tr:nth-child(2) .nt-sel`, {modifiers: ['Shift']});
      s = await table();
      assert.deepStrictEqual(s.selected, ids.slice(0, 3));
      assert.deepStrictEqual(s.all, [true, false]);
      assert.deepStrictEqual(await page.evaluate(() => [..._ntSelected.files].sort()), ids.slice().sort());
      // After a search, select-all takes only the listed rows.
      await page.click(`${panel} .nt-all`);
      await page.fill(`${panel} .nt-search`, 'config');
      await page.click(`${panel} .nt-all`);
      await page.fill(`${panel} .nt-search`, '');
      s = await table();
      assert.deepStrictEqual(s.selected, ids.filter((id) => id.endsWith('config.py')));
      assert.deepStrictEqual(s.all, [false, true]);
      // A map node drawn for a selected file is marked.
      const marked = await page.evaluate(() => [...document.querySelectorAll('.view.active g.node.node-selected')].map((g) => dotEntry(g.dataset.drawn).key));
      assert.ok(marked.every((k) => k.endsWith('config.py')), marked.join());
      // A click on a file row opens its modal and records it.
      await page.click(`${panel} tbody tr[data-id$="helpers.py"] td[data-col="name"]`);
      assert.match(await page.evaluate(() => location.search), /node=/);
      assert.strictEqual(await page.evaluate(() => _modalOpenId.endsWith('helpers.py')), true);
      await page.keyboard.press('Escape');
      clean();
    });

    await t.test('a long table writes its rows as it is scrolled', async () => {
      await b.open(pages.many);
      await page.click(`${panel} .nt-title`);
      const shown = () => page.evaluate(() => document.querySelectorAll('.view.active .node-table-panel tbody tr').length);
      assert.strictEqual(await shown(), 200);
      for (const want of [400, 450]) {
        await page.evaluate(() => { const c = document.querySelector('.view.active .node-table-container'); c.scrollTop = c.scrollHeight; });
        await page.waitForFunction((n) => document.querySelectorAll('.view.active .node-table-panel tbody tr').length === n, want);
      }
      await page.click(`${panel} .nt-all`);
      assert.strictEqual(await page.evaluate(() => _ntSelected.files.size), 450);
      assert.strictEqual(await page.evaluate(() => document.querySelectorAll('.view.active .node-table-panel tbody tr.row-selected').length), 450);
      clean();
    });

    await t.test('the summary popup and its exports', async () => {
      await b.open(pages.diff);
      await page.click('#stats-btn');
      const shown = await page.evaluate(() => ({
        title: document.getElementById('summary-title').textContent, active: document.getElementById('stats-btn').classList.contains('active'),
        url: location.search, overflow: document.body.style.overflow,
        head: [...document.querySelectorAll('#summary-thead th')].map((th) => th.textContent),
        rows: [...document.querySelectorAll('#summary-tbody tr[data-row]')].map((tr) => [...tr.cells].map((c) => c.textContent)),
        deltaClasses: [...document.querySelectorAll('#summary-tbody .summary-delta')].map((c) => c.className),
      }));
      assert.strictEqual(shown.title, 'Diff summary');
      assert.strictEqual(shown.active, true);
      assert.match(shown.url, /panel=stats/);
      assert.strictEqual(shown.overflow, 'hidden');
      assert.deepStrictEqual(shown.head, ['Metric', 'Files', 'Baseline', 'Current', 'Δ delta']);
      const hkRow = shown.rows.find((r) => r[0].startsWith('hk'));
      assert.ok(hkRow && hkRow[3].startsWith('+'), JSON.stringify(hkRow));
      assert.ok(shown.deltaClasses.some((c) => c.includes('delta-bad')), 'a worse hk is coloured');
      // The JSON export parses back to the shown values.
      const json = await download(page, () => page.click('#summary-dl-json'));
      assert.strictEqual(json.name, 'report-diff-report.json');
      const model = JSON.parse(json.text);
      assert.strictEqual(model.mode, 'diff');
      const rows = model.sections.flatMap((s) => s.rows);
      assert.strictEqual(rows.length, shown.rows.length);
      const fmt = (v) => page.evaluate((x) => (x === null ? '' : fmtNum(x)), v);
      for (let i = 0; i < rows.length; i++) {
        assert.strictEqual(rows[i].label, shown.rows[i][0]);
        assert.strictEqual(await fmt(rows[i].baseline), shown.rows[i][1], rows[i].label);
        assert.strictEqual(await fmt(rows[i].current), shown.rows[i][2], rows[i].label);
      }
      const md = await download(page, () => page.click('#summary-dl-md'));
      assert.strictEqual(md.name, 'report-diff-report.md');
      const lines = md.text.split('\n');
      assert.strictEqual(lines[2], 'Baseline: release · Current: main (01234567)');
      assert.ok(lines.includes(`| ${hkRow[0]} | ${hkRow[1]} | ${hkRow[2]} | ${hkRow[3]} |`), md.text);
      // Copy: the recorded text, and a check mark for a while.
      const copyButton = await recordChanges(page, '#summary-copy-json');
      await page.click('#summary-copy-json');
      assert.deepStrictEqual(await page.evaluate(() => window.__copied), [json.text]);
      assert.strictEqual((await until(copyButton, 'the check mark', {ok: (v) => v.length > 0}))[0].text, '✓');
      await page.click('#summary-copy-json');
      assert.match(await until(() => page.evaluate(() => document.getElementById('summary-copy-json').innerHTML), 'the copy icon to return', {ok: (v) => /<svg/.test(v)}), /<svg/);
      // The statistic "sum": recorded in the address, no delta coloured.
      await page.click('#summary-tbody input[value="sum"]');
      const sum = await page.evaluate(() => ({url: location.search, coloured: document.querySelectorAll('#summary-tbody tr[data-row^="metric:"] .delta-good, #summary-tbody tr[data-row^="metric:"] .delta-bad').length}));
      assert.match(sum.url, /stat=sum/);
      assert.strictEqual(sum.coloured, 0);
      // Reload restores it; Escape closes and forgets it.
      await page.reload();
      await b.mapReady();
      assert.strictEqual(await page.evaluate(() => document.getElementById('summary-overlay').style.display), '');
      await page.keyboard.press('Escape');
      const closed = await page.evaluate(() => ({display: document.getElementById('summary-overlay').style.display, url: location.search}));
      assert.strictEqual(closed.display, 'none');
      assert.doesNotMatch(closed.url, /panel=/);
      // The baseline side lists the baseline's files under its own title.
      await page.click(`${panel} .nt-title`);
      await page.keyboard.press('t');
      const side = await page.evaluate(() => document.querySelector('.view.active .nt-title').textContent);
      const names = (await table()).rows.map((id) => id.split('/').pop()).sort();
      assert.strictEqual(side, 'Details Baseline');
      assert.deepStrictEqual(names, ['config.py', 'helpers.py', 'old.py']);
      clean();
    });

    await t.test('styles: the collapse marker, the status column and the summary table', async () => {
      const marker = () => page.evaluate(() => getComputedStyle(document.querySelector('.view.active .nt-title'), '::before').content);
      await b.open(pages.status);
      assert.strictEqual(await marker(), '"▸ "');
      await page.click(`${panel} .nt-title`);
      assert.doesNotMatch(await marker(), /▸/);
      // Each status cell shows the colour of its status, on either side.
      const cells = () => page.evaluate(() => [...document.querySelectorAll('.view.active .node-table-panel td[data-col="status"]')]
        .map((td) => [td.textContent, getComputedStyle(td).color, getComputedStyle(td).display]));
      const seen = new Map();
      for (const side of ['current', 'baseline']) {
        if (side === 'baseline') await page.keyboard.press('t');
        for (const [text, colour, display] of await cells()) {
          assert.notStrictEqual(display, 'none', `the status column shows in a diff: ${text}`);
          seen.set(text, colour);
        }
      }
      assert.deepStrictEqual(Object.fromEntries([...seen].sort()), {
        added: 'rgb(42, 122, 48)', affected: 'rgb(107, 114, 128)', removed: 'rgb(180, 83, 9)', unchanged: 'rgb(170, 170, 170)',
      });
      // Review mode hides the whole column: header, cells and footer.
      await b.open(pages.statusReview);
      await page.click(`${panel} .nt-title`);
      const review = await page.evaluate(() => {
        const p = document.querySelector('.view.active .node-table-panel');
        const rows = p.querySelectorAll('tbody tr[data-id]').length;
        const col = [...p.querySelectorAll('.col-status')];
        return {rows, col: col.length, shown: col.filter((e) => getComputedStyle(e).display !== 'none').length,
          header: !!p.querySelector('th.col-status[data-sort="status"]'), name: getComputedStyle(p.querySelector('th[data-sort="name"]')).display};
      });
      assert.deepStrictEqual(review, {rows: 4, col: 4 + 2, shown: 0, header: true, name: 'table-cell'});
      // The summary's table takes the popup's height, not the table's cap.
      await page.click('#stats-btn');
      const summary = await page.evaluate(() => {
        const c = document.getElementById('summary-container');
        return {max: getComputedStyle(c).maxHeight, inner: c.scrollHeight - c.clientHeight, tall: c.scrollHeight > 0.6 * innerHeight};
      });
      assert.deepStrictEqual(summary, {max: 'none', inner: 0, tall: true});
      await page.keyboard.press('Escape');
      clean();
    });

    await t.test('the prompt generator', async () => {
      await b.open(pages.single);
      await page.click(`${panel} .nav-prompt-btn`);
      const text = () => page.evaluate(() => document.querySelector('.export-textarea').value);
      const state = () => page.evaluate(() => ({
        open: isPromptPopupOpen(), url: location.search, title: document.querySelector('.export-popup-title').textContent,
        selHidden: document.querySelector('.ep-sel-lbl').hidden, count: document.querySelector('.ep-count').value,
        metric: document.querySelector('.ep-metric').value, headerMoved: !!document.querySelector('.export-popup > .fs-bar > header'),
        conns: [...document.querySelectorAll('.ep-conn input')].map((i) => (i.checked ? '+' : '') + (i.disabled ? '!' : '') + i.dataset.conn),
      }));
      let s = await state();
      assert.strictEqual(s.open, true);
      assert.strictEqual(s.title, 'Prompt Generator');
      assert.strictEqual(s.selHidden, true);
      assert.strictEqual(s.headerMoved, true);
      assert.match(s.url, /^\?ep=files&epsrc=rec&epn=1&epsort=cycle$/);
      assert.match(await text(), /^## Modules in a dependency cycle\n\n- `[^`]+\.py`$/);
      // A principle: its framing, its metric and count, its connection boxes.
      const principle = await page.evaluate(() => snapshotPrinciples()[0]);
      await page.click(`.ep-principle[data-principle="${principle.id}"]`);
      s = await state();
      assert.strictEqual(s.metric, principle.sort_metric);
      assert.match(await text(), new RegExp(`^# ${principle.title}\\n`));
      assert.match(s.url, new RegExp(`epprinciple=${principle.id}`));
      // The preview is the text that is copied, as it is: no image, no
      // link, every address shown.
      const preview = await page.evaluate(() => {
        const p = document.querySelector('.export-preview');
        return {elements: p.querySelectorAll('*').length, text: p.textContent};
      });
      assert.strictEqual(preview.elements, 0);
      assert.strictEqual(preview.text, await text());
      assert.ok(preview.text.includes(MEND), preview.text);
      // Copy records the text and confirms it.
      const copyButton = await recordChanges(page, '.ep-copy');
      await page.click('.ep-copy');
      assert.deepStrictEqual(await page.evaluate(() => window.__copied), [await text()]);
      assert.strictEqual((await until(copyButton, 'the copy confirmation', {ok: (v) => v.length > 0}))[0].text, 'Copied ✓');
      // The count switches the source to the recommendation; a connection box.
      await page.fill('.ep-count', '2');
      const enabled = (await state()).conns.find((c) => !c.includes('!'));
      assert.ok(enabled, 'some connection mode has edges');
      await page.click(`.ep-conn input[data-conn="${enabled.replace('+', '')}"]`);
      const before = {text: await text(), state: await state()};
      assert.match(before.text, /## Connections — /);
      // A reload reopens the same generator from the address.
      await page.reload();
      await b.mapReady();
      await page.waitForFunction(() => typeof isPromptPopupOpen === 'function' && isPromptPopupOpen());
      assert.strictEqual(await text(), before.text);
      assert.deepStrictEqual(await state(), before.state);
      // Escape closes it and gives the header back.
      await page.keyboard.press('Escape');
      s = await state();
      assert.strictEqual(s.open, false);
      assert.strictEqual(s.url, '');
      assert.strictEqual(await page.evaluate(() => document.body.firstElementChild.tagName), 'HEADER');
      clean();
    });

    await t.test('the generator reopens on its level with its selection at start-up', async () => {
      const id = await page.evaluate(() => activeGraph('files').nodes.find((n) => !n.external && n.id.endsWith('config.py')).id);
      await b.open(pages.single, `?ep=files&epsrc=sel&epsort=hk&epn=2&epconn=conn-out&epsel=${encodeURIComponent(id)}`);
      await page.waitForFunction(() => isPromptPopupOpen());
      const s = await page.evaluate(() => ({
        text: document.querySelector('.export-textarea').value, sel: document.querySelector('.ep-sel-lbl').innerText.trim(),
        radio: document.querySelector('input[name="ep-src"]:checked').value,
      }));
      assert.strictEqual(s.radio, 'sel');
      assert.strictEqual(s.sel, '1 Selected');
      assert.match(s.text, /^## Modules\n\n- `config\.py`\n\n## Connections — out\n\n- `[^`]+` \(\w+, line \d+\)/);
      await page.keyboard.press('Escape');
      await page.click(`${panel} .nt-title`);
      assert.deepStrictEqual((await table()).selected, [id]);
      clean();
    });

    await t.test('hostile texts stay text in the table, summary and prompt preview', async () => {
      await b.open(pages.hostile);
      await page.click(`${panel} .nt-title`);
      await page.click(`${panel} th[data-sort="hk"]`);
      await page.click(`${panel} input[data-cat="folders"]`);
      for (let i = 1; i <= 3; i++) await page.hover(`${panel} tbody tr:nth-child(${i}) td[data-col="name"]`);
      await page.click(`${panel} tbody tr:nth-child(1) .nt-sel`);
      await page.click('#stats-btn');
      await page.click('#summary-tbody input[value="max"]');
      await page.click('#summary-close');
      await page.click(`${panel} .nav-prompt-btn`);
      const principles = await page.evaluate(() => [...document.querySelectorAll('.ep-principle')].map((p) => p.dataset.principle));
      for (const p of principles.slice(0, 3)) await page.click(`.ep-principle[data-principle="${p}"]`);
      await page.fill('.ep-count', '3');
      const info = await page.evaluate(() => ({
        pwned: window.__pwned, imgs: document.querySelectorAll('img').length,
        foreign: document.querySelectorAll('[onerror], [onclick], b, a[href^="javascript"]').length,
        scripts: document.querySelectorAll('script').length,
        preview: document.querySelector('.export-preview').textContent,
        table: document.querySelector('.view.active .node-table-panel').textContent,
        summary: document.getElementById('summary-popup').textContent,
      }));
      assert.strictEqual(info.pwned, undefined);
      assert.strictEqual(info.imgs, 0);
      assert.strictEqual(info.foreign, 0);
      assert.strictEqual(info.scripts, 2 + 3 + 21);
      assert.ok(info.preview.includes('<img src=x onerror'), info.preview);
      assert.ok(info.table.includes('</script><script>'), info.table);
      assert.ok(info.summary.includes('<b>b</b>'), info.summary);
      await page.keyboard.press('Escape');
      clean();
    });
  } finally {
    await b.close();
    if (process.env.VORLIX_KEEP_PAGES) t.diagnostic(`pages kept in ${dir}`);
    else fs.rmSync(dir, {recursive: true, force: true});
  }
});
