// The page around the program: loads thalassor.js with the texture files,
// takes the keyboard and the mouse on the canvas and hands them to the
// program as the desktop toolkit does, draws the pop-up menu, follows the
// window's size, and says when the program has ended.
//
// URL parameters:
//   ?record             record the session (as THALASSOR_RECORD does); the
//                       recording is offered as a download at the end, and
//                       on demand before
//   ?demo               the demo from the start, with nothing around the
//                       picture: an ambient screen
//   ?replay             hold the last frame of the recording last opened
//                       (by the button or a drop), which the trace tool has
//                       verified
//   ?hold=NAME&tick=N   replay the bundled script scripts/NAME to tick N
//                       and hold that frame, with no input (for comparing
//                       the page with the pictures the render tool draws);
//                       replayed a slice a frame, no further than the
//                       script's length or 100,000 ticks
(function () {
  'use strict';

  var params = new URLSearchParams(window.location.search);
  var canvas = document.getElementById('canvas');
  var stage = document.getElementById('stage');
  var menu = document.getElementById('menu');
  var consoleArea = document.getElementById('console');
  var statusLine = document.getElementById('status');
  var recordingPath = '/thalassor-recording.txt';
  var recording = params.has('record');
  var holdName = params.get('hold');
  var holdTick = params.get('tick') || '0';
  var demo = params.has('demo');
  // A recording opened in the page, replayed to its end: a held replay of
  // its own, kept across the reload that starts it.
  var replayKey = 'thalassor-replay';
  var replay = null;
  if (params.has('replay')) {
    try {
      replay = JSON.parse(sessionStorage.getItem(replayKey));
    } catch (e) {
      replay = null;
    }
    if (replay !== null) {
      holdName = replay.name;
      holdTick = String(replay.ticks);
    }
  }

  // What the page has seen, for whoever looks (the tests read it).
  var page = window.thalassorPage = {
    started: performance.now(),
    firstFrameMs: null,  // from the start of the page's loading to the first frame drawn
    frames: 0,
    live: false,         // the program takes input
    ended: false,
    exitStatus: null,
    consoleText: '',
    heldTick: null,      // a held replay's ticks run so far, then the tick held
    holdDone: false
  };

  function webglAvailable() {
    try {
      var probe = document.createElement('canvas');
      return !!(window.WebGLRenderingContext && probe.getContext('webgl'));
    } catch (e) {
      return false;
    }
  }

  if (!webglAvailable()) {
    document.getElementById('no-webgl').hidden = false;
    statusLine.textContent = 'No WebGL: the program cannot start.';
    return;
  }

  // A phone or a tablet: the hints are about fingers, not the keyboard.
  var touchScreen = window.matchMedia('(pointer: coarse)').matches || 'ontouchstart' in window;

  // The status line's hint, while the keyboard goes elsewhere.
  function showHint() {
    if (!page.live || page.ended) return;
    statusLine.textContent = touchScreen || document.activeElement === canvas
        ? '' : 'Click the picture to give it the keyboard.';
  }

  // --- The console area: the program's lines as they come ----------------

  var pendingLine = {false: '', true: ''};
  function showConsole(text, isError) {
    page.consoleText += text;
    var piece = document.createElement('span');
    if (isError) piece.className = 'error';
    piece.textContent = text;
    consoleArea.appendChild(piece);
    consoleArea.scrollTop = consoleArea.scrollHeight;
    // The browser's console gets whole lines.
    var lines = (pendingLine[isError] + text).split('\n');
    pendingLine[isError] = lines.pop();
    lines.forEach(function (line) { (isError ? console.warn : console.log)(line); });
  }

  // --- Calls into the program ---------------------------------------------

  // A call that quits ends the run by throwing the runtime's exit; that is
  // the end of the call, not an error.
  function call(name) {
    if (page.ended || !page.live) return;
    var args = Array.prototype.slice.call(arguments, 1);
    try {
      Module['_' + name].apply(null, args);
    } catch (e) {
      if (!(e && e.name === 'ExitStatus') && e !== 'unwind') throw e;
    }
  }

  // --- Keys: the desktop toolkit's codes ----------------------------------

  // Special keys by the toolkit's numbers; Shift, Ctrl and Alt by side.
  var SPECIAL = {
    F1: 1, F2: 2, F3: 3, F4: 4, F5: 5, F6: 6, F7: 7, F8: 8, F9: 9, F10: 10, F11: 11, F12: 12,
    ArrowLeft: 100, ArrowUp: 101, ArrowRight: 102, ArrowDown: 103, PageUp: 104, PageDown: 105,
    Home: 106, End: 107, Insert: 108, NumLock: 109
  };
  var SIDED = {Shift: 112, Control: 114, Alt: 116};
  var NAMED = {Backspace: 8, Tab: 9, Enter: 13, Escape: 27, Delete: 127};

  // {special: bool, code} for a key event, or null for a key the toolkit
  // does not report.
  function toolkitKey(event) {
    if (SPECIAL.hasOwnProperty(event.key)) return {special: true, code: SPECIAL[event.key]};
    if (SIDED.hasOwnProperty(event.key)) {
      return {special: true, code: SIDED[event.key] + (event.location === 2 ? 1 : 0)};
    }
    if (NAMED.hasOwnProperty(event.key)) return {special: false, code: NAMED[event.key]};
    if (event.key.length !== 1) return null;
    var code = event.key.charCodeAt(0);
    if (code > 255) return null;
    // Under Ctrl a letter arrives as its control code, as on the desktop.
    if (event.ctrlKey && /^[a-zA-Z]$/.test(event.key)) code &= 31;
    return {special: false, code: code};
  }

  // The browser keeps its own shortcuts (Ctrl or Cmd with a key, the
  // function keys); every other key the program gets is the program's
  // alone: Backspace does not go back, Tab does not move the focus, the
  // arrows and space do not scroll.
  function keepsBrowserDefault(event) {
    return event.ctrlKey || event.metaKey || /^F\d+$/.test(event.key);
  }

  // What the program holds down, so that nothing stays held when the page
  // stops hearing its release: {id: release()}.
  var heldKeys = {};
  function keyId(key) { return (key.special ? 's' : 'k') + key.code; }
  function pressKey(key) {
    heldKeys[keyId(key)] = key;
    call(key.special ? 'thalassorSpecial' : 'thalassorKeyboard', key.code);
  }
  function releaseKey(key) {
    if (!heldKeys.hasOwnProperty(keyId(key))) return;
    delete heldKeys[keyId(key)];
    call(key.special ? 'thalassorSpecialUp' : 'thalassorKeyboardUp', key.code);
  }

  // The keys the menu took: their releases are the menu's too.
  var menuKeys = {};

  function onKey(event, down) {
    if (!menu.hidden && down) {
      event.preventDefault();
      // A key the program holds repeats: its release stays the program's.
      var programs = toolkitKey(event);
      if (programs !== null && heldKeys.hasOwnProperty(keyId(programs))) return;
      menuKeys[event.code] = true;
      menuKey(event.key);
      return;
    }
    if (!down && menuKeys[event.code]) {
      delete menuKeys[event.code];
      event.preventDefault();
      return;
    }
    var key = toolkitKey(event);
    if (key === null) return;
    if (!keepsBrowserDefault(event)) event.preventDefault();
    if (down) {
      pressKey(key);
    } else {
      // The release of a key pressed before the page had the keyboard still
      // reaches the program, as the desktop toolkit reports it.
      heldKeys[keyId(key)] = key;
      releaseKey(key);
    }
  }
  canvas.addEventListener('keydown', function (event) { onKey(event, true); });
  canvas.addEventListener('keyup', function (event) { onKey(event, false); });

  // --- The mouse ------------------------------------------------------------

  var menuButton = 1;
  var held = 0;  // the buttons pressed on the canvas, as bits
  var lastAt = [0, 0];

  // The pointer in the program's window pixels: the drawing buffer's, which
  // may be denser than the page's.
  function position(event) {
    var box = canvas.getBoundingClientRect();
    // At the ratio the buffer was sized by, so that a whole CSS pixel maps
    // to the same buffer pixel however the CSS size was rounded; a buffer of
    // another size (a held replay's) is scaled to the box.
    var ratio = pixelRatio(box);
    var scaleX = Math.round(box.width * ratio) === canvas.width ? ratio : canvas.width / box.width;
    var scaleY = Math.round(box.height * ratio) === canvas.height ? ratio : canvas.height / box.height;
    lastAt = [Math.min(canvas.width - 1, Math.floor((event.clientX - box.left) * scaleX)),
              Math.min(canvas.height - 1, Math.floor((event.clientY - box.top) * scaleY))];
    return lastAt;
  }

  function pressButton(button, at) {
    held |= 1 << button;
    call('thalassorMouse', button, 0, at[0], at[1]);
  }
  function releaseButton(button, at) {
    if (!(held & (1 << button))) return;
    held &= ~(1 << button);
    call('thalassorMouse', button, 1, at[0], at[1]);
  }

  // Everything held is let go, through the program's own release events,
  // when its releases can no longer reach it: the page loses the keyboard,
  // is hidden or goes away.
  function releaseAll() {
    Object.keys(heldKeys).forEach(function (id) { releaseKey(heldKeys[id]); });
    [0, 1, 2].forEach(function (button) { releaseButton(button, lastAt); });
    touchReleased();
  }

  canvas.addEventListener('mousedown', function (event) {
    canvas.focus();
    event.preventDefault();  // no text selection, no scrolling by the middle button
    if (!page.live || page.ended) return;
    var at = position(event);
    if (!menu.hidden) {
      closeMenu();
      return;
    }
    if (event.button === menuButton) {
      openMenu(event);
      return;
    }
    if (event.button > 2) return;
    pressButton(event.button, at);
  });
  // The toolkit follows a held button outside the window too.
  window.addEventListener('mouseup', function (event) {
    if (!(held & (1 << event.button))) return;
    releaseButton(event.button, position(event));
  });
  // The DOM's bits of the buttons down, by the toolkit's button numbers.
  var BUTTON_BITS = [1, 4, 2];
  window.addEventListener('mousemove', function (event) {
    if (!held) return;
    var at = position(event);
    // A button let go outside the browser's window, where the page hears
    // no release: the pointer comes back without it.
    [0, 1, 2].forEach(function (button) {
      if ((held & (1 << button)) && !(event.buttons & BUTTON_BITS[button])) releaseButton(button, at);
    });
    if (held) call('thalassorMotion', at[0], at[1]);
  });
  // A wheel step is a press and a release of button 3 (up) or 4 (down).
  canvas.addEventListener('wheel', function (event) {
    event.preventDefault();
    if (event.deltaY === 0 || !menu.hidden) return;
    var at = position(event);
    var button = event.deltaY < 0 ? 3 : 4;
    call('thalassorMouse', button, 0, at[0], at[1]);
    call('thalassorMouse', button, 1, at[0], at[1]);
  }, {passive: false});
  canvas.addEventListener('contextmenu', function (event) { event.preventDefault(); });
  // Middle-button autoscroll starts on this event in some browsers.
  canvas.addEventListener('auxclick', function (event) { event.preventDefault(); });

  // --- Touch ---------------------------------------------------------------

  // Fingers on the picture make the program's mouse drags: one finger is
  // the left button (it turns the orbit camera, or steers in the bow view),
  // a pinch the right button's zoom, two fingers moving together the pan of
  // both buttons. A finger held still opens the menu.
  var LONG_PRESS_MS = 550;
  var SLOP = 10;  // CSS pixels a finger may wander and still be held still
  var gesture = null;

  function centreAndSpread(fingers) {
    var a = position(fingers[0]), b = position(fingers[1]);
    return {at: [Math.round((a[0] + b[0]) / 2), Math.round((a[1] + b[1]) / 2)],
            spread: Math.hypot(a[0] - b[0], a[1] - b[1])};
  }
  function bufferSlop() { return SLOP * canvas.width / Math.max(1, canvas.getBoundingClientRect().width); }

  function endGesture() {
    if (gesture === null) return;
    clearTimeout(gesture.timer);
    if (gesture.mode === 'drag') releaseButton(0, lastAt);
    if (gesture.mode === 'zoom') releaseButton(2, gesture.to);
    if (gesture.mode === 'pan') {
      releaseButton(2, gesture.to);
      releaseButton(0, gesture.to);
    }
    gesture = null;
  }
  function touchReleased() { endGesture(); }

  function startGesture(fingers, after) {
    if (after) {
      // A finger lifted from two: the rest is no new drag.
      gesture = {mode: 'done'};
    } else if (fingers.length === 1) {
      var first = {clientX: fingers[0].clientX, clientY: fingers[0].clientY};
      gesture = {mode: 'pending', from: position(fingers[0]), client: first};
      gesture.timer = setTimeout(function () {
        if (gesture === null || gesture.mode !== 'pending') return;
        gesture.mode = 'done';
        openMenu(first);
      }, LONG_PRESS_MS);
    } else if (fingers.length === 2) {
      var start = centreAndSpread(fingers);
      gesture = {mode: 'two', from: start.at, spread: start.spread, to: start.at};
    } else {
      gesture = {mode: 'done'};
    }
  }

  function moveGesture(fingers) {
    if (gesture === null) return;
    if (gesture.mode === 'pending') {
      var client = gesture.client;
      if (Math.hypot(fingers[0].clientX - client.clientX, fingers[0].clientY - client.clientY) < SLOP) return;
      clearTimeout(gesture.timer);
      gesture.mode = 'drag';
      pressButton(0, gesture.from);
    }
    if (gesture.mode === 'drag') {
      var at = position(fingers[0]);
      call('thalassorMotion', at[0], at[1]);
      return;
    }
    if (fingers.length !== 2 || (gesture.mode !== 'two' && gesture.mode !== 'zoom' && gesture.mode !== 'pan')) return;
    var now = centreAndSpread(fingers);
    var stretch = now.spread - gesture.spread;
    var shift = Math.hypot(now.at[0] - gesture.from[0], now.at[1] - gesture.from[1]);
    if (gesture.mode === 'two') {
      if (Math.max(Math.abs(stretch), shift) < bufferSlop()) return;
      gesture.mode = Math.abs(stretch) > shift ? 'zoom' : 'pan';
      if (gesture.mode === 'pan') pressButton(0, gesture.from);
      pressButton(2, gesture.from);
    }
    // Fingers spread apart bring the camera nearer, as the right button
    // dragged upwards does.
    gesture.to = gesture.mode === 'zoom'
        ? [gesture.from[0], Math.round(gesture.from[1] - stretch)] : now.at;
    call('thalassorMotion', gesture.to[0], gesture.to[1]);
  }

  function onTouch(event) {
    // The toolkit emulation turns a touch into a left button of its own;
    // the page does better.
    event.stopImmediatePropagation();
    if (controls.contains(event.target)) {
      event.preventDefault();  // no focus taken, no zoom by a double tap: the buttons' pointer events act
      return;
    }
    if (event.target !== canvas) return;
    event.preventDefault();
    if (!page.live || page.ended) return;
    var fingers = event.targetTouches;
    if (event.type === 'touchmove') {
      moveGesture(fingers);
      return;
    }
    canvas.focus();
    var wasTwo = gesture !== null && gesture.mode !== 'pending' && gesture.mode !== 'drag' &&
                 gesture.mode !== 'done' && fingers.length === 1;
    var tapped = gesture !== null && gesture.mode === 'pending' && event.type === 'touchend';
    var from = tapped ? gesture.from : null;
    endGesture();
    if (!menu.hidden && event.type === 'touchstart') {
      closeMenu();
      gesture = {mode: 'done'};
      return;
    }
    // A tap is a click.
    if (tapped) {
      pressButton(0, from);
      releaseButton(0, from);
    }
    if (fingers.length > 0) startGesture(fingers, wasTwo || (event.type !== 'touchstart'));
  }
  ['touchstart', 'touchmove', 'touchend', 'touchcancel'].forEach(function (type) {
    window.addEventListener(type, onTouch, {capture: true, passive: false});
  });

  // The keys' buttons on a touch screen, for what only keys can do: each
  // gives the key's press while it is held and its release when let go, as
  // the keyboard would.
  var CONTROLS = [  // [group, label, what it does, key]
    ['drive', '\u25b2', 'Forward', 'w'], ['drive', '\u25bc', 'Back', 's'],
    ['drive', '\u25c0', 'Left', 'a'], ['drive', '\u25b6', 'Right', 'd'],
    ['drive', 'Up', 'Rise', 'r'], ['drive', 'Dn', 'Sink', 'c'],
    ['turn', '\u21b6', 'Turn left', 'ArrowLeft'], ['turn', '\u21b7', 'Turn right', 'ArrowRight'],
    ['turn', 'N\u2193', 'Nose down', 'ArrowUp'], ['turn', 'N\u2191', 'Nose up', 'ArrowDown'],
    ['turn', 'R\u21ba', 'Roll left', 'q'], ['turn', 'R\u21bb', 'Roll right', 'e'],
    ['scope', 'P\u2191', 'Periscope up', 't'], ['scope', 'P\u2193', 'Periscope down', 'g'],
    ['scope', 'P\u21ba', 'Periscope turn', 'y'], ['scope', 'P\u21bb', 'Periscope turn back', 'u'],
    ['act', 'Fire', 'Fire bubbles', 'Tab'], ['act', 'Orbit', 'Orbit view', '1'], ['act', 'Bow', 'Bow view', '2'],
    ['act', 'Step', 'Pause and step', 'Enter'], ['act', 'Run', 'Run, or the demo', 'Backspace']
  ];
  var controls = document.getElementById('controls');
  CONTROLS.forEach(function (control) {
    var group = controls.querySelector('[data-group="' + control[0] + '"]');
    var button = document.createElement('button');
    button.type = 'button';
    button.textContent = control[1];
    button.title = control[2];
    button.setAttribute('aria-label', control[2]);
    button.dataset.key = control[3];
    var key = toolkitKey({key: control[3], location: 0, ctrlKey: false});
    button.addEventListener('pointerdown', function (event) {
      event.preventDefault();
      if (!page.live || page.ended) return;
      button.setPointerCapture(event.pointerId);
      button.classList.add('down');
      pressKey(key);
    });
    var letGo = function () {
      button.classList.remove('down');
      releaseKey(key);
    };
    button.addEventListener('pointerup', letGo);
    button.addEventListener('pointercancel', letGo);
    button.addEventListener('lostpointercapture', letGo);
    button.addEventListener('mousedown', function (event) { event.preventDefault(); });
    button.addEventListener('contextmenu', function (event) { event.preventDefault(); });
    group.appendChild(button);
  });
  controls.hidden = !touchScreen;

  // --- The pop-up menu --------------------------------------------------------

  var menuEntries = [];
  var menuActive = -1;  // the highlighted row, for the keys
  function highlight(index) {
    menuActive = index;
    Array.prototype.forEach.call(menu.children, function (row, i) {
      row.classList.toggle('active', i === index);
    });
  }
  function choose(entry) {
    closeMenu();
    call('thalassorMenu', entry.value);
  }
  // Opened where the pointer is (a middle click, a long press), inside the
  // stage as a window's menu stays on the screen.
  function openMenu(at) {
    menu.textContent = '';
    menuEntries.forEach(function (entry, index) {
      var row = document.createElement('div');
      row.setAttribute('role', 'menuitem');
      row.dataset.value = String(entry.value);
      var parts = entry.label.split('\t');
      var name = document.createElement('span');
      name.textContent = parts[0];
      row.appendChild(name);
      if (parts.length > 1) {
        var key = document.createElement('span');
        key.textContent = parts[1];
        row.appendChild(key);
      }
      row.addEventListener('mousedown', function (event) { event.preventDefault(); });
      row.addEventListener('pointerenter', function () { highlight(index); });
      // A release on the row chooses it, from a mouse or a finger.
      row.addEventListener('pointerup', function (event) {
        event.preventDefault();
        choose(entry);
      });
      menu.appendChild(row);
    });
    menu.hidden = false;
    highlight(-1);
    var box = stage.getBoundingClientRect();
    var left = Math.min(at.clientX - box.left, Math.max(0, box.width - menu.offsetWidth));
    var top = Math.min(at.clientY - box.top, Math.max(0, box.height - menu.offsetHeight));
    menu.style.left = Math.max(0, left) + 'px';
    menu.style.top = Math.max(0, top) + 'px';
  }
  // The keys of an open menu: the arrows move, Enter chooses, Esc closes.
  function menuKey(name) {
    var count = menuEntries.length;
    if (name === 'ArrowDown') highlight((menuActive + 1) % count);
    else if (name === 'ArrowUp') highlight((menuActive + count - 1) % count);
    else if (name === 'Home') highlight(0);
    else if (name === 'End') highlight(count - 1);
    else if (name === 'Enter' && menuActive >= 0) choose(menuEntries[menuActive]);
    else if (name === 'Escape') closeMenu();
  }
  function closeMenu() {
    menu.hidden = true;
    canvas.focus();
  }
  document.addEventListener('mousedown', function (event) {
    if (!menu.hidden && !menu.contains(event.target) && event.target !== canvas) closeMenu();
  });

  // --- The window: its size and whether it is seen --------------------------

  // The most pixels the drawing buffer gets: a dense screen is drawn at its
  // density up to this, beyond which the software rasterisers of browsers
  // without a GPU cannot keep the pace.
  var MAX_PIXELS = 2000000;

  // The drawing buffer for the room the page gives the picture: its CSS size
  // at the screen's pixel ratio, within the cap.
  function pixelRatio(box) {
    var ratio = window.devicePixelRatio || 1;
    if (box.width * box.height * ratio * ratio > MAX_PIXELS) {
      ratio = Math.sqrt(MAX_PIXELS / (box.width * box.height));
    }
    return ratio;
  }
  function bufferSize() {
    var box = stage.getBoundingClientRect();
    var ratio = pixelRatio(box);
    return [Math.max(1, Math.round(box.width * ratio)), Math.max(1, Math.round(box.height * ratio))];
  }
  // A new size reaches the program as its window's reshape, as a resize of
  // the desktop window does.
  function fit() {
    if (!page.live || page.ended) return;
    var size = bufferSize();
    if (size[0] !== canvas.width || size[1] !== canvas.height) call('thalassorResize', size[0], size[1]);
  }
  new ResizeObserver(fit).observe(stage);
  // A change of pixel ratio alone (a window moved to another screen, a zoom)
  // leaves the CSS size as it is.
  window.addEventListener('resize', fit);

  var fullscreenButton = document.getElementById('fullscreen');
  fullscreenButton.hidden = !document.fullscreenEnabled;
  fullscreenButton.addEventListener('click', function () {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else {
      stage.requestFullscreen().catch(function () {});
    }
  });
  document.addEventListener('fullscreenchange', function () {
    fullscreenButton.textContent = document.fullscreenElement ? 'Leave full screen' : 'Full screen';
    canvas.focus();
  });

  document.addEventListener('visibilitychange', function () {
    if (document.hidden) releaseAll();
    call('thalassorWindowStatus', document.hidden ? 0 : 1);
  });
  window.addEventListener('blur', releaseAll);
  canvas.addEventListener('blur', function () {
    releaseAll();
    showHint();
  });
  canvas.addEventListener('focus', showHint);
  window.addEventListener('pagehide', function () {
    releaseAll();
    call('thalassorPageClosing');
  });

  // --- The recording ----------------------------------------------------------

  function offerRecording() {
    var bytes;
    try {
      bytes = Module.FS.readFile(recordingPath);
    } catch (e) {
      return;
    }
    var link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], {type: 'text/plain'}));
    link.download = 'thalassor-recording.txt';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 60000);
  }
  document.getElementById('download').addEventListener('click', offerRecording);
  document.getElementById('download-at-end').addEventListener('click', offerRecording);
  document.getElementById('restart').addEventListener('click', function () {
    window.location.reload();
  });

  function ended(status) {
    if (page.ended) return;
    page.ended = true;
    page.live = false;
    page.exitStatus = status;
    menu.hidden = true;
    document.getElementById('ended-text').textContent = status === 0
        ? 'The program has ended.'
        : 'The program stopped (status ' + status + '): the console below says why.';
    document.getElementById('ended').hidden = false;
    document.getElementById('download').hidden = true;
    statusLine.textContent = 'Ended.';
    if (recording) {
      document.getElementById('download-at-end').hidden = false;
      offerRecording();
    }
  }

  // --- A recording opened in the page -----------------------------------------

  // The trace tool's own verification, built for the page (thalassor-trace.js):
  // its exit status and its lines, as on a desktop.
  var traceTool = null;
  function verify(bytes) {
    if (traceTool === null) {
      traceTool = new Promise(function (resolve, reject) {
        var tag = document.createElement('script');
        tag.src = 'thalassor-trace.js';
        tag.onload = function () { resolve(window.ThalassorTrace); };
        tag.onerror = function () { reject(new Error('thalassor-trace.js could not be loaded')); };
        document.body.appendChild(tag);
      });
    }
    var lines = [];
    return traceTool.then(function (factory) {
      return factory({
        print: function (text) { lines.push(text); },
        printErr: function (text) { lines.push(text); }
      });
    }).then(function (tool) {
      tool.FS.writeFile('/recording.txt', bytes);
      var status;
      try {
        status = tool.callMain(['--verify', '/recording.txt']);
      } catch (e) {
        if (!(e && e.name === 'ExitStatus')) throw e;
        status = e.status;
      }
      return {status: status, lines: lines};
    });
  }

  // The ticks a recording ran: its closing line, else its last event's.
  function recordingTicks(text) {
    var closing = /^# ticks (\d+)\s*$/m.exec(text);
    if (closing) return Number(closing[1]);
    var last = 0;
    text.split('\n').forEach(function (line) {
      var tick = /^(\d+) /.exec(line);
      if (tick) last = Math.max(last, Number(tick[1]));
    });
    return last;
  }

  function openRecording(file) {
    statusLine.textContent = 'Verifying ' + file.name + '...';
    file.arrayBuffer().then(function (buffer) {
      var bytes = new Uint8Array(buffer);
      return verify(bytes).then(function (outcome) {
        var text = new TextDecoder().decode(bytes);
        var opened = {name: file.name, ticks: recordingTicks(text), status: outcome.status,
                      lines: outcome.lines, text: text};
        try {
          sessionStorage.setItem(replayKey, JSON.stringify(opened));
        } catch (e) {
          showVerdict(opened, true);
          showConsole('The recording is too large to replay in the page.\n', true);
          return;
        }
        var address = new URL(window.location.href);
        address.search = '?replay';
        window.location.assign(address.href);
      });
    }).catch(function (error) {
      statusLine.textContent = 'The recording could not be read: ' + error.message;
    });
  }

  // What the trace tool said, on the status line and in the console.
  function showVerdict(opened, here) {
    page.verified = {status: opened.status, lines: opened.lines};
    showConsole('thalassor-trace --verify ' + opened.name + '\n', false);
    opened.lines.forEach(function (line) { showConsole(line + '\n', opened.status !== 0); });
    statusLine.textContent = verdictText(opened, here);
  }

  function verdictText(opened, here) {
    var last = opened.lines.length ? opened.lines[opened.lines.length - 1] : '';
    return (opened.status === 0 ? 'It verifies: ' : 'It does not verify: ') + last +
        (here ? '' : ' (' + opened.name + ' replayed to tick ' + opened.ticks + ')');
  }

  var openFile = document.getElementById('open-file');
  document.getElementById('open').addEventListener('click', function () { openFile.click(); });
  openFile.addEventListener('change', function () {
    if (openFile.files.length > 0) openRecording(openFile.files[0]);
  });
  stage.addEventListener('dragover', function (event) {
    event.preventDefault();
    stage.classList.add('dropping');
  });
  stage.addEventListener('dragleave', function () { stage.classList.remove('dropping'); });
  stage.addEventListener('drop', function (event) {
    event.preventDefault();
    stage.classList.remove('dropping');
    if (event.dataTransfer.files.length > 0) openRecording(event.dataTransfer.files[0]);
  });

  // --- Loading ----------------------------------------------------------------

  function fetchInto(url, path) {
    return fetch(url).then(function (response) {
      // A file that is not there is left out: the program says so itself.
      if (!response.ok) return;
      return response.arrayBuffer().then(function (buffer) {
        Module.FS.writeFile(path, new Uint8Array(buffer));
      });
    }, function () {});
  }

  var Module = window.Module = {
    canvas: canvas,
    // The run ends only by the program's quit, never because no callback
    // is pending (a held frame has none).
    noExitRuntime: true,
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    thalassorConsole: showConsole,
    thalassorTitle: function (title) {
      document.title = title;
      document.getElementById('title').textContent = title;
    },
    thalassorMenuEntry: function (label, value, button) {
      menuEntries.push({label: label, value: value});
      menuButton = button;
    },
    thalassorInputReady: function (holding) {
      page.live = !holding;
      page.holding = !!holding;
      statusLine.textContent = holding
          ? 'Replaying ' + holdName + '...'
          : '';
      if (holding) {
        document.body.classList.add('holding');
        if (replay !== null) showVerdict(replay, false);
        return;
      }
      if (recording) document.getElementById('download').hidden = false;
      if (demo) document.body.classList.add('kiosk');
      canvas.focus();
      showHint();
      fit();
      // The demo switched on as Backspace switches it, an event at tick 0
      // (once the program has started, the recording with it), so that a
      // recording of it replays.
      if (demo) {
        queueMicrotask(function () {
          var backspace = {special: false, code: 8};
          pressKey(backspace);
          releaseKey(backspace);
        });
      }
    },
    // A held replay's progress, a slice at a time: the ticks run so far,
    // then the tick held (-1: the script could not be read).
    thalassorHeld: function (tick, done) {
      page.heldTick = tick;
      page.holdDone = !!done;
      if (!done) return;
      // An opened recording's replay keeps the trace tool's verdict in view.
      if (replay !== null && tick >= 0) {
        statusLine.textContent = verdictText(replay, false);
        return;
      }
      statusLine.textContent = tick >= 0
          ? 'Holding ' + holdName + ' at tick ' + tick + '.'
          : 'Could not load ' + holdName + ': showing the start.';
    },
    thalassorFrame: function () {
      if (page.firstFrameMs === null) page.firstFrameMs = performance.now();
      page.frames += 1;
    },
    onExit: ended,
    onAbort: function () { ended(1); },
    preRun: [function () {
      // The toolkit's exit empties the canvas (it sets it to 1 x 1); the end
      // screen is drawn over the last frame, so the exit gets a stand-in.
      Module.addOnExit(function () { Module.canvas = document.createElement('canvas'); });
      if (recording) Module.ENV.THALASSOR_RECORD = recordingPath;
      var files = [fetchInto('sand.raw', '/sand.raw'), fetchInto('surface.raw', '/surface.raw')];
      if (replay !== null) {
        Module.FS.mkdir('/replay');
        Module.FS.writeFile('/replay/recording.txt', replay.text);
        Module.ENV.THALASSOR_HOLD_SCRIPT = '/replay/recording.txt';
        Module.ENV.THALASSOR_HOLD_TICK = holdTick;
      } else if (holdName !== null) {
        if (/^[A-Za-z0-9_-]+\.txt$/.test(holdName)) {
          Module.FS.mkdir('/scripts');
          files.push(fetchInto('scripts/' + holdName, '/scripts/' + holdName));
          Module.ENV.THALASSOR_HOLD_SCRIPT = '/scripts/' + holdName;
          Module.ENV.THALASSOR_HOLD_TICK = holdTick;
        } else {
          showConsole('No bundled script is called "' + holdName + '": running the program.\n', true);
        }
      }
      Module.addRunDependency('page-files');
      Promise.all(files).then(function () { Module.removeRunDependency('page-files'); });
    }]
  };

  // Installable, and opened offline after one visit: the service worker
  // keeps the page's files (sw.js).
  page.offline = 'no service worker';
  if ('serviceWorker' in navigator && window.isSecureContext) {
    navigator.serviceWorker.register('sw.js').then(function () {
      return navigator.serviceWorker.ready;
    }).then(function () {
      page.offline = 'ready';
    }, function (error) {
      page.offline = String(error);
    });
  }

  var script = document.createElement('script');
  script.src = 'thalassor.js';
  script.onerror = function () { statusLine.textContent = 'thalassor.js could not be loaded.'; };
  document.body.appendChild(script);
})();
