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
