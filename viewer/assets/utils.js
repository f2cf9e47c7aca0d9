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

// Unicode tables: written by scripts/unicode-tables, do not edit.
// From the Unicode Character Database 15.0.0; the program holds the same
// tables (platform/text/unicode_tables.hpp).
var UNICODE_VERSION = '15.0.0';
// Default_Ignorable_Code_Point (DerivedCoreProperties.txt), the C1 controls, U+2028, U+2029 and
// U+FFF9 to U+FFFB: the characters the escape makes visible
var UNICODE_HIDDEN = [
  [0x0080, 0x009F], [0x00AD, 0x00AD], [0x034F, 0x034F], [0x061C, 0x061C], [0x115F, 0x1160], [0x17B4, 0x17B5],
  [0x180B, 0x180F], [0x200B, 0x200F], [0x2028, 0x202E], [0x2060, 0x206F], [0x3164, 0x3164], [0xFE00, 0xFE0F],
  [0xFEFF, 0xFEFF], [0xFFA0, 0xFFA0], [0xFFF0, 0xFFFB], [0x1BCA0, 0x1BCA3], [0x1D173, 0x1D17A], [0xE0000, 0xE0FFF],
];
// Extended_Pictographic (emoji/emoji-data.txt): emoji that U+200D joins
var UNICODE_PICTOGRAPHIC = [
  [0x00A9, 0x00A9], [0x00AE, 0x00AE], [0x203C, 0x203C], [0x2049, 0x2049], [0x2122, 0x2122], [0x2139, 0x2139],
  [0x2194, 0x2199], [0x21A9, 0x21AA], [0x231A, 0x231B], [0x2328, 0x2328], [0x2388, 0x2388], [0x23CF, 0x23CF],
  [0x23E9, 0x23F3], [0x23F8, 0x23FA], [0x24C2, 0x24C2], [0x25AA, 0x25AB], [0x25B6, 0x25B6], [0x25C0, 0x25C0],
  [0x25FB, 0x25FE], [0x2600, 0x2605], [0x2607, 0x2612], [0x2614, 0x2685], [0x2690, 0x2705], [0x2708, 0x2712],
  [0x2714, 0x2714], [0x2716, 0x2716], [0x271D, 0x271D], [0x2721, 0x2721], [0x2728, 0x2728], [0x2733, 0x2734],
  [0x2744, 0x2744], [0x2747, 0x2747], [0x274C, 0x274C], [0x274E, 0x274E], [0x2753, 0x2755], [0x2757, 0x2757],
  [0x2763, 0x2767], [0x2795, 0x2797], [0x27A1, 0x27A1], [0x27B0, 0x27B0], [0x27BF, 0x27BF], [0x2934, 0x2935],
  [0x2B05, 0x2B07], [0x2B1B, 0x2B1C], [0x2B50, 0x2B50], [0x2B55, 0x2B55], [0x3030, 0x3030], [0x303D, 0x303D],
  [0x3297, 0x3297], [0x3299, 0x3299], [0x1F000, 0x1F0FF], [0x1F10D, 0x1F10F], [0x1F12F, 0x1F12F], [0x1F16C, 0x1F171],
  [0x1F17E, 0x1F17F], [0x1F18E, 0x1F18E], [0x1F191, 0x1F19A], [0x1F1AD, 0x1F1E5], [0x1F201, 0x1F20F],
  [0x1F21A, 0x1F21A], [0x1F22F, 0x1F22F], [0x1F232, 0x1F23A], [0x1F23C, 0x1F23F], [0x1F249, 0x1F3FA],
  [0x1F400, 0x1F53D], [0x1F546, 0x1F64F], [0x1F680, 0x1F6FF], [0x1F774, 0x1F77F], [0x1F7D5, 0x1F7FF],
  [0x1F80C, 0x1F80F], [0x1F848, 0x1F84F], [0x1F85A, 0x1F85F], [0x1F888, 0x1F88F], [0x1F8AE, 0x1F8FF],
  [0x1F90C, 0x1F93A], [0x1F93C, 0x1F945], [0x1F947, 0x1FAFF], [0x1FC00, 0x1FFFD],
];
// Emoji and Extended_Pictographic (emoji/emoji-data.txt): what U+FE0E and U+FE0F follow
var UNICODE_EMOJI = [
  [0x0023, 0x0023], [0x002A, 0x002A], [0x0030, 0x0039], [0x00A9, 0x00A9], [0x00AE, 0x00AE], [0x203C, 0x203C],
  [0x2049, 0x2049], [0x2122, 0x2122], [0x2139, 0x2139], [0x2194, 0x2199], [0x21A9, 0x21AA], [0x231A, 0x231B],
  [0x2328, 0x2328], [0x2388, 0x2388], [0x23CF, 0x23CF], [0x23E9, 0x23F3], [0x23F8, 0x23FA], [0x24C2, 0x24C2],
  [0x25AA, 0x25AB], [0x25B6, 0x25B6], [0x25C0, 0x25C0], [0x25FB, 0x25FE], [0x2600, 0x2605], [0x2607, 0x2612],
  [0x2614, 0x2685], [0x2690, 0x2705], [0x2708, 0x2712], [0x2714, 0x2714], [0x2716, 0x2716], [0x271D, 0x271D],
  [0x2721, 0x2721], [0x2728, 0x2728], [0x2733, 0x2734], [0x2744, 0x2744], [0x2747, 0x2747], [0x274C, 0x274C],
  [0x274E, 0x274E], [0x2753, 0x2755], [0x2757, 0x2757], [0x2763, 0x2767], [0x2795, 0x2797], [0x27A1, 0x27A1],
  [0x27B0, 0x27B0], [0x27BF, 0x27BF], [0x2934, 0x2935], [0x2B05, 0x2B07], [0x2B1B, 0x2B1C], [0x2B50, 0x2B50],
  [0x2B55, 0x2B55], [0x3030, 0x3030], [0x303D, 0x303D], [0x3297, 0x3297], [0x3299, 0x3299], [0x1F000, 0x1F0FF],
  [0x1F10D, 0x1F10F], [0x1F12F, 0x1F12F], [0x1F16C, 0x1F171], [0x1F17E, 0x1F17F], [0x1F18E, 0x1F18E],
  [0x1F191, 0x1F19A], [0x1F1AD, 0x1F1FF], [0x1F201, 0x1F20F], [0x1F21A, 0x1F21A], [0x1F22F, 0x1F22F],
  [0x1F232, 0x1F23A], [0x1F23C, 0x1F23F], [0x1F249, 0x1F53D], [0x1F546, 0x1F64F], [0x1F680, 0x1F6FF],
  [0x1F774, 0x1F77F], [0x1F7D5, 0x1F7FF], [0x1F80C, 0x1F80F], [0x1F848, 0x1F84F], [0x1F85A, 0x1F85F],
  [0x1F888, 0x1F88F], [0x1F8AE, 0x1F8FF], [0x1F90C, 0x1F93A], [0x1F93C, 0x1F945], [0x1F947, 0x1FAFF],
  [0x1FC00, 0x1FFFD],
];
// Emoji_Modifier (emoji/emoji-data.txt): skin tones
var UNICODE_MODIFIERS = [
  [0x1F3FB, 0x1F3FF],
];
// Unified_Ideograph (PropList.txt): what U+E0100 to U+E01EF follow
var UNICODE_IDEOGRAPHS = [
  [0x3400, 0x4DBF], [0x4E00, 0x9FFF], [0xFA0E, 0xFA0F], [0xFA11, 0xFA11], [0xFA13, 0xFA14], [0xFA1F, 0xFA1F],
  [0xFA21, 0xFA21], [0xFA23, 0xFA24], [0xFA27, 0xFA29], [0x20000, 0x2A6DF], [0x2A700, 0x2B739], [0x2B740, 0x2B81D],
  [0x2B820, 0x2CEA1], [0x2CEB0, 0x2EBE0], [0x30000, 0x3134A], [0x31350, 0x323AF],
];
// Variation_Selector (PropList.txt)
var UNICODE_SELECTORS = [
  [0x180B, 0x180D], [0x180F, 0x180F], [0xFE00, 0xFE0F], [0xE0100, 0xE01EF],
];
// White_Space (PropList.txt)
var UNICODE_SPACES = [
  [0x0009, 0x000D], [0x0020, 0x0020], [0x0085, 0x0085], [0x00A0, 0x00A0], [0x1680, 0x1680], [0x2000, 0x200A],
  [0x2028, 0x2029], [0x202F, 0x202F], [0x205F, 0x205F], [0x3000, 0x3000],
];
// Virama and Invisible_Stacker (IndicSyllabicCategory.txt), with their script (Scripts.txt)
var UNICODE_VIRAMAS = [
  [0x094D, 0x094D, 'Devanagari'], [0x09CD, 0x09CD, 'Bengali'], [0x0A4D, 0x0A4D, 'Gurmukhi'],
  [0x0ACD, 0x0ACD, 'Gujarati'], [0x0B4D, 0x0B4D, 'Oriya'], [0x0BCD, 0x0BCD, 'Tamil'], [0x0C4D, 0x0C4D, 'Telugu'],
  [0x0CCD, 0x0CCD, 'Kannada'], [0x0D4D, 0x0D4D, 'Malayalam'], [0x0DCA, 0x0DCA, 'Sinhala'], [0x1039, 0x1039, 'Myanmar'],
  [0x17D2, 0x17D2, 'Khmer'], [0x1A60, 0x1A60, 'Tai_Tham'], [0x1B44, 0x1B44, 'Balinese'], [0x1BAB, 0x1BAB, 'Sundanese'],
  [0xA806, 0xA806, 'Syloti_Nagri'], [0xA8C4, 0xA8C4, 'Saurashtra'], [0xA9C0, 0xA9C0, 'Javanese'],
  [0xAAF6, 0xAAF6, 'Meetei_Mayek'], [0x10A3F, 0x10A3F, 'Kharoshthi'], [0x11046, 0x11046, 'Brahmi'],
  [0x110B9, 0x110B9, 'Kaithi'], [0x11133, 0x11133, 'Chakma'], [0x111C0, 0x111C0, 'Sharada'],
  [0x11235, 0x11235, 'Khojki'], [0x1134D, 0x1134D, 'Grantha'], [0x11442, 0x11442, 'Newa'],
  [0x114C2, 0x114C2, 'Tirhuta'], [0x115BF, 0x115BF, 'Siddham'], [0x1163F, 0x1163F, 'Modi'], [0x116B6, 0x116B6, 'Takri'],
  [0x11839, 0x11839, 'Dogra'], [0x1193E, 0x1193E, 'Dives_Akuru'], [0x119E0, 0x119E0, 'Nandinagari'],
  [0x11A47, 0x11A47, 'Zanabazar_Square'], [0x11A99, 0x11A99, 'Soyombo'], [0x11C3F, 0x11C3F, 'Bhaiksuki'],
  [0x11D45, 0x11D45, 'Masaram_Gondi'], [0x11D97, 0x11D97, 'Gunjala_Gondi'], [0x11F42, 0x11F42, 'Kawi'],
];
// Scripts.txt: the scripts with a virama, those that part words with U+200B (Khmer, Lao, Myanmar,
// Thai) and Mongolian; no hidden character
var UNICODE_SCRIPTS = [
  [0x0900, 0x0950, 'Devanagari'], [0x0955, 0x0963, 'Devanagari'], [0x0966, 0x097F, 'Devanagari'],
  [0x0980, 0x0983, 'Bengali'], [0x0985, 0x098C, 'Bengali'], [0x098F, 0x0990, 'Bengali'], [0x0993, 0x09A8, 'Bengali'],
  [0x09AA, 0x09B0, 'Bengali'], [0x09B2, 0x09B2, 'Bengali'], [0x09B6, 0x09B9, 'Bengali'], [0x09BC, 0x09C4, 'Bengali'],
  [0x09C7, 0x09C8, 'Bengali'], [0x09CB, 0x09CE, 'Bengali'], [0x09D7, 0x09D7, 'Bengali'], [0x09DC, 0x09DD, 'Bengali'],
  [0x09DF, 0x09E3, 'Bengali'], [0x09E6, 0x09FE, 'Bengali'], [0x0A01, 0x0A03, 'Gurmukhi'], [0x0A05, 0x0A0A, 'Gurmukhi'],
  [0x0A0F, 0x0A10, 'Gurmukhi'], [0x0A13, 0x0A28, 'Gurmukhi'], [0x0A2A, 0x0A30, 'Gurmukhi'],
  [0x0A32, 0x0A33, 'Gurmukhi'], [0x0A35, 0x0A36, 'Gurmukhi'], [0x0A38, 0x0A39, 'Gurmukhi'],
  [0x0A3C, 0x0A3C, 'Gurmukhi'], [0x0A3E, 0x0A42, 'Gurmukhi'], [0x0A47, 0x0A48, 'Gurmukhi'],
  [0x0A4B, 0x0A4D, 'Gurmukhi'], [0x0A51, 0x0A51, 'Gurmukhi'], [0x0A59, 0x0A5C, 'Gurmukhi'],
  [0x0A5E, 0x0A5E, 'Gurmukhi'], [0x0A66, 0x0A76, 'Gurmukhi'], [0x0A81, 0x0A83, 'Gujarati'],
  [0x0A85, 0x0A8D, 'Gujarati'], [0x0A8F, 0x0A91, 'Gujarati'], [0x0A93, 0x0AA8, 'Gujarati'],
  [0x0AAA, 0x0AB0, 'Gujarati'], [0x0AB2, 0x0AB3, 'Gujarati'], [0x0AB5, 0x0AB9, 'Gujarati'],
  [0x0ABC, 0x0AC5, 'Gujarati'], [0x0AC7, 0x0AC9, 'Gujarati'], [0x0ACB, 0x0ACD, 'Gujarati'],
  [0x0AD0, 0x0AD0, 'Gujarati'], [0x0AE0, 0x0AE3, 'Gujarati'], [0x0AE6, 0x0AF1, 'Gujarati'],
  [0x0AF9, 0x0AFF, 'Gujarati'], [0x0B01, 0x0B03, 'Oriya'], [0x0B05, 0x0B0C, 'Oriya'], [0x0B0F, 0x0B10, 'Oriya'],
  [0x0B13, 0x0B28, 'Oriya'], [0x0B2A, 0x0B30, 'Oriya'], [0x0B32, 0x0B33, 'Oriya'], [0x0B35, 0x0B39, 'Oriya'],
  [0x0B3C, 0x0B44, 'Oriya'], [0x0B47, 0x0B48, 'Oriya'], [0x0B4B, 0x0B4D, 'Oriya'], [0x0B55, 0x0B57, 'Oriya'],
  [0x0B5C, 0x0B5D, 'Oriya'], [0x0B5F, 0x0B63, 'Oriya'], [0x0B66, 0x0B77, 'Oriya'], [0x0B82, 0x0B83, 'Tamil'],
  [0x0B85, 0x0B8A, 'Tamil'], [0x0B8E, 0x0B90, 'Tamil'], [0x0B92, 0x0B95, 'Tamil'], [0x0B99, 0x0B9A, 'Tamil'],
  [0x0B9C, 0x0B9C, 'Tamil'], [0x0B9E, 0x0B9F, 'Tamil'], [0x0BA3, 0x0BA4, 'Tamil'], [0x0BA8, 0x0BAA, 'Tamil'],
  [0x0BAE, 0x0BB9, 'Tamil'], [0x0BBE, 0x0BC2, 'Tamil'], [0x0BC6, 0x0BC8, 'Tamil'], [0x0BCA, 0x0BCD, 'Tamil'],
  [0x0BD0, 0x0BD0, 'Tamil'], [0x0BD7, 0x0BD7, 'Tamil'], [0x0BE6, 0x0BFA, 'Tamil'], [0x0C00, 0x0C0C, 'Telugu'],
  [0x0C0E, 0x0C10, 'Telugu'], [0x0C12, 0x0C28, 'Telugu'], [0x0C2A, 0x0C39, 'Telugu'], [0x0C3C, 0x0C44, 'Telugu'],
  [0x0C46, 0x0C48, 'Telugu'], [0x0C4A, 0x0C4D, 'Telugu'], [0x0C55, 0x0C56, 'Telugu'], [0x0C58, 0x0C5A, 'Telugu'],
  [0x0C5D, 0x0C5D, 'Telugu'], [0x0C60, 0x0C63, 'Telugu'], [0x0C66, 0x0C6F, 'Telugu'], [0x0C77, 0x0C7F, 'Telugu'],
  [0x0C80, 0x0C8C, 'Kannada'], [0x0C8E, 0x0C90, 'Kannada'], [0x0C92, 0x0CA8, 'Kannada'], [0x0CAA, 0x0CB3, 'Kannada'],
  [0x0CB5, 0x0CB9, 'Kannada'], [0x0CBC, 0x0CC4, 'Kannada'], [0x0CC6, 0x0CC8, 'Kannada'], [0x0CCA, 0x0CCD, 'Kannada'],
  [0x0CD5, 0x0CD6, 'Kannada'], [0x0CDD, 0x0CDE, 'Kannada'], [0x0CE0, 0x0CE3, 'Kannada'], [0x0CE6, 0x0CEF, 'Kannada'],
  [0x0CF1, 0x0CF3, 'Kannada'], [0x0D00, 0x0D0C, 'Malayalam'], [0x0D0E, 0x0D10, 'Malayalam'],
  [0x0D12, 0x0D44, 'Malayalam'], [0x0D46, 0x0D48, 'Malayalam'], [0x0D4A, 0x0D4F, 'Malayalam'],
  [0x0D54, 0x0D63, 'Malayalam'], [0x0D66, 0x0D7F, 'Malayalam'], [0x0D81, 0x0D83, 'Sinhala'],
  [0x0D85, 0x0D96, 'Sinhala'], [0x0D9A, 0x0DB1, 'Sinhala'], [0x0DB3, 0x0DBB, 'Sinhala'], [0x0DBD, 0x0DBD, 'Sinhala'],
  [0x0DC0, 0x0DC6, 'Sinhala'], [0x0DCA, 0x0DCA, 'Sinhala'], [0x0DCF, 0x0DD4, 'Sinhala'], [0x0DD6, 0x0DD6, 'Sinhala'],
  [0x0DD8, 0x0DDF, 'Sinhala'], [0x0DE6, 0x0DEF, 'Sinhala'], [0x0DF2, 0x0DF4, 'Sinhala'], [0x0E01, 0x0E3A, 'Thai'],
  [0x0E40, 0x0E5B, 'Thai'], [0x0E81, 0x0E82, 'Lao'], [0x0E84, 0x0E84, 'Lao'], [0x0E86, 0x0E8A, 'Lao'],
  [0x0E8C, 0x0EA3, 'Lao'], [0x0EA5, 0x0EA5, 'Lao'], [0x0EA7, 0x0EBD, 'Lao'], [0x0EC0, 0x0EC4, 'Lao'],
  [0x0EC6, 0x0EC6, 'Lao'], [0x0EC8, 0x0ECE, 'Lao'], [0x0ED0, 0x0ED9, 'Lao'], [0x0EDC, 0x0EDF, 'Lao'],
  [0x1000, 0x109F, 'Myanmar'], [0x1780, 0x17B3, 'Khmer'], [0x17B6, 0x17DD, 'Khmer'], [0x17E0, 0x17E9, 'Khmer'],
  [0x17F0, 0x17F9, 'Khmer'], [0x1800, 0x1801, 'Mongolian'], [0x1804, 0x1804, 'Mongolian'],
  [0x1806, 0x180A, 'Mongolian'], [0x1810, 0x1819, 'Mongolian'], [0x1820, 0x1878, 'Mongolian'],
  [0x1880, 0x18AA, 'Mongolian'], [0x19E0, 0x19FF, 'Khmer'], [0x1A20, 0x1A5E, 'Tai_Tham'], [0x1A60, 0x1A7C, 'Tai_Tham'],
  [0x1A7F, 0x1A89, 'Tai_Tham'], [0x1A90, 0x1A99, 'Tai_Tham'], [0x1AA0, 0x1AAD, 'Tai_Tham'],
  [0x1B00, 0x1B4C, 'Balinese'], [0x1B50, 0x1B7E, 'Balinese'], [0x1B80, 0x1BBF, 'Sundanese'],
  [0x1CC0, 0x1CC7, 'Sundanese'], [0xA800, 0xA82C, 'Syloti_Nagri'], [0xA880, 0xA8C5, 'Saurashtra'],
  [0xA8CE, 0xA8D9, 'Saurashtra'], [0xA8E0, 0xA8FF, 'Devanagari'], [0xA980, 0xA9CD, 'Javanese'],
  [0xA9D0, 0xA9D9, 'Javanese'], [0xA9DE, 0xA9DF, 'Javanese'], [0xA9E0, 0xA9FE, 'Myanmar'], [0xAA60, 0xAA7F, 'Myanmar'],
  [0xAAE0, 0xAAF6, 'Meetei_Mayek'], [0xABC0, 0xABED, 'Meetei_Mayek'], [0xABF0, 0xABF9, 'Meetei_Mayek'],
  [0x10A00, 0x10A03, 'Kharoshthi'], [0x10A05, 0x10A06, 'Kharoshthi'], [0x10A0C, 0x10A13, 'Kharoshthi'],
  [0x10A15, 0x10A17, 'Kharoshthi'], [0x10A19, 0x10A35, 'Kharoshthi'], [0x10A38, 0x10A3A, 'Kharoshthi'],
  [0x10A3F, 0x10A48, 'Kharoshthi'], [0x10A50, 0x10A58, 'Kharoshthi'], [0x11000, 0x1104D, 'Brahmi'],
  [0x11052, 0x11075, 'Brahmi'], [0x1107F, 0x1107F, 'Brahmi'], [0x11080, 0x110C2, 'Kaithi'],
  [0x110CD, 0x110CD, 'Kaithi'], [0x11100, 0x11134, 'Chakma'], [0x11136, 0x11147, 'Chakma'],
  [0x11180, 0x111DF, 'Sharada'], [0x111E1, 0x111F4, 'Sinhala'], [0x11200, 0x11211, 'Khojki'],
  [0x11213, 0x11241, 'Khojki'], [0x11300, 0x11303, 'Grantha'], [0x11305, 0x1130C, 'Grantha'],
  [0x1130F, 0x11310, 'Grantha'], [0x11313, 0x11328, 'Grantha'], [0x1132A, 0x11330, 'Grantha'],
  [0x11332, 0x11333, 'Grantha'], [0x11335, 0x11339, 'Grantha'], [0x1133C, 0x11344, 'Grantha'],
  [0x11347, 0x11348, 'Grantha'], [0x1134B, 0x1134D, 'Grantha'], [0x11350, 0x11350, 'Grantha'],
  [0x11357, 0x11357, 'Grantha'], [0x1135D, 0x11363, 'Grantha'], [0x11366, 0x1136C, 'Grantha'],
  [0x11370, 0x11374, 'Grantha'], [0x11400, 0x1145B, 'Newa'], [0x1145D, 0x11461, 'Newa'], [0x11480, 0x114C7, 'Tirhuta'],
  [0x114D0, 0x114D9, 'Tirhuta'], [0x11580, 0x115B5, 'Siddham'], [0x115B8, 0x115DD, 'Siddham'],
  [0x11600, 0x11644, 'Modi'], [0x11650, 0x11659, 'Modi'], [0x11660, 0x1166C, 'Mongolian'], [0x11680, 0x116B9, 'Takri'],
  [0x116C0, 0x116C9, 'Takri'], [0x11800, 0x1183B, 'Dogra'], [0x11900, 0x11906, 'Dives_Akuru'],
  [0x11909, 0x11909, 'Dives_Akuru'], [0x1190C, 0x11913, 'Dives_Akuru'], [0x11915, 0x11916, 'Dives_Akuru'],
  [0x11918, 0x11935, 'Dives_Akuru'], [0x11937, 0x11938, 'Dives_Akuru'], [0x1193B, 0x11946, 'Dives_Akuru'],
  [0x11950, 0x11959, 'Dives_Akuru'], [0x119A0, 0x119A7, 'Nandinagari'], [0x119AA, 0x119D7, 'Nandinagari'],
  [0x119DA, 0x119E4, 'Nandinagari'], [0x11A00, 0x11A47, 'Zanabazar_Square'], [0x11A50, 0x11AA2, 'Soyombo'],
  [0x11B00, 0x11B09, 'Devanagari'], [0x11C00, 0x11C08, 'Bhaiksuki'], [0x11C0A, 0x11C36, 'Bhaiksuki'],
  [0x11C38, 0x11C45, 'Bhaiksuki'], [0x11C50, 0x11C6C, 'Bhaiksuki'], [0x11D00, 0x11D06, 'Masaram_Gondi'],
  [0x11D08, 0x11D09, 'Masaram_Gondi'], [0x11D0B, 0x11D36, 'Masaram_Gondi'], [0x11D3A, 0x11D3A, 'Masaram_Gondi'],
  [0x11D3C, 0x11D3D, 'Masaram_Gondi'], [0x11D3F, 0x11D47, 'Masaram_Gondi'], [0x11D50, 0x11D59, 'Masaram_Gondi'],
  [0x11D60, 0x11D65, 'Gunjala_Gondi'], [0x11D67, 0x11D68, 'Gunjala_Gondi'], [0x11D6A, 0x11D8E, 'Gunjala_Gondi'],
  [0x11D90, 0x11D91, 'Gunjala_Gondi'], [0x11D93, 0x11D98, 'Gunjala_Gondi'], [0x11DA0, 0x11DA9, 'Gunjala_Gondi'],
  [0x11F00, 0x11F10, 'Kawi'], [0x11F12, 0x11F3A, 'Kawi'], [0x11F3E, 0x11F59, 'Kawi'], [0x11FC0, 0x11FF1, 'Tamil'],
  [0x11FFF, 0x11FFF, 'Tamil'],
];
// Joining_Type D, R, L, C or T (extracted/DerivedJoiningType.txt) in a script with joining letters
// (Scripts.txt, ScriptExtensions.txt for shared marks); no hidden character
var UNICODE_JOINING = [
  [0x0610, 0x061A, 'Arabic'], [0x0620, 0x0620, 'Arabic'], [0x0622, 0x065F, 'Arabic'], [0x066E, 0x0673, 'Arabic'],
  [0x0675, 0x06D3, 'Arabic'], [0x06D5, 0x06DC, 'Arabic'], [0x06DF, 0x06E4, 'Arabic'], [0x06E7, 0x06E8, 'Arabic'],
  [0x06EA, 0x06EF, 'Arabic'], [0x06FA, 0x06FC, 'Arabic'], [0x06FF, 0x06FF, 'Arabic'], [0x070F, 0x074A, 'Syriac'],
  [0x074D, 0x074F, 'Syriac'], [0x0750, 0x077F, 'Arabic'], [0x07CA, 0x07F3, 'Nko'], [0x07FA, 0x07FA, 'Nko'],
  [0x07FD, 0x07FD, 'Nko'], [0x0840, 0x085B, 'Mandaic'], [0x0860, 0x0860, 'Syriac'], [0x0862, 0x0865, 'Syriac'],
  [0x0867, 0x086A, 'Syriac'], [0x0870, 0x0886, 'Arabic'], [0x0889, 0x088E, 'Arabic'], [0x0898, 0x08AC, 'Arabic'],
  [0x08AE, 0x08C8, 'Arabic'], [0x08CA, 0x08E1, 'Arabic'], [0x08E3, 0x08FF, 'Arabic'], [0x1807, 0x1807, 'Mongolian'],
  [0x180A, 0x180A, 'Mongolian'], [0x1820, 0x1878, 'Mongolian'], [0x1885, 0x18AA, 'Mongolian'],
  [0x1DF8, 0x1DF8, 'Syriac'], [0x1DFA, 0x1DFA, 'Syriac'], [0xA840, 0xA872, 'Phags_Pa'], [0x102E0, 0x102E0, 'Arabic'],
  [0x10AC0, 0x10AC5, 'Manichaean'], [0x10AC7, 0x10AC7, 'Manichaean'], [0x10AC9, 0x10ACA, 'Manichaean'],
  [0x10ACD, 0x10AE1, 'Manichaean'], [0x10AE4, 0x10AE6, 'Manichaean'], [0x10AEB, 0x10AEF, 'Manichaean'],
  [0x10B80, 0x10B91, 'Psalter_Pahlavi'], [0x10BA9, 0x10BAE, 'Psalter_Pahlavi'], [0x10D00, 0x10D27, 'Hanifi_Rohingya'],
  [0x10EFD, 0x10EFF, 'Arabic'], [0x10F30, 0x10F44, 'Sogdian'], [0x10F46, 0x10F54, 'Sogdian'],
  [0x10F70, 0x10F85, 'Old_Uyghur'], [0x10FB0, 0x10FB0, 'Chorasmian'], [0x10FB2, 0x10FB6, 'Chorasmian'],
  [0x10FB8, 0x10FBF, 'Chorasmian'], [0x10FC1, 0x10FC4, 'Chorasmian'], [0x10FC9, 0x10FCB, 'Chorasmian'],
  [0x1E900, 0x1E94B, 'Adlam'],
];
// RGI_Emoji_Tag_Sequence (emoji/emoji-sequences.txt): the emoji tag sequences
var UNICODE_FLAGS = [
  [0x1F3F4, 0xE0067, 0xE0062, 0xE0065, 0xE006E, 0xE0067, 0xE007F],
  [0x1F3F4, 0xE0067, 0xE0062, 0xE0073, 0xE0063, 0xE0074, 0xE007F],
  [0x1F3F4, 0xE0067, 0xE0062, 0xE0077, 0xE006C, 0xE0073, 0xE007F],
];
// End of the Unicode tables.

// Control characters made visible, as the program writes them in its own
// texts: C0 and DEL as \n, \r, \t or \xHH; C1 (U+0080 to U+009F, NEL
// among them), the line and paragraph separators U+2028 and U+2029, the
// interlinear annotation characters U+FFF9 to U+FFFB and every
// default-ignorable code point (the direction controls, the zero-width
// space and joiners, the soft hyphen, the Hangul fillers, the variation
// selectors, the tags: UNICODE_HIDDEN) as \u{…}, the code point without
// leading zeros; hex digits in lower case. A line break in a file name must
// not start a line of its own in a prompt, nor an escape sequence steer a
// terminal, nor a hidden character carry words nobody sees. With
// `multiLine` (a description, a prompt, a template's prose) line feeds,
// tabs and a carriage return before a line feed stay.
//
// Ordinary writing keeps what it needs, as in the program
// (platform/text/joining.hpp): a joiner right after a virama, right before
// one after a letter of its script, between two letters or marks of one
// script whose letters join, or (U+200D) between two emoji, the first
// carrying one selector or skin tone at most; a zero-width space between
// two letters of Khmer, Lao, Myanmar or Thai; one variation selector after
// a character that takes it (U+FE0E, U+FE0F after an emoji; U+FE00 to
// U+FE0D after anything but a space, a control or a hidden character;
// U+E0100 to U+E01EF after a CJK ideograph; a Mongolian one after a
// Mongolian letter); the tags of the flags of England, Scotland and Wales.
// The tables are the program's, from Unicode's data (above); the tests of
// both read one file of cases.
function rangeOf(ranges, cp) {
  var lo = 0, hi = ranges.length - 1;
  while (lo <= hi) {
    var mid = (lo + hi) >> 1, r = ranges[mid];
    if (cp < r[0]) hi = mid - 1;
    else if (cp > r[1]) lo = mid + 1;
    else return r;
  }
  return null;
}
function scriptOf(ranges, cp) { var r = rangeOf(ranges, cp); return r ? r[2] : ''; }
function isHiddenCode(cp) { return cp >= 0x80 && !!rangeOf(UNICODE_HIDDEN, cp); }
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
function codePointAfter(s, at) { return at < s.length ? s.codePointAt(at) : 0; }
// Whether the variation selector `cp` at `at` follows a character that takes it.
function selectorKept(s, at, cp) {
  var before = codePointBefore(s, at);
  if (!before) return false;
  var base = before.cp;
  if (base < 0x21 || base === 0x7f || rangeOf(UNICODE_SPACES, base) || isHiddenCode(base)) return false;
  if (cp === 0xfe0e || cp === 0xfe0f) return !!rangeOf(UNICODE_EMOJI, base);
  if (cp >= 0xfe00 && cp <= 0xfe0d) return true;
  if (cp >= 0xe0100 && cp <= 0xe01ef) return !!rangeOf(UNICODE_IDEOGRAPHS, base);
  return ((cp >= 0x180b && cp <= 0x180d) || cp === 0x180f) && scriptOf(UNICODE_SCRIPTS, base) === 'Mongolian';
}
// Whether the joiner at `at` joins the characters around it.
function joinerJoins(s, at, joiner) {
  var before = codePointBefore(s, at);
  if (!before) return false;
  if (rangeOf(UNICODE_VIRAMAS, before.cp)) return true;
  var after = codePointAfter(s, at + 1);
  if (!after) return false;
  var virama = rangeOf(UNICODE_VIRAMAS, after);
  if (virama) return scriptOf(UNICODE_SCRIPTS, before.cp) === virama[2];
  var base = before.cp;
  if ((rangeOf(UNICODE_SELECTORS, base) && selectorKept(s, before.at, base)) || (joiner === 0x200d && rangeOf(UNICODE_MODIFIERS, base))) {
    var past = codePointBefore(s, before.at);
    base = past ? past.cp : 0;
  }
  if (joiner === 0x200d && rangeOf(UNICODE_PICTOGRAPHIC, base) && rangeOf(UNICODE_PICTOGRAPHIC, after)) return true;
  var left = scriptOf(UNICODE_JOINING, base);
  return left !== '' && left === scriptOf(UNICODE_JOINING, after);
}
function spacePartsWords(s, at) {
  var before = codePointBefore(s, at), left = before ? scriptOf(UNICODE_SCRIPTS, before.cp) : '';
  return (left === 'Khmer' || left === 'Lao' || left === 'Myanmar' || left === 'Thai') && left === scriptOf(UNICODE_SCRIPTS, codePointAfter(s, at + 1));
}
// Whether the hidden character `cp` at `at` stays where it stands.
function hiddenKept(s, at, cp) {
  if (cp === 0x200c || cp === 0x200d) return joinerJoins(s, at, cp);
  if (cp === 0x200b) return spacePartsWords(s, at);
  if (rangeOf(UNICODE_SELECTORS, cp)) return selectorKept(s, at, cp);
  return false;
}
function codeClass(ranges) {
  var hex = function (c) { return '\\u{' + c.toString(16) + '}'; };
  return ranges.map(function (r) { return r[0] === r[1] ? hex(r[0]) : hex(r[0]) + '-' + hex(r[1]); }).join('');
}
// The flags whole first (their tags stay), then a line ending, then any one
// control or hidden character.
var CONTROL_CHARS = new RegExp(UNICODE_FLAGS.map(function (f) { return String.fromCodePoint.apply(null, f); }).join('|') +
  '|\\r\\n|[\\x00-\\x1f\\x7f' + codeClass(UNICODE_HIDDEN) + ']', 'gu');
function escapeControls(s, multiLine) {
  return String(s).replace(CONTROL_CHARS, function (ch, at, whole) {
    if (ch.length > 2) return ch;  // an emoji flag
    if (multiLine && (ch === '\n' || ch === '\t' || ch === '\r\n')) return ch;
    if (ch === '\r\n') return '\\r\\n';
    if (ch === '\n') return '\\n';
    if (ch === '\r') return '\\r';
    if (ch === '\t') return '\\t';
    var c = ch.codePointAt(0);
    if (c < 0x80) return '\\x' + (c < 16 ? '0' : '') + c.toString(16);
    if (hiddenKept(whole, at, c)) return ch;
    return '\\u{' + c.toString(16) + '}';
  });
}
// JSON text as the program writes it: the characters escapeControls makes
// visible where no rule of writing keeps them (C1, separators, every
// default-ignorable code point) written as \u escapes wherever they stand,
// joiners, selectors and flag tags included, so a document pasted on a
// terminal shows none of them raw; any reader reads the same value.
var JSON_HIDDEN = new RegExp('[' + codeClass(UNICODE_HIDDEN) + ']', 'gu');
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
