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
function escHtml(s) {
  return String(s === null || s === undefined ? '' : s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}
function escAttr(s) { return escHtml(s).replace(/"/g, '&quot;'); }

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
var CONTROL_CHARS = /\r\n|[\x00-\x1f\x7f-\x9f\u061c\u180e\u200b-\u200f\u2028-\u202e\u2060-\u206f\ufeff\ufff9-\ufffb]|\udb40[\udc00-\udc7f]/g;
function escapeControls(s, multiLine) {
  return String(s).replace(CONTROL_CHARS, function (ch) {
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
