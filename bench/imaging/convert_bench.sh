#!/usr/bin/env bash
# Times converting COUNT 12-megapixel JPEG photos to PNG and to JPEG q80 with
# the kit's command line, GraphicsMagick, ImageMagick and libvips, and
# compares output sizes. Usage: convert_bench.sh BUILD_DIR [COUNT]
set -euo pipefail
build=${1:?build folder}
count=${2:-50}
cli="$build/bench/imaging/cvn_imaging_cli"
work=$(mktemp -d "${TMPDIR:-/tmp}/cvn-convert-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src"

# Photo-like sources: a plasma field with grain, each one shifted and tinted.
convert -size 4000x3000 -seed 7 plasma:fractal -blur 0x1 -attenuate 0.3 +noise Gaussian \
  -quality 92 "$work/base.jpg"
for i in $(seq 1 "$count"); do
  convert "$work/base.jpg" -roll +$((i * 37))+$((i * 23)) -modulate 100,$((90 + i % 20)),$((95 + i % 10)) \
    -quality 92 "$work/src/p$i.jpg"
done

# Wall time, and CPU time (user + system) which other load on the machine
# disturbs less.
run() {  # name, command...
  local name=$1; shift
  local TIMEFORMAT='%R %U %S' t
  t=$( { time "$@" > /dev/null 2>&1; } 2>&1 )
  read -r real user sys <<< "$t"
  printf '%-26s %8.2f s wall %8.2f s cpu\n' "$name" "$real" "$(echo "$user + $sys" | bc)"
}
size() { du -cb "$1"/* | tail -1 | cut -f1; }

for fmt in png jpg; do
  for tool in cvn gm im vips; do mkdir -p "$work/$tool-$fmt"; done
  echo "== $count photos to $fmt"
  run "cvnview --convert" "$cli" --convert --to "$fmt" --quality 80 --target "$work/cvn-$fmt" "$work"/src/*.jpg
  if command -v gm > /dev/null; then
    if [ "$fmt" = jpg ]; then q=(-quality 80); else q=(); fi
    # GraphicsMagick puts relative names under -output-directory.
    run "gm mogrify" bash -c "cd \"$work/src\" && gm mogrify -format $fmt ${q[*]} -output-directory \"$work/gm-$fmt\" *.jpg"
  fi
  if [ "$fmt" = jpg ]; then q=(-quality 80); else q=(); fi
  run "mogrify (ImageMagick)" mogrify -format "$fmt" "${q[@]}" -path "$work/im-$fmt" "$work"/src/*.jpg
  if command -v vips > /dev/null; then
    if [ "$fmt" = jpg ]; then suffix="[Q=80]"; else suffix=""; fi
    run "vips copy (per file)" bash -c "for f in \"$work\"/src/*.jpg; do b=\$(basename \"\$f\" .jpg); vips copy \"\$f\" \"$work/vips-$fmt/\$b.$fmt$suffix\"; done"
  fi
  for tool in cvn gm im vips; do
    if [ -n "$(ls -A "$work/$tool-$fmt" 2>/dev/null)" ]; then
      printf '  %-6s %12d bytes\n' "$tool" "$(size "$work/$tool-$fmt")"
    fi
  done
done
