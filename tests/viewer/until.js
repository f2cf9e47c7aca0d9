// Waiting on the page instead of sleeping: the page's hover, tooltip and
// copy feedback run on timers, and a loaded machine may run them late.
'use strict';
const assert = require('node:assert');

// Polls `probe` (an async function, usually a `page.evaluate`) until `ok`
// accepts its value and returns that value; fails naming `what` it waited
// for and the last value seen.
async function until(probe, what, {ok = Boolean, timeout = 10000} = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await probe();
    if (ok(value)) return value;
    if (Date.now() > end) throw new assert.AssertionError({message: `timed out after ${timeout} ms waiting for ${what}; last value: ${JSON.stringify(value)}`});
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// The viewBox of the active map once its zoom animation has ended: the
// same over three animation frames (the first frame of an animation may
// not move yet).
function settledViewBox(page) {
  return page.evaluate(() => new Promise((resolve) => {
    const svg = document.querySelector('.view.active svg');
    let last = svg.getAttribute('viewBox'), still = 0;
    const tick = () => requestAnimationFrame(() => {
      const now = svg.getAttribute('viewBox');
      still = now === last ? still + 1 : 0;
      last = now;
      if (still >= 2) resolve(now); else tick();
    });
    tick();
  }));
}

// Records the element of `sel` each time it or its content changes: its
// class and the text of its `part` (itself without one). Returns a reader
// of the records so far, so that feedback shown for a while is seen even
// when the test looks late.
async function recordChanges(page, sel, part) {
  await page.evaluate(([sel, part]) => {
    const el = document.querySelector(sel);
    const log = (window.__changes = window.__changes || {})[sel] = [];
    const take = () => log.push({cls: el.getAttribute('class') || '', text: (part ? el.querySelector(part) : el).textContent});
    new MutationObserver(take).observe(el, {attributes: true, childList: true, characterData: true, subtree: true});
  }, [sel, part || null]);
  return () => page.evaluate((sel) => window.__changes[sel], sel);
}

module.exports = {until, settledViewBox, recordChanges};
