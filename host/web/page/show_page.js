// SPDX-License-Identifier: GPL-2.0-or-later
// The page around the show's module (show.js and show.wasm): the cover that
// starts it, the canvas it is shown on, its sound through an audio worklet,
// the keyboard, and what outside checkers read: window.showResult once the
// show has ended, window.showStats while it plays (docs/web.md).
import createShow from './show.js';

const RATE_HZ = 48000;
// How far the sound may be guessed on from the worklet's latest report.
const LONGEST_GUESS_SAMPLES = 512;
const SOUNDFONT = 'soundfont.sf2';
const FLUIDSYNTH = './fluidsynth/libfluidsynth-2.3.0.js';
const PAGE_KEYS = { None: 0, Fullscreen: 1, Pause: 2, Screenshot: 3, CrtLook: 4 };
// Frames waiting for their tick: a few at most while the page is shown (the
// sound is 100 ms ahead); a hidden tab draws none, and keeps only these.
const MOST_WAITING_FRAMES = 16;

const $ = (id) => document.getElementById(id);
const query = new URLSearchParams(location.search);
const fast = query.get('mode') === 'fast';
const wantsMidi = ['midi', 'both'].includes(query.get('sound'));

// Calls export with text as a C string. Not ccall: while the show sleeps, ccall
// would wait for the run to end, and take over the run's own promise.
function withCString(show, text, call) {
  const bytes = show.lengthBytesUTF8(text) + 1;
  const address = show._malloc(bytes);
  show.stringToUTF8(text, address, bytes);
  try {
    return call(address);
  } finally {
    show._free(address);
  }
}

function say(line) {
  const status = $('status');
  status.textContent = status.textContent ? status.textContent + '\n' + line : line;
}

// The show's clock in samples: the worklet's count of samples played once it
// plays, a wall clock at 48 kHz before (or without sound at all).
class SoundClock {
  constructor() {
    this.restart();
  }

  restart() {
    this.wallStart = performance.now();
    this.pausedSince = null;
    this.reported = null; // {position, at}
  }

  report(position) {
    this.reported = { position, at: performance.now() };
  }

  setPaused(paused) {
    if (paused) {
      this.pausedSince = performance.now();
    } else if (this.pausedSince !== null) {
      this.wallStart += performance.now() - this.pausedSince;
      this.pausedSince = null;
      if (this.reported) {
        this.reported.at = performance.now();
      }
    }
  }

  heard() {
    const now = this.pausedSince ?? performance.now();
    if (this.reported) {
      const guess = ((now - this.reported.at) * RATE_HZ) / 1000;
      return this.reported.position + Math.min(guess, LONGEST_GUESS_SAMPLES);
    }
    return ((now - this.wallStart) * RATE_HZ) / 1000;
  }
}

// The sound card's side: an AudioContext at the show's rate with the worklet
// in it. Made on the click that starts the show, as browsers ask.
class SoundOut {
  static async open(onReport) {
    if (typeof AudioWorkletNode === 'undefined') {
      say('This browser has no audio worklets: the show plays silent.');
      return null;
    }
    try {
      const context = new AudioContext({ sampleRate: RATE_HZ, latencyHint: 'interactive' });
      await context.audioWorklet.addModule('sound_worklet.js');
      const node = new AudioWorkletNode(context, 'show-sound', {
        numberOfInputs: 0,
        outputChannelCount: [2],
      });
      node.connect(context.destination);
      node.port.onmessage = (event) => onReport(event.data);
      await context.resume();
      return new SoundOut(context, node);
    } catch (error) {
      say(`The sound could not be started (${error.message}): the show plays silent.`);
      return null;
    }
  }

  constructor(context, node) {
    this.context = context;
    this.node = node;
  }

  send(message, transfer) {
    this.node.port.postMessage(message, transfer);
  }

  // Samples are sent only while the context plays them: a suspended one
  // would gather them, to play them late.
  playing() {
    return this.context.state === 'running';
  }
}

// The canvas: frames wait in a queue until their tick is heard, then are
// drawn on the next animation frame. The 320x200 picture is enlarged by
// whole numbers into the canvas (sharp), and the browser takes the last,
// fractional step to the 4:3 area the live host's rule gives.
class Screen {
  constructor(show) {
    this.show = show;
    this.canvas = $('picture');
    this.context = this.canvas.getContext('2d');
    this.small = document.createElement('canvas');
    this.small.width = 320;
    this.small.height = 200;
    this.smallContext = this.small.getContext('2d');
    this.queue = [];
    this.shown = 0;
    this.crt = false;
    this.layout();
    new ResizeObserver(() => this.layout()).observe($('screen'));
    window.addEventListener('resize', () => this.layout());
  }

  layout() {
    const screen = $('screen');
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(screen.clientWidth * ratio));
    const height = Math.max(1, Math.round(screen.clientHeight * ratio));
    const at = this.show._web_layout(width, height) >> 2;
    const [x, y, w, h, enlargedW, enlargedH] = this.show.HEAP32.subarray(at, at + 6);
    this.area = { w, h, enlargedW, enlargedH };
    Object.assign(this.canvas.style, {
      left: `${x / ratio}px`,
      top: `${y / ratio}px`,
      width: `${w / ratio}px`,
      height: `${h / ratio}px`,
    });
    this.show._web_set_area(w, h);
    if (this.last) {
      this.paint(this.last);
    }
  }

  publish(frame) {
    this.queue.push(frame);
    if (this.queue.length > MOST_WAITING_FRAMES) {
      this.queue.shift();
    }
  }

  // The newest frame whose tick has been heard.
  showDue(heard) {
    let frame = null;
    while (this.queue.length > 0 && this.queue[0].due <= heard) {
      frame = this.queue.shift();
    }
    if (frame) {
      this.paint(frame);
      ++this.shown;
    }
  }

  paint(frame) {
    this.last = frame;
    const pixels = new ImageData(new Uint8ClampedArray(frame.rgba.buffer), frame.width, frame.height);
    if (frame.width === 320 && frame.height === 200) {
      this.smallContext.putImageData(pixels, 0, 0);
      this.resize(this.area.enlargedW, this.area.enlargedH);
      this.context.imageSmoothingEnabled = false;
      this.context.drawImage(this.small, 0, 0, this.canvas.width, this.canvas.height);
    } else {
      this.resize(frame.width, frame.height);
      this.context.putImageData(pixels, 0, 0);
    }
  }

  resize(width, height) {
    if (this.canvas.width !== width || this.canvas.height !== height) {
      this.canvas.width = width;
      this.canvas.height = height;
    }
  }

  clear() {
    this.queue = [];
  }

  screenshot() {
    this.canvas.toBlob((blob) => {
      const link = document.createElement('a');
      const stamp = new Date().toISOString().replace(/[-:]/g, '').replace(/\..*/, '');
      link.download = `folded-realm-${stamp}.png`;
      link.href = URL.createObjectURL(blob);
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 1000);
    }, 'image/png');
  }
}

// Everything the module's C++ side asks of the page (page_bridge.h), and the
// runs of the show.
class Page {
  constructor() {
    this.clock = new SoundClock();
    this.wakeUp = null;
    this.timer = null;
    this.running = false;
    this.runs = 0; // the worklet's reports of an earlier run are not this one's clock
    this.paused = false;
    this.underruns = 0;
    this.midiOut = null;
    window.showStats = { ticks: 0, framesShown: 0, audioUnderruns: 0 };
  }

  // --- called by the module ---
  wait(timeoutMs, wakeUp) {
    this.wakeUp = wakeUp;
    this.timer = setTimeout(() => this.wake(), timeoutMs);
  }

  breathe(wakeUp) {
    setTimeout(wakeUp, 0);
  }

  heardSamples() {
    return this.clock.heard();
  }

  postAudio(samples, first) {
    if (this.sound?.playing()) {
      this.sound.send({ samples, first }, [samples.buffer]);
    }
  }

  publishFrame(rgba, width, height, due) {
    this.screen.publish({ rgba, width, height, due });
  }

  midi(bytes, sample) {
    if (this.midiOut) {
      const at = performance.now() + ((sample - this.clock.heard()) * 1000) / RATE_HZ;
      this.midiOut.send(bytes, Math.max(performance.now(), at));
    }
  }

  setPaused(paused) {
    this.paused = paused;
    this.clock.setPaused(paused);
    if (this.sound) {
      this.sound.send({ paused });
    }
    if (paused && this.midiOut) {
      for (let channel = 0; channel < 16; ++channel) {
        this.midiOut.send([0xb0 | channel, 120, 0]); // all sound off
      }
    }
    $('pause').textContent = paused ? 'Resume' : 'Pause';
    document.title = paused ? `${this.title} (paused)` : this.title;
  }

  say(line) {
    say(line);
  }

  progress(frames, expected) {
    $('progress').textContent = `Running in virtual time: frame ${frames} of ${expected}`;
  }

  result(result) {
    this.lastResult = result;
  }

  // --- the page's own side ---
  wake() {
    clearTimeout(this.timer);
    const wakeUp = this.wakeUp;
    this.wakeUp = null;
    if (wakeUp) {
      wakeUp();
    }
  }

  soundReport(report) {
    if (report.run !== this.runs) {
      return;
    }
    if (report.started) {
      this.clock.report(report.position);
    }
    this.underruns = report.underruns;
    this.updateStats();
    this.wake();
  }

  updateStats() {
    if (this.running && !fast) {
      window.showStats = {
        ticks: this.show._web_ticks(),
        framesShown: this.screen.shown,
        audioUnderruns: this.underruns,
      };
    }
  }

  animate() {
    this.screen.showDue(fast ? Infinity : this.clock.heard());
    this.updateStats();
    requestAnimationFrame(() => this.animate());
  }

  async load() {
    if (typeof WebAssembly !== 'object') {
      say('This browser cannot run WebAssembly, which the show needs.');
      return;
    }
    let fluid = null;
    let soundfont = null;
    if (wantsMidi) {
      [fluid, soundfont] = await Promise.all([this.loadFluid(), this.fetchSoundfont()]);
    }
    this.show = await createShow({ page: this, fluid });
    this.soundfontReady = false;
    if (fluid && soundfont) {
      fluid.FS.writeFile('/' + SOUNDFONT, soundfont);
      this.show.FS.writeFile('/' + SOUNDFONT, soundfont);
      this.soundfontReady = true;
    }
    this.title = this.show.UTF8ToString(this.show._web_title());
    document.title = this.title;
    $('name').textContent = this.title;
    this.screen = new Screen(this.show);
    this.bindControls();
    requestAnimationFrame(() => this.animate());
    if (fast) {
      this.run();
    } else {
      const cover = $('cover');
      cover.hidden = false;
      cover.focus();
      cover.addEventListener('click', () => {
        cover.hidden = true;
        this.run();
      });
    }
  }

  async loadFluid() {
    try {
      const { default: createFluid } = await import(FLUIDSYNTH);
      return await createFluid({ locateFile: (file) => new URL(file, new URL(FLUIDSYNTH, location.href)).href });
    } catch (error) {
      console.error(error);
      return null;
    }
  }

  async fetchSoundfont() {
    try {
      const response = await fetch(SOUNDFONT);
      if (!response.ok) {
        throw new Error(`${response.status} ${response.statusText}`);
      }
      return new Uint8Array(await response.arrayBuffer());
    } catch (error) {
      console.error(error);
      return null;
    }
  }

  async openMidi() {
    if (query.get('webmidi') !== '1' || this.midiOut) {
      return;
    }
    try {
      const access = await navigator.requestMIDIAccess();
      this.midiOut = access.outputs.values().next().value ?? null;
      say(this.midiOut ? `MIDI goes to ${this.midiOut.name}.` : 'There is no MIDI output to send to.');
    } catch (error) {
      say(`No Web MIDI here (${error.message}): the MIDI part stays in the page.`);
    }
  }

  async run() {
    $('ended').hidden = true;
    if (!fast && !this.sound) {
      this.sound = await SoundOut.open((report) => this.soundReport(report));
      // Not waited for: a browser may ask the person first.
      this.openMidi();
    }
    ++this.runs;
    this.sound?.send({ restart: this.runs });
    this.clock.restart();
    this.screen.clear();
    this.screen.shown = 0;
    this.underruns = 0;
    window.showStats = { ticks: 0, framesShown: 0, audioUnderruns: 0 };
    this.running = true;
    for (const id of ['fullscreen', 'pause', 'screenshot']) {
      $(id).disabled = fast;
    }
    this.startedAt = performance.now();
    await this.show.ccall('web_run', 'number', ['string', 'number'], [location.search, this.soundfontReady ? 1 : 0], {
      async: true,
    });
    this.sound?.send({ end: true });
    this.updateStats();
    this.running = false;
    if (this.paused) {
      this.setPaused(false);
    }
    window.showResult = this.lastResult;
    if (fast) {
      const seconds = ((performance.now() - this.startedAt) / 1000).toFixed(1);
      $('progress').textContent = `Done: ${this.lastResult.frames} frames in ${seconds} s`;
    }
    $('ended').hidden = false;
    $('again').focus();
  }

  bindControls() {
    $('fullscreen').addEventListener('click', () => this.toggleFullscreen());
    $('pause').addEventListener('click', () => this.show._web_toggle_pause());
    $('screenshot').addEventListener('click', () => this.screen.screenshot());
    const crt = $('crt');
    crt.checked = query.get('crt') === '1';
    this.show._web_set_crt(crt.checked ? 1 : 0);
    crt.addEventListener('change', () => this.setCrt(crt.checked));
    $('again').addEventListener('click', () => this.run());
    document.addEventListener('keydown', (event) => this.keyDown(event), true);
    document.addEventListener('keyup', (event) => this.keyUp(event), true);
    window.addEventListener('blur', () => this.show._web_focus_lost());
  }

  setCrt(on) {
    $('crt').checked = on;
    this.show._web_set_crt(on ? 1 : 0);
  }

  toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else {
      $('screen').requestFullscreen?.().catch((error) => say(`No full screen: ${error.message}`));
    }
  }

  keyDown(event) {
    if (!this.running || fast) {
      return;
    }
    const key = withCString(this.show, event.code, (code) => this.show._web_key_down(code, event.repeat ? 1 : 0));
    // The browser keeps its own shortcuts; every other key is the show's.
    if (key !== PAGE_KEYS.None || !(event.ctrlKey || event.metaKey || event.altKey)) {
      event.preventDefault();
    }
    if (key === PAGE_KEYS.Fullscreen) {
      this.toggleFullscreen();
    } else if (key === PAGE_KEYS.Screenshot) {
      this.screen.screenshot();
    } else if (key === PAGE_KEYS.CrtLook) {
      this.setCrt(!$('crt').checked);
    }
    this.wake();
  }

  keyUp(event) {
    if (!this.running || fast) {
      return;
    }
    withCString(this.show, event.code, (code) => this.show._web_key_up(code));
    event.preventDefault();
    this.wake();
  }
}

new Page().load().catch((error) => {
  say(`The show could not start: ${error.message}`);
  console.error(error);
});
