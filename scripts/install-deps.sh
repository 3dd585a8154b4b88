#!/usr/bin/env bash
# Installs every Debian package Corvina needs to build, run and test.
# Idempotent: packages already present are left alone.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git
  # the format check (.ci/run, scripts/check-format.sh)
  clang-format
  # Qt 6
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev libqt6multimedia6
  libqt6multimediawidgets6 qt6-image-formats-plugins qt6-qpa-plugins
  qt6-l10n-tools
  # imaging
  libmagick++-6.q16-dev imagemagick libtiff-dev libjpeg62-turbo-dev libpng-dev libexif-dev
  libturbojpeg0-dev libjpeg-turbo-progs
  # modern photo formats: WebP, AVIF and HEIC (libheif has its decoders
  # built in), JPEG XL
  libwebp-dev libheif-dev libjxl-dev
  # their encoders and reference decoders, which tests and benchmarks use
  webp libavif-bin libheif-examples libjxl-tools
  # archives
  libzip-dev zipcmp zipmerge ziptool
  # Info-ZIP, which the archive tests and benchmark compare against
  zip unzip
  # media back end, MIDI synthesis and a General MIDI sound font
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  gstreamer1.0-libav gstreamer1.0-tools fluidsynth libfluidsynth-dev
  fluid-soundfont-gm timgm6mb-soundfont
  # desktop integration (file: how xdg-open finds a file's type without a
  # desktop; libglib2.0-bin: gio for network locations; desktop-file-utils:
  # update-desktop-database after the file type associations change, and
  # desktop-file-validate for their tests)
  xdg-utils file shared-mime-info adwaita-icon-theme hicolor-icon-theme
  dbus-x11 libglib2.0-bin desktop-file-utils
  # faces of the widths the about box was laid out for (Nimbus Sans and
  # Nimbus Roman for MS Sans Serif and Times New Roman)
  fonts-urw-base35
  # each test's private session bus
  dbus-daemon
  # desktop wallpaper: GSettings through GIO, the GNOME schemas, and feh for
  # plain X11 window managers (also the root window test under Xvfb)
  libglib2.0-dev gsettings-desktop-schemas feh
  # scanning through SANE; libsane1 holds the test back end the scan tests use
  libsane-dev libsane1
  # tests and benchmarks (util-linux: unshare and setpriv for the file
  # operation fault tests; libglib2.0-bin above: gio trash to compare with)
  libbenchmark-dev xvfb xauth util-linux
  # setup tests: desktop-file-validate checks the entries setup makes
  desktop-file-utils
  # side-by-side conversion benchmark (bench/imaging/convert_bench.sh)
  graphicsmagick libvips-tools
  # print tests render the printed PDF back (pdftoppm)
  poppler-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
