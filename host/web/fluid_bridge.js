// SPDX-License-Identifier: GPL-2.0-or-later
// The synthesizer's calls (host/midi_synth.cpp, compiled as the native build
// compiles it) passed on to FluidSynth for WebAssembly, a module of its own
// that the page loads and hands over as Module.fluid. Its objects are
// addresses in its own memory, passed through untouched; strings and arrays
// are copied across, and rendered samples copied back.
mergeInto(LibraryManager.library, {
  $fluid__postset: 'var fluidScratch = { address: 0, bytes: 0 };',
  $fluid: {
    // A C string of ours, for the duration of call(address).
    withString: function (text, call) {
      var F = Module.fluid;
      var s = UTF8ToString(text);
      var n = F.lengthBytesUTF8(s) + 1;
      var address = F._malloc(n);
      F.stringToUTF8(s, address, n);
      try {
        return call(address);
      } finally {
        F._free(address);
      }
    },
    // Room for bytes in FluidSynth's memory, kept from call to call.
    scratch: function (bytes) {
      var F = Module.fluid;
      if (fluidScratch.bytes < bytes) {
        if (fluidScratch.address !== 0) {
          F._free(fluidScratch.address);
        }
        fluidScratch.address = F._malloc(bytes);
        fluidScratch.bytes = bytes;
      }
      return fluidScratch.address;
    },
  },

  new_fluid_settings: function () {
    return Module.fluid._new_fluid_settings();
  },
  delete_fluid_settings: function (settings) {
    Module.fluid._delete_fluid_settings(settings);
  },
  fluid_settings_setnum__deps: ['$fluid'],
  fluid_settings_setnum: function (settings, name, value) {
    return fluid.withString(name, function (n) {
      return Module.fluid._fluid_settings_setnum(settings, n, value);
    });
  },
  fluid_settings_setint__deps: ['$fluid'],
  fluid_settings_setint: function (settings, name, value) {
    return fluid.withString(name, function (n) {
      return Module.fluid._fluid_settings_setint(settings, n, value);
    });
  },
  new_fluid_synth: function (settings) {
    return Module.fluid._new_fluid_synth(settings);
  },
  delete_fluid_synth: function (synth) {
    Module.fluid._delete_fluid_synth(synth);
  },
  // Its log goes to the page's console; the synthesizer's own reasons are enough.
  fluid_set_log_function: function (level, fun, data) {
    return 0;
  },
  fluid_is_soundfont__deps: ['$fluid'],
  fluid_is_soundfont: function (filename) {
    return fluid.withString(filename, function (f) {
      return Module.fluid._fluid_is_soundfont(f);
    });
  },
  fluid_synth_sfload__deps: ['$fluid'],
  fluid_synth_sfload: function (synth, filename, reset) {
    return fluid.withString(filename, function (f) {
      return Module.fluid._fluid_synth_sfload(synth, f, reset);
    });
  },
  fluid_synth_activate_octave_tuning__deps: ['$fluid'],
  fluid_synth_activate_octave_tuning: function (synth, bank, prog, name, pitch, apply) {
    var F = Module.fluid;
    var cents = fluid.scratch(12 * 8);
    F.HEAPF64.set(HEAPF64.subarray(pitch >> 3, (pitch >> 3) + 12), cents >> 3);
    return fluid.withString(name, function (n) {
      return F._fluid_synth_activate_octave_tuning(synth, bank, prog, n, cents, apply);
    });
  },
  fluid_synth_activate_tuning: function (synth, chan, bank, prog, apply) {
    return Module.fluid._fluid_synth_activate_tuning(synth, chan, bank, prog, apply);
  },
  fluid_synth_noteon: function (synth, chan, key, vel) {
    return Module.fluid._fluid_synth_noteon(synth, chan, key, vel);
  },
  fluid_synth_noteoff: function (synth, chan, key) {
    return Module.fluid._fluid_synth_noteoff(synth, chan, key);
  },
  fluid_synth_key_pressure: function (synth, chan, key, val) {
    return Module.fluid._fluid_synth_key_pressure(synth, chan, key, val);
  },
  fluid_synth_cc: function (synth, chan, num, val) {
    return Module.fluid._fluid_synth_cc(synth, chan, num, val);
  },
  fluid_synth_program_change: function (synth, chan, program) {
    return Module.fluid._fluid_synth_program_change(synth, chan, program);
  },
  fluid_synth_channel_pressure: function (synth, chan, val) {
    return Module.fluid._fluid_synth_channel_pressure(synth, chan, val);
  },
  fluid_synth_pitch_bend: function (synth, chan, val) {
    return Module.fluid._fluid_synth_pitch_bend(synth, chan, val);
  },
  fluid_synth_all_sounds_off: function (synth, chan) {
    return Module.fluid._fluid_synth_all_sounds_off(synth, chan);
  },
  fluid_synth_system_reset: function (synth) {
    return Module.fluid._fluid_synth_system_reset(synth);
  },
  // Only as the synthesizer sends them: no response wanted.
  fluid_synth_sysex__deps: ['$fluid'],
  fluid_synth_sysex: function (synth, data, len, response, responseLen, handled, dryrun) {
    var F = Module.fluid;
    var bytes = fluid.scratch(len);
    F.HEAPU8.set(HEAPU8.subarray(data, data + len), bytes);
    return F._fluid_synth_sysex(synth, bytes, len, 0, 0, 0, dryrun);
  },
  // Each channel rendered into FluidSynth's memory at its own offset and
  // stride, then copied back value by value, so nothing between them is touched.
  fluid_synth_write_float__deps: ['$fluid'],
  fluid_synth_write_float: function (synth, len, lout, loff, lincr, rout, roff, rincr) {
    var F = Module.fluid;
    var lspan = loff + lincr * (len - 1) + 1;
    var rspan = roff + rincr * (len - 1) + 1;
    var buffer = fluid.scratch(4 * (lspan + rspan));
    var left = buffer;
    var right = buffer + 4 * lspan;
    var result = F._fluid_synth_write_float(synth, len, left, loff, lincr, right, roff, rincr);
    var from = F.HEAPF32;
    for (var i = 0; i < len; ++i) {
      HEAPF32[(lout >> 2) + loff + lincr * i] = from[(left >> 2) + loff + lincr * i];
      HEAPF32[(rout >> 2) + roff + rincr * i] = from[(right >> 2) + roff + rincr * i];
    }
    return result;
  },
});
