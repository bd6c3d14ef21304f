// SPDX-License-Identifier: GPL-2.0-or-later
// The audio worklet: plays the show's samples as the main thread sends them
// (16-bit stereo, a tick's worth at a time) and tells it every few render
// quanta how far it has played, which is the show's clock. A quantum it
// cannot fill while playing is an underrun, and is counted.
const REPORT_EVERY_QUANTA = 4;

class ShowSound extends AudioWorkletProcessor {
  constructor() {
    super();
    this.restart(0);
    this.port.onmessage = (event) => this.message(event.data);
  }

  // A run of the show starts: its reports carry its number.
  restart(run) {
    this.run = run;
    this.queue = [];
    this.offset = 0; // frames of queue[0] already played
    this.position = 0; // the show's sample being played
    this.started = false;
    this.paused = false;
    this.ended = false;
    this.underruns = 0;
    this.quanta = 0;
  }

  message(m) {
    if (m.restart !== undefined) {
      this.restart(m.restart);
    }
    if (m.samples) {
      if (!this.started) {
        this.started = true;
        this.position = m.first;
      }
      this.queue.push(m.samples);
    }
    if (m.paused !== undefined) {
      this.paused = m.paused;
    }
    if (m.end) {
      this.ended = true;
    }
  }

  process(inputs, outputs) {
    const left = outputs[0][0];
    const right = outputs[0][1] || left;
    const n = left.length;
    let i = 0;
    if (!this.paused) {
      while (i < n && this.queue.length > 0) {
        const chunk = this.queue[0];
        const frames = chunk.length / 2;
        const take = Math.min(n - i, frames - this.offset);
        for (let k = 0; k < take; ++k) {
          left[i + k] = chunk[2 * (this.offset + k)] / 32768;
          right[i + k] = chunk[2 * (this.offset + k) + 1] / 32768;
        }
        i += take;
        this.offset += take;
        this.position += take;
        if (this.offset === frames) {
          this.queue.shift();
          this.offset = 0;
        }
      }
      if (i < n && this.started && !this.ended) {
        ++this.underruns;
      }
    }
    left.fill(0, i);
    if (right !== left) {
      right.fill(0, i);
    }
    if (++this.quanta % REPORT_EVERY_QUANTA === 0) {
      this.port.postMessage({
        run: this.run,
        started: this.started,
        position: this.position,
        underruns: this.underruns,
      });
    }
    return true;
  }
}

registerProcessor('show-sound', ShowSound);
