// The map's hover, status bar, highlights and selection, the tooltips, the
// node modal with its source links and the neighbourhood diagram, driven by
// pointer and keys in headless Chromium on pages written by `vorlix report`.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const {HOSTILE, skip, vorlix, clone, launch, until, recordChanges} = require('./harness.js');

const ODD = '{target}/dir with space/a#b%c.py';
const CLI = '{target}/cli.py';
const COMMIT = 'c0ffee1234';

// The flat fixture with a git origin holding credentials and a file whose
// folder and name need percent-encoding; one variant without an origin.
function originPages(dir) {
  const real = JSON.parse(fs.readFileSync(path.join(dir, 'real.json'), 'utf8'));
  const snap = clone(real);
  const g = snap.languages.python.graphs.files;
  const kind = g.nodes.find((n) => !n.external).kind;
  g.nodes.push({id: ODD, kind, name: 'a#b%c.py', sloc: 12});
  // Two crates: the files at the top and the odd folder.
  g.ui.grouping = {key: 'crate'};
  g.node_attributes.crate = {value_type: 'str', label: 'Crate'};
  for (const n of g.nodes) if (!n.external) n.crate = n.id === ODD ? 'odd' : 'core';
  g.edges.push({source: ODD, target: CLI, kind: 'uses', line: 7});
  snap.git = {branch: 'main', commit: COMMIT, dirty_files: 0, origin: 'https://user:tok@host.example/o/r.git'};
  const write = (name, s) => {
    fs.writeFileSync(path.join(dir, name + '.json'), JSON.stringify(s));
    vorlix(dir, ['report', path.join(dir, name + '.json'), '--output.html.path', path.join(dir, name + '.html')]);
    return path.join(dir, name + '.html');
  };
  const bare = clone(snap);
  delete bare.git.origin;
  return {origin: write('origin', snap), bare: write('bare', bare)};
}

test('map interactions, tooltips, the node modal and the diagram', {skip}, async (t) => {
  const h = await launch(t);
  const {ctx, page, dialogs, requests, mapReady, open, shot, clean} = h;
  const own = originPages(h.dir);
  // Copies are recorded by a stub; windows opened by Alt-click are recorded
  // with their address and features (a request never carries the line
  // anchor), caught as popups and never loaded.
  await ctx.addInitScript(() => {
    window.__copied = [];
    Object.defineProperty(navigator, 'clipboard', {configurable: true, value: {writeText: (text) => { window.__copied.push(text); return Promise.resolve(); }}});
    window.__opened = [];
    const open = window.open;
    window.open = function (url, target, features) {
      const w = open.call(window, url, target, features);
      window.__opened.push({url, target, features, handle: w !== null});
      return w;
    };
  });
  const routed = [];
  await ctx.route(/^https?:/, (route) => { routed.push(route.request().url()); route.abort(); });
  const drawnOf = (id) => page.evaluate((id) => {
    const g = [...document.querySelectorAll('.view.active .svg-frame g.node')].find((n) => { const e = dotEntry(n.dataset.drawn); return e && e.key === id; });
    return g ? g.dataset.drawn : null;
  }, id);
  const nodeSel = async (id) => `.view.active .svg-frame g.node[data-drawn="${await drawnOf(id)}"]`;
  const centre = (sel) => page.evaluate((sel) => { const r = document.querySelector(sel).getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; }, sel);
  const bar = () => page.evaluate(() => { const b = document.querySelector('.view.active .svg-status-bar'); return b.hidden ? null : b.textContent; });
  const tooltip = () => page.evaluate(() => { const tt = document.getElementById('tt'); return tt.hidden ? null : tt.innerText; });
  const hlOf = () => page.evaluate(() => [...document.querySelectorAll('.node-hl')].map((g) => g.dataset.drawn));
  // The status bar once it reads `want` (or anything, without `want`).
  const barShows = (want) => until(bar, `status bar ${JSON.stringify(want === undefined ? 'shown' : want)}`, {ok: want === undefined ? (v) => v !== null : (v) => v === want});
  // Hover effects settle after a delay: the glow and status line, then the edges.
  const hoverSettled = (sel) => until(() => page.evaluate((sel) => {
    const g = document.querySelector(sel);
    return g.classList.contains('node-hl') && g.closest('.svg-frame').classList.contains('node-hovered');
  }, sel), `hover effects on ${sel}`);
  // What is left of hover effects ('' once they cleared).
  const hoverCleared = () => until(() => page.evaluate(() => {
    const b = document.querySelector('.view.active .svg-status-bar');
    return (b.hidden ? '' : 'status ') + [...document.querySelectorAll('.edge-connected, .edge-dim, .node-hl, .svg-frame.node-hovered')].map((e) => e.getAttribute('class')).join(' ');
  }), 'hover effects to clear', {ok: (v) => v === ''});
  const tooltipShown = (what, ok) => until(tooltip, `the tooltip of ${what}`, {ok: ok || ((v) => v !== null)});
  const popupOf = async (action) => {
    const [popup] = await Promise.all([ctx.waitForEvent('page', {timeout: 30000}), action()]);
    await popup.close();
    const opened = await page.evaluate(() => window.__opened.pop());
    assert.strictEqual(routed[routed.length - 1], opened.url.replace(/#.*$/, ''));
    return opened;
  };
  const blob = (rel, line) => `https://host.example/o/r/-/blob/${COMMIT}/${rel}${line ? '#L' + line : ''}`;

  try {
    await t.test('hover glows one node, lights its edges and shows its status line', async () => {
      await open(own.origin, '?tier=file&group=_root&depth=1');
      const ids = await page.evaluate(() => unionGraph('files').nodes.map((n) => n.id));
      const points = [];
      for (const id of ids) points.push(await centre(await nodeSel(id)));
      // Passing quickly over every node glows only the last one.
      for (const [x, y] of points) await page.mouse.move(x, y);
      const last = await drawnOf(ids[ids.length - 1]);
      assert.deepStrictEqual(await until(hlOf, 'a glowing node', {ok: (v) => v.length > 0}), [last]);
      // The glow moves to cli.py, then its own edges light (not those of the last node).
      const cliSel = await nodeSel(CLI);
      await page.hover(cliSel);
      await until(() => page.evaluate((sel) => {
        const g = document.querySelector(sel), frame = g.closest('.svg-frame'), mine = frame._edgesOf.get(g.dataset.drawn) || [];
        return g.classList.contains('node-hl') && frame.classList.contains('leaf-hovered') && mine.every((e) => e.classList.contains('edge-connected'))
          && frame.querySelectorAll('.edge-connected').length === mine.length;
      }, cliSel), 'the hover effects of cli.py');
      const info = await page.evaluate((cli) => {
        const frame = document.querySelector('.view.active .svg-frame');
        return {hl: [...frame.querySelectorAll('.node-hl')].map((g) => dotEntry(g.dataset.drawn).key), cls: frame.className,
          connected: frame.querySelectorAll('.edge-connected').length, dim: frame.querySelectorAll('.edge-dim').length,
          want: statusLineFor(unionNode('files', cli), 'files'), titles: frame.querySelectorAll('g.node > title, g.edge > title').length};
      }, CLI);
      assert.deepStrictEqual(info.hl, [CLI]);
      assert.match(info.cls, /node-hovered/);
      assert.match(info.cls, /leaf-hovered/);
      // cli.py uses config.py and helpers.py and is used by the odd file.
      assert.strictEqual(info.connected, 3, JSON.stringify(info));
      assert.ok(info.dim >= 1, JSON.stringify(info));
      assert.strictEqual(info.titles, 0, 'no native tooltips on the map');
      assert.strictEqual(await bar(), info.want);
      assert.match(info.want, /^cli\.py {2}· {2}/);
      assert.strictEqual(await tooltip(), null, 'map nodes use the status bar');
      await page.mouse.move(5, 300);
      await hoverCleared();
      assert.strictEqual(await bar(), null);
      assert.strictEqual(await page.evaluate(() => document.querySelectorAll('.edge-connected, .edge-dim, .node-hl').length), 0);
      clean();
    });

    await t.test('a glowing node lets go when the pointer leaves before the browser sees it go', async () => {
      // A node is raised to the top of the drawing when it starts glowing;
      // the browser then loses track of it, and a pointer that leaves before
      // the next hit test sends it no mouse-leave. The page's thread is held
      // just after the raise so that the pointer's next move comes first.
      const frame = await page.evaluate(() => { const r = document.querySelector('.view.active .svg-frame').getBoundingClientRect(); return {x: r.x, y: r.y, w: r.width, h: r.height}; });
      const targets = [['a blank spot of the drawing', [frame.x + 6, frame.y + frame.h - 30]], ['the page header', [frame.x + frame.w / 2, 5]]];
      for (const [where, [x, y]] of targets) {
        await open(own.origin, '?tier=file&group=_root&depth=1');
        const sel = await nodeSel(CLI);
        await page.evaluate((sel) => {
          const g = document.querySelector(sel);
          window.__raisedAt = window.__movedAt = null;
          new MutationObserver((recs, obs) => {
            if (!recs.some((r) => [...r.addedNodes].includes(g))) return;
            obs.disconnect();
            window.__raisedAt = performance.now();
            const end = window.__raisedAt + 1500;
            while (performance.now() < end) { /* hold the thread */ }
          }).observe(g.parentNode, {childList: true});
          document.addEventListener('mousemove', (ev) => { if (window.__movedAt === null && !ev.target.closest('g.node')) window.__movedAt = performance.now(); }, {capture: true});
        }, sel);
        const [cx, cy] = await centre(sel);
        await page.mouse.move(cx, cy);
        await new Promise((resolve) => setTimeout(resolve, 400));
        await page.mouse.move(x, y);
        const order = await page.evaluate(() => [window.__raisedAt, window.__movedAt]);
        assert.ok(order[0] !== null && order[1] !== null && order[0] < order[1], `the node was raised before the pointer left (${where}): ${order}`);
        await hoverCleared();
        assert.strictEqual(await page.evaluate(() => document.querySelectorAll('.view.active tr.row-hl, .view.active .fan-arrow-on').length), 0, where);
      }
      clean();
    });

    await t.test('a crate box shows its statistics; crate and folder clusters highlight their edges; a label drills in', async () => {
      await open(own.origin, '?tier=crate');
      const box = await page.evaluate(() => {
        const g = [...document.querySelectorAll('.view.active .svg-frame g.node')].find((n) => dotEntry(n.dataset.drawn).key === 'odd');
        return `.view.active .svg-frame g.node[data-drawn="${g.dataset.drawn}"]`;
      });
      await page.hover(box);
      await hoverSettled(box);
      assert.strictEqual(await bar(), 'odd  ·  /dir with space  ·  files: 1  ·  folders: 1  ·  sloc: 12');
      // One step deeper the crates are clusters of their files.
      await page.click('.view.active .drill-breadcrumb button[data-lens="1"]');
      await mapReady();
      const crateLabel = await page.evaluate(() => {
        const x = [...document.querySelectorAll('.view.active .svg-frame text.cluster-label')].find((t) => t.textContent === 'odd');
        const r = x.getBoundingClientRect();
        return [r.x + r.width / 2, r.y + r.height / 2];
      });
      await page.mouse.move(crateLabel[0], crateLabel[1]);
      assert.strictEqual(await barShows('odd  ·  1 node  ·  1 edge'), 'odd  ·  1 node  ·  1 edge');
      await open(own.origin, '?tier=file&group=_root&depth=1');
      const label = '.view.active .svg-frame g.cluster text.cluster-label';
      const labels = await page.evaluate((sel) => [...document.querySelectorAll(sel)].map((x) => x.textContent), label);
      const i = labels.indexOf('/dir with space');
      assert.ok(i >= 0, JSON.stringify(labels));
      const [x, y] = await page.evaluate(([sel, i]) => { const r = document.querySelectorAll(sel)[i].getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; }, [label, i]);
      await page.mouse.move(x, y);
      assert.strictEqual(await barShows('/dir with space  ·  1 node  ·  1 edge'), '/dir with space  ·  1 node  ·  1 edge');
      assert.strictEqual(await page.evaluate(() => document.querySelectorAll('.view.active .edge-connected').length), 1);
      assert.strictEqual(await page.evaluate(() => document.querySelector('.view.active .svg-frame').classList.contains('leaf-hovered')), false);
      await page.mouse.click(x, y);
      await mapReady();
      assert.strictEqual(await page.evaluate(() => drillGroup), 'dir with space');
      await shot('cluster-drill');
      clean();
    });

    await t.test('Shift-click selects, Alt-click opens the source without an opener', async () => {
      await open(own.origin, '?tier=file&group=_root&depth=1');
      const sel = await nodeSel(CLI);
      await page.click(sel, {modifiers: ['Shift']});
      const selected = () => page.evaluate(([s, id]) => [document.querySelector(s).classList.contains('node-selected'), !!(_ntSelected.files && _ntSelected.files.has(id))], [sel, CLI]);
      assert.deepStrictEqual(await selected(), [true, true]);
      await page.click(sel, {modifiers: ['Shift']});
      assert.deepStrictEqual(await selected(), [false, false]);
      assert.strictEqual(await page.evaluate(() => !!document.getElementById('node-modal-overlay') && !document.getElementById('node-modal-overlay').hidden), false);
      // The legend names the key and shows while a modifier is held.
      await page.keyboard.down('Alt');
      const legend = await page.evaluate(() => ({cls: document.body.className, text: document.getElementById('kbd-hints').innerText, shown: getComputedStyle(document.getElementById('kbd-hints')).display}));
      await page.keyboard.up('Alt');
      assert.match(legend.cls, /src-link/);
      assert.match(legend.text, /Alt\s*\+ click — view source/);
      assert.notStrictEqual(legend.shown, 'none');
      const odd = await popupOf(async () => page.click(await nodeSel(ODD), {modifiers: ['Alt']}));
      assert.strictEqual(odd.url, blob('dir%20with%20space/a%23b%25c.py'));
      assert.deepStrictEqual([odd.target, odd.features, odd.handle], ['_blank', 'noopener', false]);
      assert.ok(!routed.some((u) => u.includes('tok') || u.includes('user')), routed.join());
      assert.strictEqual(await page.evaluate(() => (document.getElementById('node-modal-overlay') || {hidden: true}).hidden), true);
      // Without a git origin, Alt-click does nothing.
      await open(own.bare, '?tier=file&group=_root&depth=1');
      const pages = ctx.pages().length;
      await page.click(await nodeSel(CLI), {modifiers: ['Alt']});
      // The click is handled when it returns: no window was asked for.
      assert.deepStrictEqual(await page.evaluate(() => window.__opened), []);
      assert.strictEqual(ctx.pages().length, pages);
      clean();
    });

    await t.test('the node modal: fields, source link, tooltips, selection by Space', async () => {
      await open(own.origin, '?tier=file&group=_root&depth=1');
      await page.click(await nodeSel(CLI));
      await page.waitForSelector('#node-modal-overlay:not([hidden])');
      const info = await page.evaluate(() => {
        const a = document.querySelector('#node-modal-body a');
        return {url: location.search, head: document.getElementById('node-modal-hdr-title').innerText,
          href: a.getAttribute('href'), rel: a.getAttribute('rel'), target: a.getAttribute('target'), link: a.textContent,
          html: document.getElementById('node-modal-overlay').innerHTML, rows: [...document.querySelectorAll('#node-modal-body th')].map((x) => x.textContent),
          header: !!document.querySelector('#node-modal-overlay header')};
      });
      assert.match(info.url, /node=%7Btarget%7D%2Fcli\.py/);
      assert.match(info.head, /root\s*›\s*cli\.py/);
      assert.strictEqual(info.href, blob('cli.py'));
      assert.strictEqual(info.rel, 'noopener noreferrer');
      assert.strictEqual(info.target, '_blank');
      assert.strictEqual(info.link, 'host.example ↗');
      assert.ok(!info.html.includes('tok@') && !info.html.includes('user:'), 'credentials stay out of the page');
      assert.deepStrictEqual(info.rows.slice(0, 3), ['Path', 'Source', 'kind']);
      assert.ok(!info.rows.includes('status'), 'no status row with one snapshot');
      assert.ok(info.header, 'the page header rides in the modal');
      // Tooltips: the path's absolute location, a metric's description.
      // The delay is measured in the page, from the pointer's arrival on the
      // row to the tooltip showing, so that a slow test run cannot shorten it.
      await page.evaluate(() => {
        const tt = document.getElementById('tt'), th = document.querySelector('#node-modal-body tr.nm-path th');
        const seen = window.__tipDelay = {over: null, shown: null};
        th.addEventListener('mouseover', () => { if (seen.over === null) seen.over = performance.now(); });
        new MutationObserver((_, obs) => { if (!tt.hidden && seen.over !== null) { seen.shown = performance.now() - seen.over; obs.disconnect(); } })
          .observe(tt, {attributes: true, attributeFilter: ['hidden']});
      });
      await page.hover('#node-modal-body tr.nm-path th');
      const delay = await until(() => page.evaluate(() => window.__tipDelay.shown), 'the tooltip of the path', {ok: (v) => v !== null});
      assert.ok(delay >= 250, `shown only after its delay, not after ${delay} ms`);
      assert.match(await tooltip(), /\/flat\/cli\.py/);
      await page.hover('#node-modal-body tr[data-tip-formula] th');
      const metric = await until(() => page.evaluate(() => ({text: document.getElementById('tt').innerText, formula: !!document.querySelector('#tt:not([hidden]) .tt-formula')})),
        'the tooltip of a metric', {ok: (v) => v.formula});
      assert.ok(metric.formula, metric.text);
      // Space toggles the selection everywhere the node shows.
      await page.mouse.move(5, 5);
      await page.keyboard.press(' ');
      const sel = () => page.evaluate((id) => [document.getElementById('node-modal-cb').checked, _ntSelected.files.has(id),
        document.querySelector('.diag-central').classList.contains('diag-selected'), mapNodeEl('files', id).classList.contains('node-selected'), scrollY], CLI);
      assert.deepStrictEqual(await sel(), [true, true, true, true, 0]);
      await page.keyboard.press(' ');
      assert.deepStrictEqual(await sel(), [false, false, false, false, 0]);
      await shot('modal');
      clean();
    });

    await t.test('the diagram: copies, selection, source lines and navigation', async () => {
      const cards = await page.evaluate(() => [...document.querySelectorAll('#node-modal-diagram [data-diag-node]')].map((g) => g.getAttribute('data-diag-node')).sort());
      assert.deepStrictEqual(cards, [ODD, 'ext:sys', '{target}/config.py', '{target}/helpers.py'].sort());
      // A click on the title copies the name and shows it for a second.
      const central = await recordChanges(page, '#node-modal-diagram .diag-central', '.diag-copied-text');
      await page.click('#node-modal-diagram .diag-central .diag-title');
      assert.deepStrictEqual(await page.evaluate(() => window.__copied), ['cli.py']);
      const copied = (await until(central, 'the copied note', {ok: (v) => v.some((c) => /(^| )copied( |$)/.test(c.cls))})).find((c) => /(^| )copied( |$)/.test(c.cls));
      assert.match(copied.text, /^cli\.py copied$/);
      await until(() => page.evaluate(() => !document.querySelector('.diag-central').classList.contains('copied')), 'the copied note to go');
      const card = (id) => `#node-modal-diagram [data-diag-node="${id}"] .diag-card-box`;
      await page.click(card('{target}/config.py'), {modifiers: ['Shift']});
      assert.ok(await page.evaluate(() => document.querySelector('[data-diag-node="{target}/config.py"]').classList.contains('diag-selected') && _ntSelected.files.has('{target}/config.py')));
      await page.click(card('{target}/config.py'), {modifiers: ['Shift']});
      // Modifier clicks on an external card do nothing.
      const before = ctx.pages().length;
      await page.click(card('ext:sys'), {modifiers: ['Alt']});
      await page.click(card('ext:sys'), {modifiers: ['Shift']});
      // Both clicks are handled when they return: no window was asked for.
      assert.deepStrictEqual(await page.evaluate(() => window.__opened), []);
      assert.strictEqual(ctx.pages().length, before);
      assert.ok(!(await page.evaluate(() => _ntSelected.files.has('ext:sys'))));
      // The caller's source opens at the line of its use.
      const odd = await popupOf(() => page.click(`#node-modal-diagram [data-diag-node="${ODD}"] .diag-card-box`, {modifiers: ['Alt']}));
      assert.strictEqual(odd.url, blob('dir%20with%20space/a%23b%25c.py', 7));
      assert.deepStrictEqual([odd.target, odd.features, odd.handle], ['_blank', 'noopener', false]);
      // A plain click opens the neighbour; closing there drills into its folder.
      await page.click(`#node-modal-diagram [data-diag-node="${ODD}"] .diag-card-box`);
      const now = await page.evaluate(() => ({head: document.getElementById('node-modal-hdr-title').innerText, url: location.search,
        href: document.querySelector('#node-modal-body a').getAttribute('href')}));
      assert.match(now.head, /dir with space\s*›\s*a#b%c\.py/);
      assert.match(now.url, /node=%7Btarget%7D%2Fdir\+with\+space%2Fa%23b%25c\.py/);
      assert.strictEqual(now.href, blob('dir%20with%20space/a%23b%25c.py'));
      await page.keyboard.press('Escape');
      await mapReady();
      assert.deepStrictEqual(await page.evaluate(() => [document.getElementById('node-modal-overlay').hidden, drillGroup, !!document.querySelector('body > header')]), [true, 'dir with space', true]);
      // Closing on a file of the folder the modal was opened in leaves the map.
      await page.click(await nodeSel(ODD));
      await page.waitForSelector('#node-modal-overlay:not([hidden])');
      await page.mouse.click(3, 790);
      assert.deepStrictEqual(await page.evaluate(() => [document.getElementById('node-modal-overlay').hidden, drillGroup, location.search.includes('node=')]), [true, 'dir with space', false]);
      clean();
    });

    await t.test('the modal follows the side shown', async () => {
      await open(h.pages.diff, '?node=' + encodeURIComponent('{target}/gone.py'));
      await page.waitForSelector('#node-modal-overlay:not([hidden])');
      assert.strictEqual(await page.evaluate(() => document.getElementById('node-modal-body').innerText.trim()), 'Not present in the current snapshot.');
      assert.strictEqual(await page.evaluate(() => document.getElementById('node-modal-cb-wrap').hidden), true);
      await page.keyboard.press('t');
      const info = await page.evaluate(() => ({side: viewSide, rows: [...document.querySelectorAll('#node-modal-body tr')].map((r) => r.innerText.replace(/\s+/g, ' ')),
        badge: [...document.querySelectorAll('#node-modal-hdr-title .nm-badge')].map((b) => b.textContent), cards: document.querySelectorAll('#node-modal-diagram [data-diag-node]').length}));
      assert.strictEqual(info.side, 'baseline');
      assert.ok(info.rows.includes('status removed'), JSON.stringify(info.rows));
      assert.ok(info.badge.includes('Baseline'), JSON.stringify(info.badge));
      assert.ok(info.cards >= 1);
      await page.keyboard.press('Escape');
      clean();
    });

    await t.test('hostile texts across map, modal, diagram and tooltips stay text', async () => {
      await open(h.pages.hostile, '?tier=file&group=_root&depth=1');
      const files = await page.evaluate(() => unionGraph('files').nodes.map((n) => n.id));
      for (const id of files.slice(0, 3)) { const sel = await nodeSel(id); await page.hover(sel); await hoverSettled(sel); }
      assert.ok((await bar()).includes('<img src=x'), await bar());
      const evil = files.find((id) => id.includes('|'));
      await page.click(await nodeSel(evil));
      await page.waitForSelector('#node-modal-overlay:not([hidden])');
      for (const sel of ['#node-modal-body tr[data-tip] th', '#node-modal-body tr[data-tip-formula] th', '#node-modal-diagram .diag-card:not(.diag-central) .diag-name', '#node-modal-diagram .diag-kind']) {
        if (!(await page.$(sel))) continue;
        await page.hover(sel);
        assert.ok((await tooltipShown(sel)) !== null, sel);
      }
      await page.hover('#node-modal-body tr[data-tip-formula] th');
      assert.ok((await tooltipShown('a metric')).includes('</script><script>window.__pwned=2</script>'), await tooltip());
      await page.click('#node-modal-diagram .diag-central .diag-row[data-tip-title="path"] text');
      const info = await page.evaluate(() => ({
        pwned: window.__pwned, imgs: document.querySelectorAll('img').length, scripts: document.querySelectorAll('script').length,
        foreign: document.querySelectorAll('svg a, [onerror], [onclick], [onload], iframe, object').length,
        head: document.getElementById('node-modal-hdr-title').innerText, copied: window.__copied,
        href: (document.querySelector('#node-modal-body a') || {}).href || null,
      }));
      assert.strictEqual(info.pwned, undefined);
      assert.strictEqual(info.imgs, 0);
      assert.strictEqual(info.scripts, 2 + 3 + 21);
      assert.strictEqual(info.foreign, 0);
      assert.ok(info.head.includes('<img src=x onerror=window.__pwned=1>'), info.head);
      assert.ok(info.copied[0].startsWith('<img src=x onerror=window.__pwned=1> <|script><script>'), JSON.stringify(info.copied));
      assert.ok(info.href === null || info.href.startsWith('https://x/'), info.href);
      assert.deepStrictEqual(dialogs, []);
      await shot('hostile-modal');
      clean();
    });
  } finally {
    assert.deepStrictEqual(requests, []);
    await h.close();
  }
});
