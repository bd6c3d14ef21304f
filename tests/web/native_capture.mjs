// SPDX-License-Identifier: GPL-2.0-or-later
// A native capture of the same run ($SHOW_BINARY --capture), digested as the
// page's contract says: SHA-256 of frames.raw, palettes.raw and the sample
// data of audio.wav and midi.wav.
import { execFile } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';

const run = promisify(execFile);

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

// The bytes of a WAV file's data chunk.
export function wavData(bytes) {
  for (let at = 12; at + 8 <= bytes.length; ) {
    const size = bytes.readUInt32LE(at + 4);
    if (bytes.toString('latin1', at, at + 4) === 'data') {
      return bytes.subarray(at + 8, at + 8 + size);
    }
    at += 8 + size + (size & 1);
  }
  throw new Error('no data chunk');
}

// {exitCode, frames, digests} of `show --capture` with these arguments.
export async function nativeCapture(args = []) {
  const folder = await mkdtemp(path.join(os.tmpdir(), 'show-web-capture-'));
  try {
    let exitCode = 0;
    try {
      await run(process.env.SHOW_BINARY, ['--capture', folder, ...args], { maxBuffer: 1 << 24 });
    } catch (error) {
      if (typeof error.code !== 'number') {
        throw error;
      }
      exitCode = error.code;
    }
    const file = (name) => readFile(path.join(folder, name));
    const summary = JSON.parse(await file('capture.json'));
    const digests = {
      frames: sha256(await file('frames.raw')),
      palettes: sha256(await file('palettes.raw')),
      audio: sha256(wavData(await file('audio.wav'))),
    };
    if (args.includes('midi') || args.includes('both')) {
      digests.midi = sha256(wavData(await file('midi.wav')));
    }
    return { exitCode, frames: summary.frames, digests };
  } finally {
    await rm(folder, { recursive: true, force: true });
  }
}
