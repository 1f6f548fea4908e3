// The page's side of the browser front end (run before the program starts, in its scope):
// storage, sensors, gestures, history, visibility, fullscreen and the orientation cover, and
// window.gazehub for tests. The program calls Module.gzPage; the listeners call its exports.
(function () {
  const params = new URLSearchParams(location.search);
  const $ = (id) => document.getElementById(id);
  const page = {
    storageOk: false,
    started: false,
    wantWide: false,
    syncing: false,
    syncAgain: false,
    wakeLock: null,
  };
  Module.gzPage = page;

  // What the desktop prints on stderr goes to the console; its errors as errors.
  Module.print = (line) => console.log(line);
  Module.printErr = (line) => {
    if (/^(error: |gazehub: )/.test(line)) console.error(line);
    else console.log(line);
  };

  // Progress while anything loads; the bar goes with the first frame.
  Module.setStatus = (text) => {
    const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
    if (m) $('gz-bar').style.width = (100 * Number(m[1]) / Number(m[2])).toFixed(1) + '%';
  };
  let totalDeps = 0;
  Module.monitorRunDependencies = (left) => {
    totalDeps = Math.max(totalDeps, left);
    if (!left) $('gz-bar').style.width = '100%';
  };

  // The store lives in /data on IndexedDB: read in before the program opens it. A browser that
  // refuses storage (private mode) leaves /data in memory: play goes on, nothing is kept.
  Module.preRun = Module.preRun || [];
  // ?trace_allocs=1: as GAZEHUB_TRACE_ALLOCS=1 on the desktop.
  if (params.get('trace_allocs')) Module.preRun.push(() => (ENV.GAZEHUB_TRACE_ALLOCS = '1'));
  Module.preRun.push(() => {
    FS.mkdir('/data');
    try {
      if (typeof indexedDB === 'undefined') throw new Error('no IndexedDB');
      FS.mount(IDBFS, {}, '/data');
    } catch (e) {
      console.log('gazehub: no browser storage (' + e.message + '); progress will not be kept');
      return;
    }
    addRunDependency('gz-store');
    FS.syncfs(true, (err) => {
      page.storageOk = !err;
      if (err) console.log('gazehub: browser storage refused; progress will not be kept');
      removeRunDependency('gz-store');
    });
  });
  // The input script of ?input=URL, fetched before the program starts.
  const inputUrl = params.get('input');
  if (inputUrl) {
    Module.preRun.push(() => {
      addRunDependency('gz-input');
      fetch(inputUrl)
        .then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(new Error('HTTP ' + r.status))))
        .then((b) => FS.writeFile('/page-input.json', new Uint8Array(b)))
        .catch((e) => console.error('gazehub: cannot fetch the input ' + inputUrl + ': ' + e.message))
        .finally(() => removeRunDependency('gz-input'));
    });
  }

  // Copies /data to IndexedDB; one copy at a time, the last request always followed.
  page.sync = () => {
    if (!page.storageOk) return;
    if (page.syncing) {
      page.syncAgain = true;
      return;
    }
    page.syncing = true;
    FS.syncfs(false, (err) => {
      page.syncing = false;
      if (err) console.error('gazehub: cannot save to browser storage: ' + err);
      if (page.syncAgain) {
        page.syncAgain = false;
        page.sync();
      }
    });
  };

  page.frameDone = (frames, scene) => {
    gazehub.frames = frames;
    gazehub.scene = scene;
    if (!gazehub.ready) {
      gazehub.ready = true;
      $('gz-progress').style.display = 'none';
    }
  };
  page.stopped = (code) => {
    gazehub.done = true;
    gazehub.exitCode = code;
  };
  // Leaving the hub: back past the page's own history entry to the page before, if any.
  page.leave = () => history.go(-2);
  page.picker = (names) => {
    const box = $('gz-picker'), list = $('gz-picker-list');
    list.textContent = '';
    if (!names) {
      box.style.display = 'none';
      return;
    }
    names.split('\n').forEach((name, i) => {
      const b = document.createElement('button');
      b.textContent = name;
      b.onclick = () => Module._gz_web_choose(i);
      list.appendChild(b);
    });
    box.style.display = 'flex';
  };
  page.notice = (text) => {
    if (!text) return;
    const n = $('gz-notice');
    n.textContent = text;
    n.style.display = 'block';
    setTimeout(() => (n.style.display = 'none'), 8000);
  };

  // Portrait hub, landscape games: a game asks for fullscreen and the landscape lock (the tap
  // that started it is still a user activation), and where the lock is refused a cover asks
  // to turn the phone until the screen is landscape.
  const isWide = () => innerWidth > innerHeight;
  const updateCover = () => {
    $('gz-cover').style.display = page.wantWide && !isWide() ? 'flex' : 'none';
  };
  const lockLandscape = () => {
    const o = screen.orientation;
    if (o && o.lock) return o.lock('landscape').catch(() => {});
    return Promise.resolve();
  };
  page.wantOrientation = (wide, coverText) => {
    page.wantWide = wide;
    if (coverText) $('gz-cover-text').textContent = coverText;
    if (wide) {
      const root = document.documentElement;
      if (!document.fullscreenElement && root.requestFullscreen)
        root.requestFullscreen({ navigationUI: 'hide' }).then(lockLandscape, lockLandscape);
      else lockLandscape();
      requestWakeLock();
    } else {
      if (screen.orientation && screen.orientation.unlock) {
        try {
          screen.orientation.unlock();
        } catch (e) {}
      }
      if (document.fullscreenElement && document.exitFullscreen) document.exitFullscreen().catch(() => {});
      releaseWakeLock();
    }
    updateCover();
  };
  addEventListener('resize', updateCover);

  // The screen stays on while a game plays.
  const requestWakeLock = () => {
    if (!navigator.wakeLock || page.wakeLock || document.hidden) return;
    navigator.wakeLock.request('screen').then(
      (l) => {
        page.wakeLock = l;
        l.addEventListener('release', () => (page.wakeLock = null));
      },
      () => {}
    );
  };
  const releaseWakeLock = () => {
    if (page.wakeLock) page.wakeLock.release().catch(() => {});
    page.wakeLock = null;
  };

  // The first tap: audio starts (Chromium does not count touchstart, which SDL listens to, as a
  // user gesture) and iOS asks for the motion sensors.
  const audioContexts = () => {
    const out = [];
    if (Module.SDL2 && Module.SDL2.audioContext) out.push(Module.SDL2.audioContext);
    return out;
  };
  let askedSensors = false;
  const onGesture = () => {
    for (const c of audioContexts()) if (c.state === 'suspended') c.resume().catch(() => {});
    if (!askedSensors) {
      askedSensors = true;
      for (const E of [window.DeviceOrientationEvent, window.DeviceMotionEvent])
        if (E && typeof E.requestPermission === 'function') E.requestPermission().catch(() => {});
    }
    if (page.wantWide && !document.fullscreenElement) page.wantOrientation(true, '');
  };
  addEventListener('touchend', onGesture, true);
  addEventListener('click', onGesture, true);
  addEventListener('keydown', onGesture, true);

  // Sensors (sensors.js turns them into the app's terms).
  const screenAngle = () => {
    if (screen.orientation && typeof screen.orientation.angle === 'number') return screen.orientation.angle;
    return typeof window.orientation === 'number' ? window.orientation : 0;
  };
  addEventListener('deviceorientation', (e) => {
    if (e.alpha === null || e.beta === null || e.gamma === null || !page.started) return;
    const q = gzSensors.attitude(e.alpha, e.beta, e.gamma, screenAngle());
    Module._gz_web_attitude(q[0], q[1], q[2], q[3]);
  });
  addEventListener('devicemotion', (e) => {
    const a = e.accelerationIncludingGravity;
    if (!a || a.x === null || a.y === null || a.z === null || !page.started) return;
    const v = gzSensors.acceleration(a.x, a.y, a.z, screenAngle());
    Module._gz_web_acceleration(v[0], v[1], v[2]);
  });

  // The browser's back is the phone's back key: one history entry of our own, put back after
  // each press; leaving the hub goes back past it.
  history.pushState({ gazehub: true }, '');
  addEventListener('popstate', () => {
    if (!page.started || gazehub.done) return;
    history.pushState({ gazehub: true }, '');
    Module._gz_web_back();
  });

  // Hidden: the game pauses, the sound stops and the store is saved; shown: all resume.
  document.addEventListener('visibilitychange', () => {
    if (!page.started || gazehub.done) return;
    if (document.hidden) {
      Module._gz_web_flush();
      page.sync();
      Module.pauseMainLoop();
      for (const c of audioContexts()) c.suspend().catch(() => {});
    } else {
      Module.resumeMainLoop();
      for (const c of audioContexts()) c.resume().catch(() => {});
      if (page.wantWide) requestWakeLock();
    }
  });
  addEventListener('pagehide', () => {
    if (!page.started) return;
    Module._gz_web_flush();
    page.sync();
  });

  Module.onRuntimeInitialized = () => {
    page.started = true;
    $('gz-picker-close').onclick = () => Module._gz_web_choose(-1);
  };

  // For tests and automation.
  window.gazehub = {
    ready: false,
    done: false,
    exitCode: null,
    frames: 0,
    scene: '',
    dump: () => (page.started ? UTF8ToString(Module._gz_web_dump()) : ''),
    flush: () => {
      Module._gz_web_flush();
      page.sync();
    },
    // [x, y, width, height] in CSS pixels of the page where the control at path is drawn, or
    // null: tests touch it there.
    rect: (path) => {
      if (!page.started) return null;
      stringToUTF8(String(path), Module._gz_web_rect_path(), 1024);
      const t = UTF8ToString(Module._gz_web_rect());
      if (!t) return null;
      const [x, y, w, h] = t.split(' ').map(Number);
      const c = Module.canvas;
      const b = c.getBoundingClientRect();
      const sx = b.width / c.width, sy = b.height / c.height;
      return [b.left + x * sx, b.top + y * sy, w * sx, h * sy];
    },
  };
})();
