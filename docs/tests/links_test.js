// The links of the README and of the guide pages: every relative link leads
// to a file of the repository and, where it names an anchor, to a heading of
// that file; every guide page is linked from the README, which stays short.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');

const root = path.resolve(__dirname, '..', '..');
const guide = path.join(root, 'docs', 'guide');

// The text with its fenced code blocks and code spans blanked (line breaks
// kept), so that what they quote is never taken for a link or a heading.
function withoutCode(text) {
  const blank = (s) => s.replace(/[^\n]/g, ' ');
  return text
    .replace(/^(```|~~~)[^\n]*\n[\s\S]*?^\1[ \t]*$/gm, blank)
    .replace(/(`+)(?!`)[\s\S]*?[^`]\1(?!`)/g, blank);
}

// The anchor a heading gets, as the Markdown renderers of GitHub and GitLab
// make it: lower case, punctuation dropped, each space a hyphen.
function slug(heading) {
  return heading
    .toLowerCase()
    .replace(/[^\p{L}\p{M}\p{N}\p{Pc} -]/gu, '')
    .replace(/ /g, '-');
}

// The anchors of a Markdown text's ATX headings; a repeated one takes -1, -2.
function anchors(text) {
  const seen = new Map();
  const out = new Set();
  // Headings are read from the text with only its code blocks blanked: a code
  // span in a heading is part of its anchor.
  const blocks = text.replace(/^(```|~~~)[^\n]*\n[\s\S]*?^\1[ \t]*$/gm, (s) => s.replace(/[^\n]/g, ' '));
  for (const match of blocks.matchAll(/^#{1,6}[ \t]+(.*?)[ \t#]*$/gm)) {
    const base = slug(match[1]);
    const count = seen.get(base) ?? 0;
    seen.set(base, count + 1);
    out.add(count === 0 ? base : `${base}-${count}`);
  }
  return out;
}

// The inline links of a Markdown text, [text](target), with their lines; the
// text may run over several lines.
function links(text) {
  const out = [];
  const plain = withoutCode(text);
  for (const match of plain.matchAll(/!?\[[^\]]*\]\(\s*<?([^)\s>]+)>?(?:\s+"[^"]*")?\s*\)/g)) {
    const line = plain.slice(0, match.index).split('\n').length;
    out.push({ target: match[1], line });
  }
  return out;
}

// What is wrong with each relative link of `file` (a path below the root),
// one line each; none when all lead somewhere.
function brokenLinks(file) {
  const text = fs.readFileSync(path.join(root, file), 'utf8');
  const faults = [];
  for (const { target, line } of links(text)) {
    if (/^[a-z][a-z0-9+.-]*:/i.test(target)) continue;  // a URL, mailto:
    const hash = target.indexOf('#');
    const linked = hash < 0 ? target : target.slice(0, hash);
    const anchor = hash < 0 ? null : decodeURIComponent(target.slice(hash + 1));
    const place = linked === '' ? path.join(root, file) : path.resolve(path.dirname(path.join(root, file)), decodeURIComponent(linked));
    const where = `${file}:${line}: ${target}`;
    if (path.relative(root, place).startsWith('..')) {
      faults.push(`${where} leads outside the repository`);
      continue;
    }
    if (!fs.existsSync(place)) {
      faults.push(`${where} names no file`);
      continue;
    }
    if (anchor !== null && !anchors(fs.readFileSync(place, 'utf8')).has(anchor)) {
      faults.push(`${where} names no heading of ${path.relative(root, place)}`);
    }
  }
  return faults;
}

const guidePages = fs.readdirSync(guide).filter((name) => name.endsWith('.md')).sort();

test('the reader finds links and anchors as a renderer does', () => {
  const cases = [
    { text: 'See [a](b.md).', links: ['b.md'] },
    { text: 'A link [over\ntwo lines](b.md#x) and ![a picture](p.png "title").', links: ['b.md#x', 'p.png'] },
    { text: 'In code: `[a](b.md)`, and ``[c](d.md)``.', links: [] },
    { text: '```sh\necho [a](b.md)\n```\nafter [c](d.md)', links: ['d.md'] },
  ];
  for (const c of cases) assert.deepEqual(links(c.text).map((l) => l.target), c.links, c.text);
  assert.deepEqual(
    [...anchors('# Gating in CI\n## What `report` writes\n## C# projects\n## C and C++ projects\n## A\n## A\n```\n# not a heading\n```\n')],
    ['gating-in-ci', 'what-report-writes', 'c-projects', 'c-and-c-projects', 'a', 'a-1'],
  );
});

test('there are guide pages', () => {
  assert.ok(guidePages.length > 0, `no page in ${guide}`);
});

test('every relative link of the README and of the guide leads to a file and a heading', () => {
  const files = ['README.md', 'HACKING.md', ...guidePages.map((name) => `docs/guide/${name}`)];
  const faults = files.flatMap(brokenLinks);
  assert.deepEqual(faults, []);
});

// The README is what a newcomer reads in a few minutes; the reference
// belongs in the guide.
test('the README stays a short page', () => {
  const lines = fs.readFileSync(path.join(root, 'README.md'), 'utf8').split('\n').length - 1;
  assert.ok(lines <= 300, `README.md has ${lines} lines; move the reference into docs/guide/`);
});

test('the README links every guide page', () => {
  const linked = new Set(
    links(fs.readFileSync(path.join(root, 'README.md'), 'utf8'))
      .map(({ target }) => target.split('#')[0])
      .filter((target) => target !== '')
      .map((target) => path.resolve(root, target)),
  );
  const unlinked = guidePages.filter((name) => !linked.has(path.join(guide, name)));
  assert.deepEqual(unlinked, []);
});
