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
// texts: C0 and DEL as \n, \r, \t or \xHH, C1 (U+0080 to U+009F) as \u{HH},
// hex digits in lower case. A line break in a file name must not start a
// line of its own in a prompt, nor an escape sequence steer a terminal.
function escapeControls(s) {
  return String(s).replace(/[\x00-\x1f\x7f-\x9f]/g, function (ch) {
    var c = ch.charCodeAt(0), hex = (c < 16 ? '0' : '') + c.toString(16);
    if (ch === '\n') return '\\n';
    if (ch === '\r') return '\\r';
    if (ch === '\t') return '\\t';
    return c >= 0x80 ? '\\u{' + hex + '}' : '\\x' + hex;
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
