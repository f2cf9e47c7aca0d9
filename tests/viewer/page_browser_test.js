// The report page in headless Chromium: pages written by the real
// `vorlix report` from snapshots derived from a fixture run (two languages,
// a functions level, a baseline, a 501-node group, nested folders, crates,
// hostile texts).
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const {HOSTILE, skip, launch, until, settledViewBox} = require('./harness.js');

test('the report page in a browser', {skip}, async (t) => {
  const {dir, pages, ctx, page, problems, dialogs, requests, mapReady, open, shot, clean, close} = await launch(t);
  const positions = () => page.evaluate(() => {
    const out = {};
    document.querySelectorAll('.view.active .svg-frame g.node').forEach((g) => {
      if (g.style.display === 'none' || getComputedStyle(g).display === 'none') return;
      const b = g.getBBox();
      out[g.dataset.drawn] = [Math.round(b.x), Math.round(b.y)];
    });
    return out;
  });

  try {
    await t.test('a single snapshot draws its map in review mode', async () => {
      const t0 = Date.now();
      await open(pages.single);
      const info = await page.evaluate(() => ({
        nodes: document.querySelectorAll('.view.active .svg-frame svg g.node').length,
        review: document.body.classList.contains('mode-review'),
        toggleHidden: document.getElementById('meta-mode').hidden,
        baselineHidden: document.querySelector('.snap-group[data-snap="baseline"]').hidden,
        title: document.getElementById('title').textContent,
        version: document.querySelector('.header-ver').textContent,
        side: viewSide, url: location.search, state: history.state,
      }));
      assert.ok(info.nodes >= 3, JSON.stringify(info));
      assert.strictEqual(info.review, true);
      assert.strictEqual(info.toggleHidden, true);
      assert.strictEqual(info.baselineHidden, true);
      assert.strictEqual(info.title, 'flat');
      assert.strictEqual(info.version, 'v5.0.4');
      assert.strictEqual(info.side, 'current');
      // A fresh load keeps its address and records the view in the entry.
      assert.strictEqual(info.url, '');
      assert.strictEqual(info.state.level, 'files');
      assert.strictEqual(info.state.side, 'current');
      t.diagnostic(`load to first map: ${Date.now() - t0} ms`);
      // The "t" key does nothing with one snapshot.
      await page.keyboard.press('t');
      assert.strictEqual(await page.evaluate(() => viewSide), 'current');
      await shot('single');
      clean();
    });

    await t.test('zoom keeps the drawing and fit returns to the natural view', async () => {
      const before = await page.evaluate(() => document.querySelector('.view.active svg').getAttribute('viewBox'));
      await page.evaluate(() => document.querySelector('.view.active .zoom-btn[data-zoom="in"]').click());
      const zoomed = await settledViewBox(page);
      const w = (vb) => Number(vb.split(' ')[2]);
      assert.ok(Math.abs(w(zoomed) - w(before) * 0.667) < 1, `${before} -> ${zoomed}`);
      for (let i = 0; i < 8; i++) {
        await page.evaluate(() => document.querySelector('.view.active .zoom-btn[data-zoom="out"]').click());
        await settledViewBox(page);
      }
      const out = await page.evaluate(() => ({vb: document.querySelector('.view.active svg').getAttribute('viewBox'), n: document.querySelector('.view.active .svg-frame')._naturalVB}));
      assert.ok(w(out.vb) <= 4 * out.n.w + 1, JSON.stringify(out));
      await page.evaluate(() => document.querySelector('.view.active .zoom-btn[data-zoom="fit"]').click());
      assert.strictEqual(await settledViewBox(page), before);
      // Fullscreen carries the header in a bar over the map and gives it back.
      // The controls show while the pointer is in the map's right-hand zone.
      await page.mouse.move(1240, 400);
      await page.click('.view.active .zoom-btn[data-zoom="fullscreen"]');
      // The page moves the header on its fullscreenchange handler, which may
      // run after fullscreenElement is set: wait for the move itself.
      await page.waitForFunction(() => !!document.fullscreenElement);
      await page.waitForFunction(() => !!document.querySelector('.frame-wrap > .fs-bar > header') && !!document.querySelector('.frame-wrap > #tt'));
      await page.evaluate(() => document.exitFullscreen());
      await page.waitForFunction(() => !document.fullscreenElement);
      await page.waitForFunction(() => document.querySelectorAll('.fs-bar').length === 0);
      assert.strictEqual(await page.evaluate(() => document.body.firstElementChild.tagName + ' ' + !!document.querySelector('body > #tt') + ' ' + document.querySelectorAll('.fs-bar').length), 'HEADER true 0');
      assert.strictEqual(await settledViewBox(page), before);
      clean();
    });

    await t.test('two languages and a functions level', async () => {
      await open(pages.two);
      const info = await page.evaluate(() => ({
        langs: [...document.querySelectorAll('#lang-switch option')].map((o) => o.value),
        langHidden: document.getElementById('lang-switch').hidden, lang: currentLang(),
      }));
      assert.deepStrictEqual(info.langs, ['go', 'python']);
      assert.strictEqual(info.langHidden, false);
      await page.selectOption('#lang-switch', 'go');
      await mapReady();
      const go = await page.evaluate(() => ({
        levels: [...document.querySelectorAll('#report-switch a')].map((a) => a.textContent),
        frames: [...document.querySelectorAll('.svg-frame')].map((f) => f.id), url: location.search,
      }));
      assert.deepStrictEqual(go.levels, ['Files', 'Functions']);
      assert.deepStrictEqual(go.frames, ['frame-files', 'frame-go-functions']);
      assert.match(go.url, /lang=go/);
      await page.click('#report-switch a[data-level="functions"]');
      await mapReady();
      assert.strictEqual(await page.evaluate(() => currentLevel()), 'functions');
      assert.match(await page.evaluate(() => location.search), /level=functions/);
      await page.goBack();
      await mapReady();
      assert.strictEqual(await page.evaluate(() => currentLevel()), 'files');
      await shot('two-languages');
      clean();
    });

    await t.test('drilling, the breadcrumb and back/forward', async () => {
      await open(pages.two, '?lang=go&level=files');
      const overview = await page.evaluate(() => ({group: drillGroup, url: location.search}));
      assert.strictEqual(overview.group, null);
      // Drill into the first group box of the overview.
      const box = await page.evaluate(() => {
        const g = [...document.querySelectorAll('.view.active .svg-frame g.node')].find((n) => dotEntry(n.dataset.drawn).kind === 'group');
        return g ? g.dataset.drawn : null;
      });
      assert.ok(box, 'a group box is drawn');
      await page.click(`.view.active .svg-frame g.node[data-drawn="${box}"]`);
      await mapReady();
      const drilled = await page.evaluate(() => ({group: drillGroup, url: location.search, crumbs: document.querySelector('.view.active .drill-breadcrumb').innerText}));
      assert.ok(drilled.group !== null, JSON.stringify(drilled));
      assert.match(drilled.url, /group=/);
      // The focus's one neighbour folder shows as an expanded section, no collapse symbol.
      const fan = await page.evaluate(() => [...document.querySelectorAll('.view.active .fan-section')].map((sec) => ({
        cls: sec.getAttribute('class'), text: [...sec.querySelectorAll('text')].map((x) => x.textContent), arrows: sec.querySelectorAll('.fan-arrow').length,
      })));
      assert.strictEqual(fan.length, 1, JSON.stringify(fan));
      assert.ok(/^(Fan-in|Fan-out)$/.test(fan[0].text[0]) && fan[0].text.length === 2 && / \(1\)$/.test(fan[0].text[1]), JSON.stringify(fan));
      assert.ok(fan[0].arrows >= 1);
      await shot('drilled-fan');
      await page.goBack();
      await mapReady();
      assert.strictEqual(await page.evaluate(() => drillGroup), null);
      await page.goForward();
      await mapReady();
      assert.strictEqual(await page.evaluate(() => drillGroup), drilled.group);
      await page.click('.view.active .drill-breadcrumb button[data-crumb="root"]');
      await mapReady();
      assert.strictEqual(await page.evaluate(() => drillGroup), null);
      clean();
    });

    await t.test('a drill by click shows what its address restores', async () => {
      // What the map shows: the focus and its digs, the drawn labels, the breadcrumb.
      const view = () => page.evaluate(() => ({
        group: drillGroup, drillDig, focusDig, url: location.search,
        drawn: [...document.querySelectorAll('.view.active .svg-frame g.node')].map((g) => g.textContent.trim()).sort(),
        crumbs: document.querySelector('.view.active .drill-breadcrumb').innerText.replace(/\s+/g, ' '),
      }));
      const boxOf = (prefix) => page.evaluate((prefix) => {
        const g = [...document.querySelectorAll('.view.active .svg-frame g.node')].find((n) => n.textContent.trim().startsWith(prefix));
        return g ? `.view.active .svg-frame g.node[data-drawn="${g.dataset.drawn}"]` : null;
      }, prefix);
      // "/app" one step below the top folders holds only app's own file;
      // on the crate tier one step out, "crates" is a folder of two crates.
      const cases = [
        {page: pages.nested, query: '?level=files&side=current&depth=1&tier=file', box: '/app (', group: 'app', files: 10},
        {page: pages.crates, query: '?level=files&tier=crate&depth=-1', box: 'crates (', group: 'crates', files: 3},
      ];
      for (const c of cases) {
        await open(c.page, c.query);
        const box = await boxOf(c.box);
        assert.ok(box, `a box ${c.box}…) in ${JSON.stringify(await view())}`);
        await page.click(box);
        await mapReady();
        const clicked = await view();
        assert.strictEqual(clicked.group, c.group);
        // The focus holds the whole folder, as its crumb counts it.
        assert.strictEqual(await page.evaluate(() => focusNodes(currentLevel()).length), c.files, JSON.stringify(clicked));
        assert.match(clicked.crumbs, new RegExp(`${c.group} ${c.files}\\b`), JSON.stringify(clicked));
        // A reload at the address, and Back then Forward, show the same view.
        await page.reload();
        await mapReady();
        assert.deepStrictEqual(await view(), clicked, 'reload');
        await page.goBack();
        await mapReady();
        assert.strictEqual(await page.evaluate(() => drillGroup), null);
        await page.goForward();
        await mapReady();
        assert.deepStrictEqual(await view(), clicked, 'back and forward');
      }
      clean();
    });

    await t.test('the language menu opens the other language at dig 0', async () => {
      await open(pages.two);
      await page.selectOption('#lang-switch', 'go');
      await mapReady();
      const boxes = () => page.evaluate(() => ({dig, group: drillGroup, url: location.search,
        drawn: [...document.querySelectorAll('.view.active .svg-frame g.node')].map((g) => g.textContent.trim()).sort()}));
      const go = await boxes();
      assert.deepStrictEqual([go.dig, go.group], [0, null]);
      assert.deepStrictEqual(go.drawn, ['/cmd (1)', '/pkg/a (1)', '/pkg/b (2)']);
      // The address records it as one level below the landing dig.
      assert.match(go.url, /lang=go&level=files&side=current&depth=1/);
      await page.reload();
      await mapReady();
      assert.deepStrictEqual(await boxes(), go);
      clean();
    });

    await t.test('a diff page: the side toggle keeps node positions', async () => {
      await open(pages.diff);
      const info = await page.evaluate(() => ({
        review: document.body.classList.contains('mode-review'), side: viewSide,
        statuses: unionGraph('files').nodes.map((n) => n.status).sort(),
        baseline: document.getElementById('meta-baseline-name').textContent,
      }));
      assert.strictEqual(info.review, false);
      assert.strictEqual(info.side, 'current');
      assert.ok(info.statuses.includes('added') && info.statuses.includes('removed'), info.statuses.join());
      assert.strictEqual(info.baseline, 'release');
      // Show every file so that positions can be compared.
      await page.evaluate(() => { tier = 'file'; dig = filesDig('files'); drillGroup = null; renderView(activeView(), {fit: true}); });
      await mapReady();
      const cur = await positions();
      await shot('diff-current');
      await page.keyboard.press('t');
      assert.strictEqual(await until(() => page.evaluate(() => viewSide), 'the baseline side', {ok: (v) => v === 'baseline'}), 'baseline');
      assert.match(await page.evaluate(() => location.search), /side=baseline/);
      const base = await positions();
      await shot('diff-baseline');
      const shared = Object.keys(cur).filter((k) => k in base);
      assert.ok(shared.length >= 2, JSON.stringify({cur, base}));
      for (const k of shared) assert.deepStrictEqual(base[k], cur[k], k);
      assert.notDeepStrictEqual(Object.keys(cur).sort(), Object.keys(base).sort());
      // Circles sized by a metric in the drilled view keep their centres too.
      await page.evaluate(() => applyViewState({group: '_root', mode: 'sloc', tier: 'file'}, {rerender: true}));
      await mapReady();
      const centres = () => page.evaluate(() => [...document.querySelectorAll('.view.active .svg-frame g.node ellipse')]
        .map((e) => e.getAttribute('cx') + ',' + e.getAttribute('cy')).join(' '));
      const before = await centres();
      assert.ok(before.length > 0);
      await page.keyboard.press('t');
      assert.strictEqual(await centres(), before);
      await shot('diff-sized');
      clean();
    });

    await t.test('an upload without a snapshot is refused and changes nothing', async () => {
      const before = await page.evaluate(() => JSON.stringify([BASELINE && BASELINE.generated_at, CURRENT && CURRENT.generated_at]));
      const cases = [['empty.json', '{}'], ['nolang.json', '{"schema_version":"5.0"}'], ['page.html', '<html><body>nothing</body></html>'],
        ['list.json', '{"schema_version":"5.0","languages":[]}'], ['broken.json', '{"lang']];
      for (const [name, text] of cases) {
        dialogs.length = 0;
        fs.writeFileSync(path.join(dir, name), text);
        await page.setInputFiles('#input-baseline', path.join(dir, name));
        await until(() => dialogs.length, `the refusal of ${name}`);
        assert.strictEqual(dialogs.length, 1, name);
        if (name !== 'broken.json') assert.strictEqual(dialogs[0], 'Invalid snapshot file', name);
        assert.strictEqual(await page.evaluate(() => JSON.stringify([BASELINE && BASELINE.generated_at, CURRENT && CURRENT.generated_at])), before, name);
      }
      dialogs.length = 0;
      const old = JSON.parse(fs.readFileSync(path.join(dir, 'base.json'), 'utf8'));
      old.schema_version = '4.0';
      fs.writeFileSync(path.join(dir, 'old.json'), JSON.stringify(old));
      await page.setInputFiles('#input-baseline', path.join(dir, 'old.json'));
      await until(() => dialogs.length, 'the refusal of old.json');
      assert.deepStrictEqual(dialogs, ['snapshot schema_version "4.0" ≠ this viewer\'s "5.0" — regenerate the report with a matching vorlix version']);
      dialogs.length = 0;
      // A report page is accepted and takes its current snapshot.
      await page.setInputFiles('#input-baseline', pages.single);
      await mapReady();
      assert.deepStrictEqual(dialogs, []);
      clean();
    });

    await t.test('a group of 501 files asks before it is drawn', async () => {
      await open(pages.big, '?level=files&tier=file&group=big');
      const panel = await page.evaluate(() => {
        const p = document.querySelector('.view.active .big-graph');
        return p ? p.innerText : '';
      });
      assert.match(panel, /too many nodes: 501/);
      assert.match(panel, /Rendering the full diagram may be slow\. Render it anyway\?/);
      await shot('big-guard');
      const t0 = Date.now();
      await page.click('.view.active .big-graph-btn');
      await page.waitForSelector('.view.active .svg-frame svg', {timeout: 60000});
      t.diagnostic(`501-file layout after confirming: ${Date.now() - t0} ms`);
      assert.ok(await page.evaluate(() => document.querySelectorAll('.view.active .svg-frame g.node').length) >= 501);
      clean();
    });

    await t.test('hostile texts and a hostile address stay text', async () => {
      const q = '?lang=%3Cimg%20src%3Dx%20onerror%3Dwindow.__pwned%3D5%3E&level=x%22%5D%2C*&group=%22%5D%3Cb%3E&node=%3Cimg%3E&mode=%3Cb%3E'
        + '&tier=%3Cb%3E&depth=1e99&stat=%3Cimg%3E&side=%3Cb%3E&panel=%3Cb%3E&epsel=%22';
      for (const query of ['', q]) {
        await open(pages.hostile, query);
        const info = await page.evaluate(() => ({
          pwned: window.__pwned, imgs: document.querySelectorAll('img').length,
          scripts: document.querySelectorAll('script').length,
          bodyScripts: [...document.querySelectorAll('body script')].length,
          foreign: document.querySelectorAll('svg a, [onerror], [onclick], b').length,
          title: document.getElementById('title').textContent,
          nodes: document.querySelectorAll('.view.active .svg-frame g.node').length,
        }));
        assert.strictEqual(info.pwned, undefined, JSON.stringify(info));
        assert.strictEqual(info.imgs, 0);
        assert.strictEqual(info.foreign, 0);
        assert.strictEqual(info.scripts, 2 + 3 + 21);
        // The title is the target's last segment, shown as text, its line
        // feed escaped.
        assert.strictEqual(info.title, HOSTILE.split('/').pop().replace('\n', '\\n'));
        assert.ok(info.nodes >= 1, JSON.stringify(info));
        // The snapshot popup shows the git facts, command and versions as text.
        await page.click('.snap-group[data-snap="current"] .snap-edit');
        const popup = await page.evaluate(() => ({text: document.getElementById('snap-popup').innerText, imgs: document.querySelectorAll('img').length, pwned: window.__pwned}));
        assert.ok(popup.text.includes('</script><script>'), popup.text);
        assert.strictEqual(popup.imgs, 0);
        assert.strictEqual(popup.pwned, undefined);
        await page.keyboard.press('Escape');
        // Hovering and clicking nodes stays harmless.
        const drawn = await page.evaluate(() => [...document.querySelectorAll('.view.active .svg-frame g.node')].map((g) => g.dataset.drawn));
        for (const d of drawn.slice(0, 3)) await page.hover(`.view.active .svg-frame g.node[data-drawn="${d}"]`);
        assert.deepStrictEqual(dialogs, []);
        assert.strictEqual(await page.evaluate(() => window.__pwned), undefined);
      }
      await shot('hostile');
      clean();
    });
  } finally {
    await close();
  }
});
