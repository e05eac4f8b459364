#!/usr/bin/env bash
# Bells under load: the real service rings a bell every minute through a private PulseAudio server
# (a null sink, its monitor recorded) while, around every other minute, 200 console clients, 64
# parallel wrong logins, 500 slow connections, a hostile holiday feed and an import of 30,000
# events hit it; the other minutes are the idle run of the same bench. Takes 2 x BOUNDARIES + 3
# minutes. Usage: bench/bells-under-load.sh [BOUNDARIES] [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/common.sh"
ringvale_install_packages pulseaudio pulseaudio-utils python3
boundaries="${1:-20}"
build="${2:-$root/build}"
cmake --build "$build" --target bench_underload ringvale >/dev/null

source "$root/bench/private-pulse.sh"
ulimit -n 8192 2>/dev/null || true
"$build/bench/bench_underload" "$build/ringvale" "$boundaries" ringvale
