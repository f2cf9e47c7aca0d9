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

// The address of one file at a reference, with an optional line anchor;
// `place`, when given, is the folder below the top of the repository that
// holds `relative`, already encoded (encodedPlace).
function gitSourceUrl(base, ref, relative, line, place) {
  var segs = String(relative).split('/').map(encodeURIComponent).join('/');
  if (place) segs = place + '/' + segs;
  var url = base + '/' + (isGitHubBase(base) ? 'blob' : '-/blob') + '/' + ref + '/' + segs;
  return line ? url + '#L' + line : url;
}

function sideGit() {
  var h = activeHeader();
  return h && h.git && typeof h.git === 'object' ? h.git : {};
}

// The bytes a snapshot's record of a place stands for (`git.prefix_bytes`,
// "%FF%FE-bad": printable ASCII, "%" and two hex digits for a byte), or
// null when it is not one.
function placeRecordBytes(record) {
  if (typeof record !== 'string') return null;
  var out = [];
  for (var i = 0; i < record.length; i++) {
    var c = record.charCodeAt(i);
    if (c <= 0x20 || c >= 0x7f) return null;
    if (c !== 0x25) { out.push(c); continue; }
    var hex = record.substr(i + 1, 2);
    if (!/^[0-9A-Fa-f]{2}$/.test(hex)) return null;
    out.push(parseInt(hex, 16));
    i += 2;
  }
  return out;
}

// A text's UTF-8 bytes (a lone surrogate as U+FFFD).
function utf8Bytes(text) {
  var out = [];
  for (var i = 0; i < text.length; i++) {
    var cp = text.charCodeAt(i);
    if (cp >= 0xd800 && cp <= 0xdbff && i + 1 < text.length) {
      var low = text.charCodeAt(i + 1);
      if (low >= 0xdc00 && low <= 0xdfff) { cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00); i++; }
    }
    if (cp >= 0xd800 && cp <= 0xdfff) cp = 0xfffd;
    if (cp < 0x80) out.push(cp);
    else if (cp < 0x800) out.push(0xc0 | (cp >> 6), 0x80 | (cp & 63));
    else if (cp < 0x10000) out.push(0xe0 | (cp >> 12), 0x80 | ((cp >> 6) & 63), 0x80 | (cp & 63));
    else out.push(0xf0 | (cp >> 18), 0x80 | ((cp >> 12) & 63), 0x80 | ((cp >> 6) & 63), 0x80 | (cp & 63));
  }
  return out;
}

// Whether a place (bytes) is a plain relative path below the top of a
// checkout, as the program judges it (cli/check/checkout_prefix.hpp): not
// absolute, no segment empty, "." or "..", whether a backslash is read as
// a separator or not, and no control character (C0, DEL, C1).
function plainPrefix(bytes) {
  var start = 0;
  var dots = function (seg) { return seg.length <= 2 && seg.every(function (b) { return b === 0x2e; }); };
  for (var i = 0; i < bytes.length; i++) {
    var b = bytes[i];
    if (b === 0x2f || b === 0x5c) {
      if (dots(bytes.slice(start, i))) return false;
      start = i + 1;
    } else if (b < 0x20 || b === 0x7f || (b === 0xc2 && bytes[i + 1] >= 0x80 && bytes[i + 1] <= 0x9f)) {
      return false;
    }
  }
  return bytes.length === 0 || !dots(bytes.slice(start));
}

// The place of the side's folder below the top of its checkout, as bytes:
// those `prefix_bytes` records where it has them, else `prefix`'s. A place
// that is no plain path below the top, or a record that is not one, is not
// used ([]: files are named from the folder, as where none is recorded);
// null for one known only repaired (it holds U+FFFD), which names no file.
function checkoutPlace(git) {
  var bytes = [];
  if (typeof git.prefix_bytes === 'string' && git.prefix_bytes) bytes = placeRecordBytes(git.prefix_bytes) || [];
  else if (typeof git.prefix === 'string') bytes = utf8Bytes(git.prefix);
  if (!plainPrefix(bytes)) return [];
  for (var i = 0; i + 2 < bytes.length; i++) {
    if (bytes[i] === 0xef && bytes[i + 1] === 0xbf && bytes[i + 2] === 0xbd) return null;
  }
  return bytes;
}

// A place's bytes as a path of an address: each byte that is not unreserved
// percent-encoded, "/" between segments.
function encodedPlace(bytes) {
  var out = '';
  bytes.forEach(function (b) {
    var c = String.fromCharCode(b);
    out += b === 0x2f || /[A-Za-z0-9\-._~]/.test(c) ? c : '%' + (b < 16 ? '0' : '') + b.toString(16).toUpperCase();
  });
  return out;
}

// A file of the analysed folder is named from the top of the repository:
// below the folder's place in its checkout when the snapshot records one
// that is a plain path below the top (`git.prefix`, "packages/api", its
// bytes in `git.prefix_bytes` where they are no UTF-8), else from the
// folder itself, as a snapshot taken at the top, or one that does not
// record its place, names it. A path holding U+FFFD, which may stand for
// bytes that are no UTF-8, names no file.
function nodeSourceUrl(node, level, line) {
  if (!node || isExternalNode(node, level)) return null;
  var rel = relPath(node.id);
  if (!rel || rel.indexOf('\uFFFD') >= 0) return null;
  var git = sideGit(), base = gitWebBase(git.origin);
  if (!base) return null;
  var place = /^\{target\}\//.test(String(node.id)) ? checkoutPlace(git) : [];
  if (!place) return null;
  var ref = sourceRef(git);
  if (!ref) return null;
  return gitSourceUrl(base, ref, rel, line, encodedPlace(place));
}

// The reference a link names, the commit, else the branch, else "HEAD",
// each segment encoded; none for one that is no plain path (as no ref git
// makes is: "..", "." or an empty segment, a control), which would lead
// the link out of the repository.
function sourceRef(git) {
  var ref = String(git.commit || git.branch || 'HEAD');
  if (!ref || !plainPrefix(utf8Bytes(ref))) return null;
  return ref.split('/').map(encodeURIComponent).join('/');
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
