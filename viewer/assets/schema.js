// Snapshot schema reader: the only code that knows the shape of the snapshot
// JSON. Dictionaries come from the active language of the side shown.

var BASELINE = null, CURRENT = null, DIFF = {}, CYCLES = {}, META = {target: 'snapshot', baseline: null, current: null};
var viewSide = 'current', lang = null, nodeSizeMode = null, nodeFilter = null, tier = null;
var dig = 0, drillGroup = null, drillDig = 0, focusDig = 0, gv = null;
var _ntSelected = {}, _summaryStat = 'avg', _statsOpen = false;

function hasOwn(o, k) { return o != null && Object.prototype.hasOwnProperty.call(o, k); }
function own(o, k) { return hasOwn(o, k) ? o[k] : undefined; }

function specSnapshot() {
  var s = viewSide === 'baseline' ? (BASELINE || CURRENT) : (CURRENT || BASELINE);
  return s && s.languages ? s : null;
}
function specLanguage() {
  var s = specSnapshot();
  if (!s) return null;
  var l = (lang && hasOwn(s.languages, lang)) ? lang : Object.keys(s.languages)[0];
  return l === undefined ? null : s.languages[l];
}
function levelSpec(level) {
  var l = specLanguage();
  var g = l && own(l.graphs, level);
  return g && typeof g === 'object' ? g : {};
}
function dictEntry(level, dict, key) {
  var d = own(levelSpec(level), dict);
  var e = d && own(d, key);
  return e && typeof e === 'object' ? e : {};
}
function attrSpec(level, key) { return dictEntry(level, 'node_attributes', key); }
function edgeAttrSpec(level, key) { return dictEntry(level, 'edge_attributes', key); }
function attrLabel(level, key) { return attrSpec(level, key).label || key; }
function attrName(level, key) { var s = attrSpec(level, key); return s.name || s.label || key; }
function attrShort(level, key) { var s = attrSpec(level, key); return s.short || s.label || key; }
function attrDesc(level, key) { return attrSpec(level, key).description || ''; }
function attrFormula(level, key) { return attrSpec(level, key).formula || ''; }
function attrType(level, key) { return attrSpec(level, key).value_type || 'str'; }
function attrGroup(level, key) { return attrSpec(level, key).group; }
function attrThresholds(level, key) { return attrSpec(level, key).thresholds; }
function attrAbbrev(level, key) { return attrSpec(level, key).abbreviate === true; }
function attrDirection(level, key) { return attrSpec(level, key).direction; }
function numericAttrKeys(level) {
  var d = own(levelSpec(level), 'node_attributes') || {};
  return Object.keys(d).filter(function (k) { var t = d[k] && d[k].value_type; return t === 'int' || t === 'float'; });
}
function nodeKindSpec(level, kind) { return dictEntry(level, 'node_kinds', kind); }
function isExternalNode(node, level) {
  if (!node) return false;
  if (hasOwn(node, 'external')) return node.external === true;
  return nodeKindSpec(level, node.kind).external === true;
}
function externalIdSet(graph, level) {
  var out = new Set();
  ((graph && graph.nodes) || []).forEach(function (n) { if (isExternalNode(n, level)) out.add(n.id); });
  return out;
}
function edgeIsFlow(level, kind) { var e = dictEntry(level, 'edge_kinds', kind); return e.flow !== false; }
function edgeKindLabel(level, kind) { return dictEntry(level, 'edge_kinds', kind).label || kind; }
function edgeKindDesc(level, kind) { return dictEntry(level, 'edge_kinds', kind).description || ''; }
function cycleKindLabel(level, kind) { return dictEntry(level, 'cycle_kinds', kind).label || kind; }
function cycleKindDesc(level, kind) { return dictEntry(level, 'cycle_kinds', kind).description || ''; }
function levelUi(level) { var u = own(levelSpec(level), 'ui'); return u && typeof u === 'object' ? u : {}; }
function attributeGroups(level) { var g = own(levelSpec(level), 'attribute_groups'); return g && typeof g === 'object' ? g : {}; }
function snapshotPrinciples() { var l = specLanguage(); return (l && Array.isArray(l.principles)) ? l.principles : []; }
function snapshotPrompt() { var l = specLanguage(); return (l && l.prompt && typeof l.prompt === 'object') ? l.prompt : {}; }
function nodeAttr(node, key) { return node && hasOwn(node, key) && node[key] !== undefined ? node[key] : null; }

// Arithmetic evaluator for `calc` expressions: numbers, operand keys,
// + - * / **, unary minus, parentheses and Math's own functions and
// constants. Anything else fails; no expression ever runs as script.
var MATH_NAMES = (function () {
  var names = {};
  Object.getOwnPropertyNames(Math).forEach(function (k) {
    var v = Math[k];
    if (typeof v === 'number' || typeof v === 'function') names[k] = v;
  });
  return names;
})();

function calcTokens(text) {
  var re = /\s*(?:(\d+(?:\.\d*)?(?:[eE][+-]?\d+)?|\.\d+)|(Math\.[A-Za-z_][A-Za-z0-9_]*|[A-Za-z_][A-Za-z0-9_]*)|(\*\*|[-+*\/(),]))/y;
  var out = [], m;
  re.lastIndex = 0;
  while (re.lastIndex < text.length) {
    var at = re.lastIndex;
    if (/^\s*$/.test(text.slice(at))) break;
    m = re.exec(text);
    if (!m) throw new Error('bad token');
    if (m[1] !== undefined) out.push({t: 'num', v: parseFloat(m[1])});
    else if (m[2] !== undefined) out.push({t: 'name', v: m[2]});
    else out.push({t: 'op', v: m[3]});
  }
  return out;
}

function evalArith(text, vars) {
  var toks = calcTokens(String(text)), i = 0;
  function peek(v) { return i < toks.length && toks[i].t === 'op' && toks[i].v === v; }
  function expect(v) { if (!peek(v)) throw new Error('expected ' + v); i++; }
  function primary() {
    var tok = toks[i++];
    if (!tok) throw new Error('end');
    if (tok.t === 'num') return tok.v;
    if (tok.t === 'op' && tok.v === '(') { var v = sum(); expect(')'); return v; }
    if (tok.t === 'name') {
      if (tok.v.indexOf('Math.') === 0) {
        var name = tok.v.slice(5);
        if (!hasOwn(MATH_NAMES, name)) throw new Error('unknown ' + name);
        var m = MATH_NAMES[name];
        if (typeof m === 'number') return m;
        expect('(');
        var args = [];
        if (!peek(')')) { args.push(sum()); while (peek(',')) { i++; args.push(sum()); } }
        expect(')');
        return m.apply(Math, args);
      }
      if (vars instanceof Map && vars.has(tok.v)) return vars.get(tok.v);
      throw new Error('unknown ' + tok.v);
    }
    throw new Error('unexpected');
  }
  function unary() {
    if (peek('-')) { i++; return -unary(); }
    if (peek('+')) { i++; return +unary(); }
    return power();
  }
  function power() {
    var base = primary();
    if (peek('**')) { i++; return Math.pow(base, unary()); }
    return base;
  }
  function product() {
    var v = unary();
    while (peek('*') || peek('/')) { var op = toks[i++].v; var r = unary(); v = op === '*' ? v * r : v / r; }
    return v;
  }
  function sum() {
    var v = product();
    while (peek('+') || peek('-')) { var op = toks[i++].v; var r = product(); v = op === '+' ? v + r : v - r; }
    return v;
  }
  var result = sum();
  if (i !== toks.length) throw new Error('trailing');
  return result;
}

function evalCalc(calc, node, keys) {
  try {
    var vars = new Map();
    (keys || []).forEach(function (k) { var v = Number(nodeAttr(node, k)); vars.set(k, isFinite(v) ? v : 0); });
    var r = evalArith(calc, vars);
    return typeof r === 'number' && isFinite(r) ? r : null;
  } catch (e) { return null; }
}

function calcNum(v) {
  if (typeof v !== 'number' || !isFinite(v)) return String(v);
  if (Number.isInteger(v)) return String(v);
  return String(Number(v.toFixed(3)));
}

function calcDisplay(level, key, node) {
  var spec = attrSpec(level, key);
  if (!spec.calc) return '';
  var keys = numericAttrKeys(level);
  var r = evalCalc(spec.calc, node, keys);
  if (r === null) return '';
  var shown = String(spec.formula || spec.calc);
  keys.forEach(function (k) {
    var v = Number(nodeAttr(node, k));
    var text = calcNum(isFinite(v) ? v : 0);
    shown = shown.replace(new RegExp('(^|[^A-Za-z0-9_])' + k + '(?![A-Za-z0-9_])', 'g'), function (all, pre) { return pre + text; });
  });
  return shown + ' = ' + calcNum(r);
}
