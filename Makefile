# SPDX-License-Identifier: GPL-2.0-or-later
# Two commands do everything on a fresh Debian machine:
#   make run   - install what is missing, build, and play the show in a window
#   make test  - install what is missing, build, and run every test
#   make bench - install what is missing, build, and print the table of performance figures
#   make package - install what is missing, build, and make the .deb in $(BUILD)/
#   make web   - install what is missing and build the web page into $(BUILD)/web
#   make web-serve - make web, then serve the page on 127.0.0.1 (WEB_PORT)
BUILD      ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS       ?= $(shell nproc)
WERROR     := $(if $(CI),ON,OFF)

# libgl1-mesa-dri: Mesa's software OpenGL, so the window tests run the CRT shader under Xvfb.
# pulseaudio, pulseaudio-utils, stress-ng: `make bench` plays through a sound server of its own
# and loads every core.
PACKAGES := cmake ninja-build pkg-config g++ make libsdl2-dev libadplug-dev librtmidi-dev \
            libpng-dev libgtest-dev libbenchmark-dev libfluidsynth-dev fluid-soundfont-gm \
            xvfb xauth xdotool ffmpeg time man-db lintian pulseaudio pulseaudio-utils stress-ng \
            tesseract-ocr tesseract-ocr-eng libgl1 libglx-mesa0 libgl1-mesa-dri

SUDO := $(shell [ "$$(id -u)" -eq 0 ] || echo sudo)

.PHONY: all deps configure build run package test test-sanitize test-tsan test-web web web-deps \
        web-serve determinism golden ocr bench fuzz clean

all: build

# A package counts as present once it is unpacked and configured, or when
# only its triggers are still to run (another apt run may be busy with
# them). While another package manager holds apt's lock (unattended
# upgrades, a second make), each apt-get waits for it, saying so once, for
# at most APT_LOCK_WAIT seconds.
APT_LOCK_WAIT ?= 1800
APT_LOCK_POLL ?= 5

deps:
	@missing=""; for p in $(PACKAGES); do \
	    dpkg-query -W -f='$${db:Status-Status}\n' $$p 2>/dev/null | \
	        grep -qxE 'installed|triggers-pending|triggers-awaited' || missing="$$missing $$p"; \
	done; \
	[ -z "$$missing" ] && exit 0; \
	apt() { \
	    waited=0; \
	    while ! error=$$($(SUDO) "$$@" 2>&1 >/dev/null); do \
	        if ! printf '%s\n' "$$error" | grep -qE 'Could not get lock|Unable to acquire the dpkg frontend lock|Unable to lock'; then \
	            printf '%s\n' "$$error" >&2; return 1; \
	        fi; \
	        if [ "$$waited" -ge $(APT_LOCK_WAIT) ]; then \
	            echo "apt's lock was still held after $(APT_LOCK_WAIT) s; try again when the other package manager is done" >&2; \
	            return 1; \
	        fi; \
	        [ "$$waited" -eq 0 ] && echo "Waiting for apt's lock, held by another package manager: $$(printf '%s\n' "$$error" | grep -m1 -E 'lock' | sed 's/^E: //')"; \
	        sleep $(APT_LOCK_POLL); waited=$$((waited + $(APT_LOCK_POLL))); \
	    done; \
	}; \
	echo "Installing:$$missing"; \
	apt apt-get update -qq && \
	apt env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DSHOW_WERROR=$(WERROR)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Only the show and what it needs; it finds data/8x8.fnt from the build tree.
run: configure
	cmake --build $(BUILD) --target show -j $(JOBS)
	$(BUILD)/show $(ARGS)

package: build
	cd $(BUILD) && cpack

# The suite, then the same suite under AddressSanitizer and UndefinedBehaviorSanitizer,
# then the live host under ThreadSanitizer, then the web page.
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600
	$(MAKE) --no-print-directory test-sanitize
	$(MAKE) --no-print-directory test-tsan
	$(MAKE) --no-print-directory test-web

test-sanitize: deps
	cmake -S . -B $(BUILD)-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSHOW_WERROR=$(WERROR) -DSHOW_SANITIZE=ON
	cmake --build $(BUILD)-asan -j $(JOBS)
	cd $(BUILD)-asan && ctest --output-on-failure -j $(JOBS) --timeout 900

# The live show in a window on a private Xvfb: walked through every scene to its
# own end by Space keys, its ticks from the audio callback and then from the
# clock thread (about 30 s each), then TSAN_SECONDS with the sound card lost,
# ended by SIGTERM; any report fails (tests/tsan/README.md).
TSAN_SECONDS ?= 8
test-tsan: deps
	cmake -S . -B $(BUILD)-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSHOW_WERROR=$(WERROR) -DSHOW_TSAN=ON
	cmake --build $(BUILD)-tsan --target show -j $(JOBS)
	tests/tsan/live_show_tsan.sh $(BUILD)-tsan $(TSAN_SECONDS)

# The web page (docs/web.md): the show compiled to WebAssembly by Debian's
# emscripten in $(WEB_BUILD), the page in $(BUILD)/web. Its SoundFont is cut by
# a tool of the native build, and the page's tests compare it with the native
# capture. Debian's emscripten finds its JavaScript parts through NODE_PATH.
WEB_BUILD  ?= $(BUILD)-web
WEB_PORT   ?= 8024
WEB_ENV    := NODE_PATH=/usr/share/nodejs
WEB_PACKAGES := emscripten chromium dpkg-dev

web-deps:
	@$(MAKE) --no-print-directory PACKAGES="$(WEB_PACKAGES)" deps
	@command -v npm >/dev/null || $(MAKE) --no-print-directory PACKAGES="npm" deps

$(WEB_BUILD)/build.ninja:
	$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	    -DSHOW_WERROR=$(WERROR) -DSHOW_WEB_OUT=$(abspath $(BUILD))/web \
	    -DSHOW_WEB_SOUNDFONT=$(abspath $(BUILD))/show.sf2 -DSHOW_NATIVE_BINARY=$(abspath $(BUILD))/show

web: configure web-deps $(WEB_BUILD)/build.ninja
	cmake --build $(BUILD) --target show_soundfont -j $(JOBS)
	$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

web-serve: web
	node host/web/page_server.mjs $(BUILD)/web $(WEB_PORT)

# The core's unit tests as WebAssembly under node, the web host's own, and the
# page in headless Chromium against the native capture (the native show too).
test-web: web
	cmake --build $(BUILD) --target show -j $(JOBS)
	cd $(WEB_BUILD) && $(WEB_ENV) ctest --output-on-failure -j $(JOBS) --timeout 600

# Digests of a whole-show capture on every core and on two; compare them across machines.
determinism: build
	tests/determinism/capture_digests.sh $(BUILD)

# Rewrites tests/golden/*.txt from today's output: only when a change of
# picture or sound is meant (docs/golden.md).
golden: build
	GOLDEN_UPDATE=1 $(BUILD)/tests/show_tests --gtest_filter='Runs/Golden.*'
	@git --no-pager diff --stat --exit-code -- tests/golden && echo "golden: the digests did not change" || true

# The title and the three pages of a capture read back by tesseract, with each
# one's character accuracy; the pictures and readings land in build/ocr.
ocr: build
	tools/ocr_pages/ocr_show.sh $(BUILD)/show $(BUILD)/tools/ocr_pages/ocr_pages data $(BUILD)/ocr

# Kernels, scene frames, captures and a whole show live under Xvfb, as one table;
# then the web page's figures (sizes, mode=fast, live in headless Chromium).
bench: build web
	bench/run_bench.sh $(BUILD)
	SHOW_WEB_PAGE=$(BUILD)/web SHOW_WEB_NPM=$(WEB_BUILD)/npm SHOW_BINARY=$(BUILD)/show \
	    node bench/web/web_bench.mjs

# Runs each fuzzer for FUZZ_SECONDS from its seed corpus: the font loader with
# inputs up to 32 KiB, so files just over the loader's 32,255-byte limit are
# tried too; then show's command line and the --keys script.
FUZZ_SECONDS ?= 60
fuzz: deps
	@$(MAKE) --no-print-directory PACKAGES="clang libclang-rt-14-dev" deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSHOW_FUZZ=ON
	cmake --build build-fuzz --target font_loader_fuzz command_line_fuzz key_script_fuzz -j $(JOBS)
	mkdir -p build-fuzz/corpus/font build-fuzz/corpus/command_line build-fuzz/corpus/key_script build-fuzz/artifacts
	cp fuzz/corpus/font/* build-fuzz/corpus/font/
	if [ -f data/8x8.fnt ]; then cp data/8x8.fnt build-fuzz/corpus/font/show.fnt; fi
	cp fuzz/corpus/command_line/* build-fuzz/corpus/command_line/
	cp fuzz/corpus/key_script/* build-fuzz/corpus/key_script/
	build-fuzz/fuzz/font_loader_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=32768 -print_final_stats=1 \
	    -artifact_prefix=build-fuzz/artifacts/ build-fuzz/corpus/font
	build-fuzz/fuzz/command_line_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=4096 -print_final_stats=1 \
	    -artifact_prefix=build-fuzz/artifacts/command_line- build-fuzz/corpus/command_line
	build-fuzz/fuzz/key_script_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=4096 -print_final_stats=1 \
	    -artifact_prefix=build-fuzz/artifacts/key_script- build-fuzz/corpus/key_script

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-tsan $(WEB_BUILD) build-fuzz
