// The node modal: opening on the side shown, the selection checkbox, the
// diagram panel, the keys and closing with its map follow-up. Callers push
// a history entry when opening succeeds.

var _modalNode = null, _modalOpenId = null;

function nodeModalOverlay() {
  var o = document.getElementById('node-modal-overlay');
  if (o) return o;
  o = document.createElement('div');
  o.id = 'node-modal-overlay';
  o.className = 'node-modal-overlay';
  o.hidden = true;
  o.innerHTML = '<div id="node-modal" class="node-modal" role="dialog">' +
    '<div id="node-modal-hdr" class="node-modal-hdr"><div id="node-modal-hdr-title" class="node-modal-hdr-title"></div>' +
    '<button id="node-modal-close" class="node-modal-close" title="Close">✕</button></div>' +
    '<div id="node-modal-main" class="node-modal-main"><div id="node-modal-body" class="node-modal-body"></div>' +
    '<div id="node-modal-diagram" class="node-modal-diagram"></div></div></div>';
  document.body.appendChild(o);
  o.addEventListener('mousedown', function (ev) { if (ev.target === o) closeModal(); });
  o.querySelector('#node-modal-close').addEventListener('click', function () { closeModal(); });
  o.querySelector('#node-modal-hdr-title').addEventListener('click', onModalHeaderClick);
  o.querySelector('#node-modal-diagram').addEventListener('click', onDiagramClick);
  document.addEventListener('keydown', function (ev) {
    if (ev.defaultPrevented || !isTopPopupLayer(o.id) || promptGeneratorOpen()) return;
    if (ev.key === 'Escape') { ev.preventDefault(); closeModal(); return; }
    if (ev.key === ' ' && !isTypingTarget(ev.target)) {
      ev.preventDefault();
      var cb = document.getElementById('node-modal-cb');
      if (cb && !cb.closest('[hidden]')) cb.click();
    }
  });
  return o;
}
function modalIsOpen() { var o = document.getElementById('node-modal-overlay'); return !!o && !o.hidden; }
function modalLookup(level, id) {
  var shown = shownNode(level, id);
  return {node: shown || unionNode(level, id), onSide: !!shown};
}

// The selection checkbox at the start of the modal's header.
function attachModalCheckbox(node, level, view) {
  var hdr = document.getElementById('node-modal-hdr'), wrap = document.getElementById('node-modal-cb-wrap');
  if (!wrap) {
    wrap = document.createElement('label');
    wrap.id = 'node-modal-cb-wrap';
    wrap.className = 'node-modal-cb-wrap';
    wrap.title = 'Select node';
    wrap.innerHTML = '<input type="checkbox" id="node-modal-cb">';
    hdr.insertBefore(wrap, hdr.firstChild);
    wrap.querySelector('input').addEventListener('change', function () {
      if (!_modalNode) return;
      var on = toggleNodeSelected(_modalNode.id, _modalNode.level);
      this.checked = on;
    });
  }
  wrap.hidden = !node;
  if (node) document.getElementById('node-modal-cb').checked = !!(_ntSelected[level] && _ntSelected[level].has(node.id));
}

function openModalForNode(id, level) {
  var found = modalLookup(level, id);
  if (!found.node) return false;
  var o = nodeModalOverlay();
  _modalNode = {id: id, level: level};
  if (o.hidden) _modalOpenId = id;
  hideMetricTooltip();
  var title = document.getElementById('node-modal-hdr-title'), body = document.getElementById('node-modal-body');
  if (found.onSide) {
    var c = buildModalContent(found.node, level);
    title.innerHTML = c.header;
    body.innerHTML = c.body;
    setModalDiagram(c.diagram);
    attachModalCheckbox(found.node, level, viewOfLevel(level));
  } else {
    title.innerHTML = '<span class="nm-crumb-current">' + escHtml(found.node.name || found.node.id) + '</span>';
    body.innerHTML = '<div class="nm-absent">Not present in the ' + (viewSide === 'baseline' ? 'baseline' : 'current') + ' snapshot.</div>';
    setModalDiagram('');
    attachModalCheckbox(null, level, viewOfLevel(level));
  }
  if (o.hidden) {
    o.hidden = false;
    raisePopupLayer(o.id);
    document.body.style.overflow = 'hidden';
    flyoutHeader.mount(o, 'modal');
  }
  return true;
}

function setModalDiagram(markup) {
  var panel = document.getElementById('node-modal-diagram');
  panel.innerHTML = '<div class="node-modal-diagram-scroll">' + markup + '</div><div class="kbd-hints node-modal-hints">' + kbdHintsHtml() + '</div>';
  var scroll = panel.firstChild, svg = scroll.querySelector('svg');
  if (!svg) return;
  requestAnimationFrame(function () {
    var cy = Number(svg.getAttribute('data-node-cy')) || 0;
    scroll.scrollTop = Math.max(0, cy * svg.getBoundingClientRect().height - scroll.clientHeight / 2);
  });
}

function onModalHeaderClick(ev) {
  if (!_modalNode) return;
  var level = _modalNode.level, b = ev.target.closest('button');
  if (!b) return;
  if (b.classList.contains('tier-btn')) { handleTierToggle(ev); return; }
  if (b.dataset.tier) {
    closeTierMenus();
    if (b.dataset.tier !== viewTier(level)) switchTier(b.dataset.tier, level);
    var found = modalLookup(level, _modalNode.id);
    if (found.onSide) document.getElementById('node-modal-hdr-title').innerHTML = nodeHeaderHtml(found.node, level);
    return;
  }
  if (b.dataset.mcrumb === 'root') { closeModalSilent(); drillOutOfGroup(level); return; }
  if (b.dataset.mchip !== undefined) {
    var node = modalLookup(level, _modalNode.id).node, target = focusFolderTarget(level, node);
    var i = Number(b.dataset.mchip), key = target.key.split('/').slice(0, i + 1).join('/');
    closeModalSilent();
    drillIntoGroup(key, level);
  }
}

// Copies a label's value as the card shows it, its control characters
// escaped (a name's escape sequence must not reach a terminal it is pasted
// into), and shows it on the central card for a second.
function copyFromCard(card, value) {
  if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(escapeControls(value)).catch(function () {});
  var note = card.querySelector('.diag-copied-text');
  if (note) note.textContent = escapeControls(cutText(value, 48)) + ' copied';
  card.classList.add('copied');
  clearTimeout(card._copyTimer);
  card._copyTimer = setTimeout(function () { card.classList.remove('copied'); }, 1000);
}

function onDiagramClick(ev) {
  if (!_modalNode) return;
  var level = _modalNode.level, centralId = _modalNode.id;
  var card = ev.target.closest('[data-diag-node], [data-diag-central]');
  if (!card) return;
  var central = card.hasAttribute('data-diag-central');
  var id = central ? centralId : card.getAttribute('data-diag-node');
  var ext = card.classList.contains('diag-ext');
  if (ev.shiftKey || isOpenSrcClick(ev)) {
    if (ext) return;
    if (isOpenSrcClick(ev)) openSourceFor(id, level, central ? null : connSourceLine(id, centralId, level));
    else if (central) { var cb = document.getElementById('node-modal-cb'); if (cb) cb.click(); }
    else toggleNodeSelected(id, level);
    return;
  }
  if (central) {
    var label = ev.target.closest('[data-copy]');
    if (label) copyFromCard(card, label.getAttribute('data-copy'));
    return;
  }
  if (openModalForNode(id, level)) navPush(level, id);
}

function hideModal() {
  var o = document.getElementById('node-modal-overlay');
  hideMetricTooltip();
  _modalNode = null;
  _modalOpenId = null;
  if (!o || o.hidden) return;
  flyoutHeader.unmount('modal');
  o.hidden = true;
  document.body.style.overflow = '';
}
function closeModalSilent() { hideModal(); }
// Closing on a file in another folder than the one the modal was opened on
// drills the map into that folder; otherwise the map stays as it was.
function closeModal() {
  if (!modalIsOpen()) return;
  var shown = _modalNode, openId = _modalOpenId;
  hideModal();
  var level = shown && shown.level;
  var node = level === currentLevel() ? unionNode(level, shown.id) : null;
  if (node) {
    var target = focusFolderTarget(level, node), opened = openId !== null ? unionNode(level, openId) : null;
    if (target.key !== '_root' && (!opened || focusFolderTarget(level, opened).key !== target.key)) {
      drillIntoGroup(target.key, level);
      return;
    }
  }
  navPush(currentLevel(), null);
}
