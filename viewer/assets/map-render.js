// Map rendering: the large-graph guard, Graphviz layout into SVG, the fit
// view and the per-render handlers.

var SVG_NODE_LIMIT = 500, MAX_FIT_ZOOM = 1.3;

function loadingOf(frame) { return frame.parentNode.querySelector('.loading-indicator'); }
function showLoading(frame, text) { var l = loadingOf(frame); if (l) { l.textContent = text; l.classList.add('on'); } }
function hideLoading(frame) { var l = loadingOf(frame); if (l) l.classList.remove('on'); }

function drawSVG(frame, nodes, edges, level) {
  if (drillGroup !== null && !frame._bigConfirmed) {
    var count = focusRenderCount(level, focusDig);
    if (count > SVG_NODE_LIMIT) {
      frame.innerHTML = '<div class="big-graph"><div class="big-graph-title">too many nodes: ' + escHtml(String(count)) + '</div>' +
        '<div>Rendering the full diagram may be slow. Render it anyway?</div><button class="big-graph-btn">Render diagram</button></div>';
      frame.querySelector('.big-graph-btn').addEventListener('click', function () {
        frame._bigConfirmed = true;
        showLoading(frame, 'Computing layout…');
        setTimeout(function () { renderSVGNow(frame, nodes, edges, level); afterRender(frame, level); hideLoading(frame); }, 30);
      });
      return false;
    }
  }
  renderSVGNow(frame, nodes, edges, level);
  return true;
}

function renderSVGNow(frame, nodes, edges, level) {
  var dot = buildDOT(nodes, edges, level);
  _lastMinFz = drillGroup !== null ? -Math.max(0, _FOCUS.maxFocusD - drillDig) : 0;
  var svgText = gv ? gv.dot(dot) : '';
  // Graphviz output is parsed as SVG, never as HTML, and inserted as nodes.
  var doc = new DOMParser().parseFromString(svgText || '<svg xmlns="http://www.w3.org/2000/svg"></svg>', 'image/svg+xml');
  var svg = doc.documentElement;
  frame.textContent = '';
  if (svg.nodeName.toLowerCase() !== 'svg') return;
  svg = document.importNode(svg, true);
  svg.querySelectorAll('a').forEach(function (a) { while (a.firstChild) a.parentNode.insertBefore(a.firstChild, a); a.remove(); });
  svg.setAttribute('width', '100%');
  svg.setAttribute('height', '100%');
  svg.style.display = 'block';
  frame.appendChild(svg);
  var vb = svg.viewBox && svg.viewBox.baseVal;
  frame._naturalVB = vb ? {x: vb.x, y: vb.y, w: vb.width, h: vb.height} : null;
  frame._fanBase = null;
  _fanFrame = null;
  composeFanSections(frame, level);
  setupPanZoom(frame, svg);
  var wrap = frame.parentNode, bar = wrap.querySelector('.svg-status-bar');
  if (!bar) { bar = document.createElement('div'); bar.className = 'svg-status-bar'; wrap.appendChild(bar); }
  bar.hidden = true;
  bar.textContent = '';
  setupEdgeHighlight(frame, level);
  setupTooltips(frame, level);
}
