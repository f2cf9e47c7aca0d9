// The node modal's link to a file on the git host, in headless Chromium, on
// pages `vorlix report` writes of a package's folder of a git checkout: the
// link names the file from the top of the repository, where the host holds
// it, from wherever the report was made; a snapshot that does not record
// where its folder stands in the checkout links as before, from the folder.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {execFileSync} = require('node:child_process');
const {skip, vorlix, openBrowser} = require('./harness.js');

const ORIGIN = 'https://github.com/acme/mono.git';
const WEB = 'https://github.com/acme/mono';

// git in `cwd` with an identity of its own and nothing of the caller's
// configuration; its output.
function git(cwd, args) {
  const env = Object.assign({}, process.env, {GIT_CONFIG_NOSYSTEM: '1', GIT_CONFIG_GLOBAL: '/dev/null', LC_ALL: 'C'});
  for (const key of ['GIT_DIR', 'GIT_WORK_TREE', 'GIT_INDEX_FILE']) delete env[key];
  return execFileSync('git', ['-c', 'user.name=t', '-c', 'user.email=t@example.com', '-c', 'init.defaultBranch=main',
    '-c', 'commit.gpgsign=false', ...args], {cwd, env, stdio: ['ignore', 'pipe', 'pipe']}).toString();
}

// A checkout of one Python package, packages/p, with an origin on GitHub.
function makeCheckout(repo) {
  const put = (rel, text) => {
    fs.mkdirSync(path.dirname(path.join(repo, rel)), {recursive: true});
    fs.writeFileSync(path.join(repo, rel), text);
  };
  put('README.md', '# mono\n');
  put('packages/p/pyproject.toml', '[project]\nname = "p"\n');
  put('packages/p/pkg/__init__.py', '');
  put('packages/p/pkg/a.py', 'from pkg import b\n\n\ndef f():\n    return b.g()\n');
  put('packages/p/pkg/b.py', 'def g():\n    return 1\n');
  git(repo, ['init', '-q']);
  git(repo, ['add', '.']);
  git(repo, ['commit', '-q', '-m', 'first']);
  git(repo, ['remote', 'add', 'origin', ORIGIN]);
  return git(repo, ['rev-parse', '--short=12', 'HEAD']).trim();
}

let gitThere = true;
try { execFileSync('git', ['--version'], {stdio: 'ignore'}); } catch (e) { gitThere = false; }

test('source links name a package\'s files from the top of the repository', {skip: skip || (!gitThere && 'git is not on the search path')}, async (t) => {
  const dir = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'vorlix-links-')));
  const repo = path.join(dir, 'mono');
  const pkg = path.join(repo, 'packages/p');
  const out = path.join(dir, 'out');
  fs.mkdirSync(out);
  const commit = makeCheckout(repo);
  const report = (cwd, input, name) => {
    vorlix(cwd, ['report', input, '--plugins', 'python', '--output.json.path', path.join(out, name + '.json'),
      '--output.html.path', path.join(out, name + '.html')]);
    return path.join(out, name);
  };
  const b = await openBrowser('vorlix-links-profile-');
  const {page, problems, requests, open} = b;
  // The modal's "Source" link of a file on the page (pkg/a.py by default).
  const sourceLink = async (html, id) => {
    await open(html, '?node=' + encodeURIComponent(id || '{target}/pkg/a.py'));
    await page.waitForSelector('#node-modal-overlay:not([hidden])');
    return page.evaluate(() => {
      const a = document.querySelector('#node-modal-body a');
      return a ? a.getAttribute('href') : null;
    });
  };

  try {
    await t.test('a report of the package, made there, from another folder and from /', async () => {
      const places = [[pkg, '.', 'there'], [dir, pkg, 'elsewhere'], ['/', pkg, 'root']];
      for (const [cwd, input, name] of places) {
        const made = report(cwd, input, name);
        const snapshot = JSON.parse(fs.readFileSync(made + '.json', 'utf8'));
        assert.strictEqual(snapshot.git.prefix, 'packages/p', name);
        assert.strictEqual(await sourceLink(made + '.html'), `${WEB}/blob/${commit}/packages/p/pkg/a.py`, name);
      }
      // At the top, the path below it is the path in the repository.
      const top = report(repo, '.', 'top');
      assert.strictEqual(JSON.parse(fs.readFileSync(top + '.json', 'utf8')).git.prefix, undefined);
      assert.strictEqual(await sourceLink(top + '.html', '{target}/packages/p/pkg/a.py'), `${WEB}/blob/${commit}/packages/p/pkg/a.py`);
    });

    await t.test('a snapshot that does not record its place links from its folder', async () => {
      const snapshot = JSON.parse(fs.readFileSync(path.join(out, 'there.json'), 'utf8'));
      delete snapshot.git.prefix;
      fs.writeFileSync(path.join(out, 'older.json'), JSON.stringify(snapshot));
      vorlix(out, ['report', path.join(out, 'older.json'), '--output.html.path', path.join(out, 'older.html')]);
      assert.strictEqual(await sourceLink(path.join(out, 'older.html')), `${WEB}/blob/${commit}/pkg/a.py`);
    });

    // A place read back is used only where it is a plain path below the
    // top; a folder whose name is no UTF-8 is linked by its bytes.
    await t.test('a recorded place is used only where it stays below the top', async () => {
      const places = [
        [{prefix: '../../../../evil/x/blob/m'}, `${WEB}/blob/${commit}/pkg/a.py`],
        [{prefix: 'a/../../b'}, `${WEB}/blob/${commit}/pkg/a.py`],
        [{prefix: '\uFFFD\uFFFD-bad', prefix_bytes: '%FF%FE-bad'}, `${WEB}/blob/${commit}/%FF%FE-bad/pkg/a.py`],
        [{prefix: 'p', prefix_bytes: '..%2F..%2Fevil'}, `${WEB}/blob/${commit}/pkg/a.py`],
        [{prefix: '\uFFFD\uFFFD-bad'}, null],
      ];
      for (const [i, [place, want]] of places.entries()) {
        const snapshot = JSON.parse(fs.readFileSync(path.join(out, 'there.json'), 'utf8'));
        delete snapshot.git.prefix;
        Object.assign(snapshot.git, place);
        const name = path.join(out, `placed-${i}`);
        fs.writeFileSync(name + '.json', JSON.stringify(snapshot));
        vorlix(out, ['report', name + '.json', '--output.html.path', name + '.html']);
        assert.strictEqual(await sourceLink(name + '.html'), want, JSON.stringify(place));
      }
    });
    assert.deepStrictEqual(problems, [], 'console errors');
    assert.deepStrictEqual(requests, [], 'requests beyond the page');
  } finally {
    await b.closeBrowser();
    fs.rmSync(dir, {recursive: true, force: true});
  }
});
