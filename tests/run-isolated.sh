#!/bin/sh
# Runs a program (a benchmark, say) with a private HOME and XDG folders,
# headless. Test programs need no wrapper: they set the same folders up
# themselves before main (tests/support/TestIsolation.cpp).
set -u
root=$(mktemp -d "${TMPDIR:-/tmp}/corvina-run.XXXXXX")
trap 'rm -rf "$root"' EXIT INT TERM
mkdir -p "$root/home" "$root/config" "$root/data" "$root/cache" "$root/runtime"
chmod 700 "$root/runtime"
export HOME="$root/home"
export XDG_CONFIG_HOME="$root/config"
export XDG_DATA_HOME="$root/data"
export XDG_CACHE_HOME="$root/cache"
export XDG_RUNTIME_DIR="$root/runtime"
export QT_QPA_PLATFORM=offscreen
export QT_MEDIA_BACKEND=gstreamer
"$@"
