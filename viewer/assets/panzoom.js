// Pan and zoom of one drawing: the fit view, the zoom buttons, double click
// and dragging. There is no wheel zoom.

function fitViewBox(frame) {
  var n = frame._naturalVB;
  if (!n || !n.w || !n.h) return null;
  var fw = frame.clientWidth || 800, fh = frame.clientHeight || 600;
  var bc = frame.parentNode.querySelector('.drill-breadcrumb');
  var R = 50;
  if (bc && bc.getBoundingClientRect().height) R = bc.getBoundingClientRect().bottom - frame.getBoundingClientRect().top + 12;
  R = Math.min(R, 0.6 * fh);
  var avail = Math.max(1, fh - R);
  var s = Math.min(fw / n.w, avail / n.h, MAX_FIT_ZOOM);
  return {x: n.x - (fw / s - n.w) / 2, y: n.y - (R + (avail - n.h * s) / 2) / s, w: fw / s, h: fh / s};
}
function setVB(svg, v) { svg.setAttribute('viewBox', v.x + ' ' + v.y + ' ' + v.w + ' ' + v.h); }
function getVB(svg) { var b = svg.viewBox.baseVal; return {x: b.x, y: b.y, w: b.width, h: b.height}; }
function animateVB(frame, svg, to, ms) {
  cancelAnimationFrame(frame._anim || 0);
  var from = getVB(svg), t0 = performance.now();
  function step(now) {
    var t = Math.min(1, (now - t0) / ms), e = 1 - Math.pow(1 - t, 3);
    setVB(svg, {x: from.x + (to.x - from.x) * e, y: from.y + (to.y - from.y) * e, w: from.w + (to.w - from.w) * e, h: from.h + (to.h - from.h) * e});
    if (t < 1) frame._anim = requestAnimationFrame(step);
  }
  frame._anim = requestAnimationFrame(step);
}
function scaleAround(v, f, cx, cy) { return {x: cx - (cx - v.x) * f, y: cy - (cy - v.y) * f, w: v.w * f, h: v.h * f}; }

function setupPanZoom(frame, svg) {
  var fit = fitViewBox(frame);
  if (fit) { setVB(svg, fit); frame._fitVB = fit; }
  frame.classList.remove('zoomed', 'panning');
  frame._zoom = {
    fit: function () { if (frame._fitVB) animateVB(frame, svg, frame._fitVB, 250); frame.classList.remove('zoomed', 'panning'); },
    zoomIn: function () { var v = getVB(svg); animateVB(frame, svg, scaleAround(v, 0.667, v.x + v.w / 2, v.y + v.h / 2), 200); frame.classList.add('zoomed'); },
    zoomOut: function () {
      var v = getVB(svg), n = frame._naturalVB || v, f = 1.5;
      f = Math.min(f, (4 * n.w) / v.w, (4 * n.h) / v.h);
      f = Math.max(f, 1);
      var to = scaleAround(v, f, v.x + v.w / 2, v.y + v.h / 2);
      animateVB(frame, svg, to, 200);
      frame.classList.toggle('zoomed', Math.abs(to.w - (frame._fitVB || n).w) > 1);
    }
  };
  svg.addEventListener('dblclick', function (ev) {
    var v = getVB(svg), ctm = svg.getScreenCTM(), cx = v.x + v.w / 2, cy = v.y + v.h / 2;
    if (ctm) { var p = new DOMPoint(ev.clientX, ev.clientY).matrixTransform(ctm.inverse()); cx = p.x; cy = p.y; }
    animateVB(frame, svg, scaleAround(v, 0.5, cx, cy), 200);
    frame.classList.add('zoomed');
  });
  var drag = null;
  svg.addEventListener('mousedown', function (ev) {
    if (ev.button !== 0) return;
    cancelAnimationFrame(frame._anim || 0);
    drag = {x: ev.clientX, y: ev.clientY, vb: getVB(svg), moved: false};
  });
  window.addEventListener('mousemove', function (ev) {
    if (!drag) return;
    var dx = ev.clientX - drag.x, dy = ev.clientY - drag.y;
    if (!drag.moved && Math.abs(dx) <= 3 && Math.abs(dy) <= 3) return;
    drag.moved = true;
    frame.classList.add('panning');
    var s = frame.clientWidth / drag.vb.w || 1;
    setVB(svg, {x: drag.vb.x - dx / s, y: drag.vb.y - dy / s, w: drag.vb.w, h: drag.vb.h});
  });
  function end() { if (drag && drag.moved) setTimeout(function () { frame.classList.remove('panning'); }, 0); drag = null; }
  window.addEventListener('mouseup', end);
  window.addEventListener('blur', end);
}

// Buttons of one wrapper, installed once; they call the latest render's operations.
function setupZoomButtons(wrap) {
  if (wrap._zoomWired) return;
  wrap._zoomWired = true;
  wrap.addEventListener('click', function (ev) {
    var b = ev.target.closest('.zoom-btn');
    var frame = wrap.querySelector('.svg-frame');
    if (b && frame) {
      var z = frame._zoom;
      if (b.dataset.zoom === 'fullscreen') { if (document.fullscreenElement) document.exitFullscreen(); else if (wrap.requestFullscreen) wrap.requestFullscreen().catch(function () {}); return; }
      if (!z) return;
      if (b.dataset.zoom === 'fit') z.fit();
      else if (b.dataset.zoom === 'in') z.zoomIn();
      else if (b.dataset.zoom === 'out') z.zoomOut();
      return;
    }
    var sb = ev.target.closest('.size-btn');
    if (sb) {
      var level = wrap.closest('.view').dataset.view;
      if (sb.dataset.size !== undefined) {
        nodeSizeMode = sb.dataset.size === 'dot' || sb.dataset.size === nodeSizeMode ? null : sb.dataset.size;
        navReplaceView();
        renderView(wrap.closest('.view'), {preserve: true});
      } else if (sb.dataset.filter !== undefined) {
        nodeFilter = sb.dataset.filter === nodeFilter ? null : sb.dataset.filter;
        navReplaceView();
        renderView(wrap.closest('.view'), {fit: true});
      }
    }
  });
  wrap.addEventListener('mousemove', function (ev) {
    var r = wrap.getBoundingClientRect(), sc = wrap.querySelector('.size-controls');
    var zone = (sc && sc.offsetWidth ? sc.offsetWidth + 24 : 248);
    wrap.classList.toggle('show-zoom', ev.clientX > r.right - zone);
  });
  wrap.addEventListener('mouseleave', function () { wrap.classList.remove('show-zoom'); });
}

// Fullscreen on a map wrapper: the page header rides in a bar at the top of
// the wrapper, and the overlays that must stay visible move under it; on
// leaving, everything returns to its place.
var _fsMoved = null;
document.addEventListener('fullscreenchange', function () {
  var wrap = document.fullscreenElement;
  if (_fsMoved) {
    _fsMoved.items.forEach(function (m) { m.parent.insertBefore(m.el, m.next); });
    _fsMoved.bar.remove();
    _fsMoved.shifted.forEach(function (el) { el.style.top = ''; });
    _fsMoved = null;
  }
  if (!wrap || !wrap.classList || !wrap.classList.contains('frame-wrap')) return;
  var bar = document.createElement('div');
  bar.className = 'fs-bar visible';
  var items = [];
  var move = function (el, into) {
    if (!el) return;
    items.push({el: el, parent: el.parentNode, next: el.nextSibling});
    into.appendChild(el);
  };
  wrap.appendChild(bar);
  move(document.querySelector('header'), bar);
  ['node-modal-overlay', 'snap-popup', 'tt'].forEach(function (id) { move(document.getElementById(id), wrap); });
  var shifted = [wrap.querySelector('.size-controls'), wrap.querySelector('.drill-breadcrumb')].filter(Boolean);
  shifted.forEach(function (el) { el.style.top = (bar.offsetHeight + 12) + 'px'; });
  _fsMoved = {bar: bar, items: items.reverse(), shifted: shifted};
});
