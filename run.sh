#!/usr/bin/env bash
# Set-up, build and start of parcoura on a Debian machine.
#   ./run.sh         installs what is missing, builds, creates the demo home, starts the console
#                    and the speaker's display side by side
#   ./run.sh test    installs what is missing, builds, runs every test
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$PWD
BUILD=${PARCOURA_BUILD:-$ROOT/build}
DEMO_HOME=${PARCOURA_HOME:-$ROOT/demo-home}

PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev qt6-serialport-dev qt6-multimedia-dev libqt6multimedia6
  libqt6sql6-ibase libfbclient2 firebird-dev firebird3.0-server-core firebird3.0-utils
  firebird3.0-server
  libshp-dev python3 python3-dbf fonts-liberation locales poppler-utils
)
# The tests read the live result page in a real browser.
if [ "${1:-}" = test ]; then PACKAGES+=(chromium); fi

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installiere: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build() {
  cmake -G Ninja -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD" -j"$(nproc)"
}

demo_home() {
  mkdir -p "$DEMO_HOME"
  # Layout files and help texts: shipped ones are copied, the timekeeper's own are kept.
  cp -rn "$ROOT/home/." "$DEMO_HOME/"
  "$BUILD/tools/demo/parcoura-demo" --home "$DEMO_HOME"
}

install_missing
build
case "${1:-}" in
  test)
    cd "$BUILD"
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 --timeout 600
    ;;
  "")
    demo_home
    # Both on the demo database; the demo's INI files send and listen on 127.0.0.1 only.
    "$BUILD/display/vistrel" --home "$DEMO_HOME" &
    "$BUILD/console/parcoura" --home "$DEMO_HOME"
    wait
    ;;
  *)
    echo "Aufruf: ./run.sh [test]" >&2
    exit 2
    ;;
esac
