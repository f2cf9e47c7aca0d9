// Source links: a node's file on the git host of the side shown, and the
// absolute path of a node on disk. Addresses are built from the snapshot's
// git origin only; user information in the origin never reaches a link.

function trimRepoPath(p) { return String(p).replace(/\.git\/?$/, '').replace(/\/$/, ''); }

// The web address of a repository from its remote, or null.
function gitWebBase(origin) {
  if (typeof origin !== 'string' || !origin) return null;
  var m = /^(https?):\/\/(?:[^\/@]*@)?(.+)$/i.exec(origin);
  if (m) return trimRepoPath(m[1].toLowerCase() + '://' + m[2]);
  m = /^ssh:\/\/(?:[^\/@]+@)?([^\/@]+)\/(.+)$/i.exec(origin);
  if (!m) m = /^(?:[^\/@:]+@)?([^\/@:]+):(?!\/\/)(.+)$/.exec(origin);
  if (m) {
    var path = trimRepoPath(m[2]).replace(/^\/+/, '');
    return path ? 'https://' + m[1] + '/' + path : null;
  }
  return null;
}

function isGitHubBase(base) { return /(^|\/)github\.com\//i.test(base + '/'); }

// The address of one file at a reference, with an optional line anchor.
function gitSourceUrl(base, ref, relative, line) {
  var segs = String(relative).split('/').map(encodeURIComponent).join('/');
  var url = base + '/' + (isGitHubBase(base) ? 'blob' : '-/blob') + '/' + ref + '/' + segs;
  return line ? url + '#L' + line : url;
}

function sideGit() {
  var h = activeHeader();
  return h && h.git && typeof h.git === 'object' ? h.git : {};
}

// A file of the analysed folder is named from the top of the repository:
// below the folder's place in its checkout when the snapshot records one
// (`git.prefix`, "packages/api"), else from the folder itself, as a
// snapshot taken at the top, or one that does not record its place, names
// it.
function nodeSourceUrl(node, level, line) {
  if (!node || isExternalNode(node, level)) return null;
  var rel = relPath(node.id);
  if (!rel) return null;
  var git = sideGit(), base = gitWebBase(git.origin);
  if (!base) return null;
  var prefix = typeof git.prefix === 'string' ? git.prefix.replace(/^\/+|\/+$/g, '') : '';
  if (prefix && /^\{target\}\//.test(String(node.id))) rel = prefix + '/' + rel;
  return gitSourceUrl(base, git.commit || git.branch || 'HEAD', rel, line);
}

// The line of the first flow edge from a neighbour to the central node,
// else the largest line of any such edge; null without one.
function connSourceLine(neighbourId, centralId, level) {
  var flowLine = null, maxLine = null;
  (activeGraph(level).edges || []).forEach(function (e) {
    if (e.source !== neighbourId || e.target !== centralId) return;
    var line = Number(e.line);
    if (!(line > 0)) return;
    if (flowLine === null && edgeIsFlow(level, e.kind)) flowLine = line;
    if (maxLine === null || line > maxLine) maxLine = line;
  });
  return flowLine !== null ? flowLine : maxLine;
}

// A value starting with a root token ("{target}/…") on the snapshot's disk.
function absPath(value) {
  var text = String(value === null || value === undefined ? '' : value);
  var m = /^\{([^}]*)\}\/([\s\S]*)$/.exec(text);
  if (!m) return text;
  var snap = activeHeader() || {}, roots = snap.roots && typeof snap.roots === 'object' ? snap.roots : {};
  var root = m[1] === 'target' ? (snap.target || own(roots, 'target')) : own(roots, m[1]);
  return typeof root === 'string' && root ? root + '/' + m[2] : text;
}

// Opens a node's source in a new tab that has no handle on this page.
function openSourceFor(id, level, line) {
  var node = sideNode(level, id);
  var url = nodeSourceUrl(node, level, line);
  if (url) window.open(url, '_blank', 'noopener');
}
