// Formatting and escaping helpers used by every view.

function pad2(n) { return (n < 10 ? '0' : '') + n; }
function fmtDate(s) {
  if (!s) return '';
  var d = new Date(s);
  if (isNaN(d.getTime())) return '';
  var y = String(d.getFullYear());
  while (y.length < 4) y = '0' + y;
  return y + '-' + pad2(d.getMonth() + 1) + '-' + pad2(d.getDate()) + ' ' + pad2(d.getHours()) + ':' + pad2(d.getMinutes()) + ':' + pad2(d.getSeconds());
}
function fmtDuration(ms) {
  var h = Math.floor(ms / 3600000), m = Math.floor(ms / 60000) % 60, s = Math.floor(ms / 1000) % 60;
  var parts = [];
  if (h) parts.push(h + 'h');
  if (m || h) parts.push(m + 'm');
  parts.push(s + 's');
  return parts.join(' ');
}
function groupDigits(text) {
  var neg = text[0] === '-';
  if (neg) text = text.slice(1);
  var dot = text.indexOf('.');
  var whole = dot < 0 ? text : text.slice(0, dot), rest = dot < 0 ? '' : text.slice(dot);
  return (neg ? '-' : '') + whole.replace(/\B(?=(\d{3})+(?!\d))/g, ',') + rest;
}
function fmtNum(v) {
  v = Number(v);
  if (v === 0) return '0';
  if (v >= 1e9) return Math.round(v / 1e9) + 'B';
  if (v >= 1e6) return Math.round(v / 1e6) + 'M';
  if (v >= 1e4) return Math.round(v / 1e3) + 'K';
  if (Math.abs(v) >= 100) return groupDigits(String(Math.round(v)));
  if (Number.isInteger(v)) return groupDigits(String(v));
  return groupDigits(String(Math.round(v * 10) / 10));
}
function fmtFull(v) {
  if (v === null || v === undefined) return null;
  return groupDigits(String(v));
}
function fmtMs(ms) {
  if (ms < 1000) return ms + ' ms';
  if (ms < 60000) return (ms / 1000).toFixed(1) + ' s';
  return Math.floor(ms / 60000) + 'm ' + Math.floor((ms % 60000) / 1000) + 's';
}
// Every text shown to people is escaped as the program escapes its own
// (escapeControls, below): a text put in as markup through escHtml, a
// tooltip through escTitle, one set as an element's text through
// escapeControls itself. escAttr leaves a value as it is, for the data
// attributes that carry ids and keys back to the scripts.
function escMarkup(s) { return String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;'); }
function escHtml(s) { return escMarkup(escapeControls(s === null || s === undefined ? '' : s, true)); }
function escAttr(s) { return escMarkup(s === null || s === undefined ? '' : s).replace(/"/g, '&quot;'); }
function escTitle(s) { return escAttr(escapeControls(s === null || s === undefined ? '' : s)); }

// Control characters made visible, as the program writes them in its own
// texts: C0 and DEL as \n, \r, \t or \xHH; C1 (U+0080 to U+009F, NEL
// among them), the line and paragraph separators U+2028 and U+2029, the
// characters that steer the direction of text (U+061C, U+200E, U+200F,
// U+202A to U+202E, U+2066 to U+2069) and those that take no room (U+180E,
// U+200B to U+200D, U+2060 to U+206F but the direction ones, U+FEFF, U+FFF9
// to U+FFFB, the tags U+E0000 to U+E007F) as \u{…}, the code point without
// leading zeros; hex digits in lower case. A line break in a file name must
// not start a line of its own in a prompt, nor an escape sequence steer a
// terminal, nor a hidden character carry words nobody sees. With
// `multiLine` (a description, a prompt, a template's prose) line feeds,
// tabs and a carriage return before a line feed stay.
//
// Ordinary writing keeps what it needs, as in the program: a joiner that
// joins (U+200D between two emoji of one sequence, a variation selector
// before it passed over; U+200C or U+200D between two letters or marks of
// one script that writes with joiners, never beside an ASCII character) and
// the tags of an emoji flag (U+1F3F4, one to seven tag letters or digits,
// U+E007F). The tables are the program's (platform/text/joining.cpp); the
// tests of both read them from one file.
var JOINING_SCRIPTS = [
  [0x0610, 0x061A, 'arabic'], [0x0620, 0x065F, 'arabic'], [0x066E, 0x06D3, 'arabic'], [0x06D5, 0x06DC, 'arabic'],
  [0x06DF, 0x06E8, 'arabic'], [0x06EA, 0x06EF, 'arabic'], [0x06FA, 0x06FC, 'arabic'], [0x06FF, 0x06FF, 'arabic'],
  [0x0710, 0x074A, 'syriac'], [0x074D, 0x074F, 'syriac'], [0x0750, 0x077F, 'arabic'], [0x07CA, 0x07F5, 'nko'],
  [0x07FA, 0x07FA, 'nko'], [0x07FD, 0x07FD, 'nko'], [0x0860, 0x086A, 'syriac'], [0x0870, 0x0887, 'arabic'],
  [0x0889, 0x088E, 'arabic'], [0x0898, 0x08E1, 'arabic'], [0x08E3, 0x08FF, 'arabic'], [0x0900, 0x0963, 'devanagari'],
  [0x0971, 0x097F, 'devanagari'], [0x0980, 0x09E3, 'bengali'], [0x09F0, 0x09F1, 'bengali'], [0x09FC, 0x09FC, 'bengali'],
  [0x09FE, 0x09FE, 'bengali'], [0x0A01, 0x0A5E, 'gurmukhi'], [0x0A70, 0x0A75, 'gurmukhi'], [0x0A81, 0x0AE3, 'gujarati'],
  [0x0AF9, 0x0AFF, 'gujarati'], [0x0B01, 0x0B63, 'oriya'], [0x0B71, 0x0B71, 'oriya'], [0x0B82, 0x0BD7, 'tamil'],
  [0x0C00, 0x0C63, 'telugu'], [0x0C80, 0x0C83, 'kannada'], [0x0C85, 0x0CE3, 'kannada'], [0x0CF1, 0x0CF3, 'kannada'],
  [0x0D00, 0x0D4E, 'malayalam'], [0x0D54, 0x0D57, 'malayalam'], [0x0D5F, 0x0D63, 'malayalam'], [0x0D7A, 0x0D7F, 'malayalam'],
  [0x0D81, 0x0DDF, 'sinhala'], [0x0DF2, 0x0DF3, 'sinhala'], [0x1820, 0x1878, 'mongolian'], [0x1880, 0x18AA, 'mongolian'],
  [0xA8E0, 0xA8F7, 'devanagari'], [0xA8FB, 0xA8FB, 'devanagari'], [0xA8FD, 0xA8FF, 'devanagari'],
  [0x10D00, 0x10D27, 'hanifi rohingya'], [0x1E900, 0x1E94B, 'adlam'],
];
var EMOJI_RANGES = [[0x2600, 0x27BF], [0x2B05, 0x2B55], [0x1F000, 0x1FAFF]];
var VARIATION_SELECTORS = [[0x180B, 0x180D], [0x180F, 0x180F], [0xFE00, 0xFE0F], [0xE0100, 0xE01EF]];
function rangeOf(ranges, cp) {
  for (var i = 0; i < ranges.length; i++) if (cp >= ranges[i][0] && cp <= ranges[i][1]) return ranges[i];
  return null;
}
// The code point that ends right before `end` in `s`, and where it starts.
function codePointBefore(s, end) {
  if (end <= 0) return null;
  var lo = s.charCodeAt(end - 1);
  if (lo >= 0xDC00 && lo <= 0xDFFF && end >= 2) {
    var hi = s.charCodeAt(end - 2);
    if (hi >= 0xD800 && hi <= 0xDBFF) return {cp: s.codePointAt(end - 2), at: end - 2};
  }
  return {cp: lo, at: end - 1};
}
// Whether the joiner at `at` joins the characters around it.
function joinerJoins(s, at, joiner) {
  var after = at + 1 < s.length ? s.codePointAt(at + 1) : 0, before = codePointBefore(s, at);
  while (before && rangeOf(VARIATION_SELECTORS, before.cp)) before = codePointBefore(s, before.at);
  if (after < 0x80 || !before || before.cp < 0x80) return false;
  if (joiner === '\u200d' && rangeOf(EMOJI_RANGES, before.cp) && rangeOf(EMOJI_RANGES, after)) return true;
  var left = rangeOf(JOINING_SCRIPTS, before.cp), right = rangeOf(JOINING_SCRIPTS, after);
  return !!left && !!right && left[2] === right[2];
}
var CONTROL_CHARS = /\ud83c\udff4(?:\udb40[\udc30-\udc39\udc61-\udc7a]){1,7}\udb40\udc7f|\r\n|[\x00-\x1f\x7f-\x9f\u061c\u180e\u200b-\u200f\u2028-\u202e\u2060-\u206f\ufeff\ufff9-\ufffb]|\udb40[\udc00-\udc7f]/g;
function escapeControls(s, multiLine) {
  return String(s).replace(CONTROL_CHARS, function (ch, at, whole) {
    if (ch.length > 2) return ch;  // an emoji flag
    if ((ch === '\u200c' || ch === '\u200d') && joinerJoins(whole, at, ch)) return ch;
    if (multiLine && (ch === '\n' || ch === '\t' || ch === '\r\n')) return ch;
    if (ch === '\r\n') return '\\r\\n';
    if (ch === '\n') return '\\n';
    if (ch === '\r') return '\\r';
    if (ch === '\t') return '\\t';
    var c = ch.codePointAt(0);
    if (c < 0x80) return '\\x' + (c < 16 ? '0' : '') + c.toString(16);
    return '\\u{' + c.toString(16) + '}';
  });
}
// JSON text as the program writes it: the characters escapeControls makes
// visible (C1, separators, direction controls, those that take no room)
// written as \u escapes, joiners included, so a document pasted on a
// terminal shows none of them raw; any reader reads the same value.
var JSON_HIDDEN = /[\x80-\x9f\u061c\u180e\u200b-\u200f\u2028-\u202e\u2060-\u206f\ufeff\ufff9-\ufffb]|\udb40[\udc00-\udc7f]/g;
function jsonText(value, indent) {
  return JSON.stringify(value, null, indent).replace(JSON_HIDDEN, function (ch) {
    return ch.split('').map(function (u) { return '\\u' + ('000' + u.charCodeAt(0).toString(16)).slice(-4); }).join('');
  });
}
// A Markdown code span holding `s` whole: fenced by one backtick more than
// its longest run of backticks, padded with a blank where a backtick at
// either end would join the fence or where a reader would strip the blanks
// at both ends. Nothing inside a code span opens a link, emphasis or code.
function mdCodeSpan(s) {
  s = String(s);
  var runs = s.match(/`+/g) || [], longest = runs.reduce(function (m, r) { return Math.max(m, r.length); }, 0);
  var fence = '`'.repeat(longest + 1);
  var pad = s === '' || s[0] === '`' || s[s.length - 1] === '`' || (s[0] === ' ' && s[s.length - 1] === ' ' && /[^ ]/.test(s)) ? ' ' : '';
  return fence + pad + s + pad + fence;
}
