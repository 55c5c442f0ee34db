#!/usr/bin/env bash
# Set-up, build and start of parcoura on a Debian machine.
#   ./run.sh         installs what is missing, builds, creates the demo home, starts the console,
#                    the speaker's display and the live results server side by side
#   ./run.sh test    installs what is missing, builds, runs every test
#   ./run.sh test-sanitized   the same in a second tree built with AddressSanitizer and
#                    UndefinedBehaviorSanitizer; any finding, and any leak, fails the run
#   ./run.sh check-format     fails when a tracked C++ file differs from .clang-format
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$PWD
BUILD=${PARCOURA_BUILD:-$ROOT/build}
SANITIZED_BUILD=${PARCOURA_SANITIZED_BUILD:-$ROOT/build-asan}
DEMO_HOME=${PARCOURA_HOME:-$ROOT/demo-home}

PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev qt6-serialport-dev qt6-multimedia-dev libqt6multimedia6
  qt6-httpserver-dev qt6-websockets-dev
  libqt6sql6-ibase libfbclient2 firebird-dev firebird3.0-server-core firebird3.0-utils
  firebird3.0-server
  libshp-dev python3 python3-dbf fonts-liberation locales poppler-utils qt6-translations-l10n
)
# The tests read the live result page in a real browser.
case "${1:-}" in test | test-sanitized) PACKAGES+=(chromium lame clang-format) ;; check-format) PACKAGES+=(clang-format) ;; esac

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

# Undefined behaviour stops the program at once, like a memory error, so that no test can pass
# over it. -O1 with line tables keeps the tree quick to build and the reports readable; the
# compiler's warnings are the normal tree's business (the sanitizers make it warn falsely).
build_sanitized() {
  local sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
  cmake -G Ninja -S "$ROOT" -B "$SANITIZED_BUILD" -DCMAKE_BUILD_TYPE= -DPARCOURA_WERROR=OFF \
    -DCMAKE_CXX_FLAGS="-O1 -g1 $sanitize" -DCMAKE_EXE_LINKER_FLAGS="$sanitize" \
    -DCMAKE_SHARED_LINKER_FLAGS="$sanitize" >/dev/null
  cmake --build "$SANITIZED_BUILD" -j"$(nproc)"
}

test_sanitized() {
  cd "$SANITIZED_BUILD"
  # Leaks are fatal; the suppressions name only leaks inside libraries of other projects.
  # intercept_tls_get_addr=0: the leak check at exit walks the dynamic TLS blocks that ASan
  # recorded; with the embedded Firebird engine loaded one of them can be stale by then (a
  # range like 0x891-0x2800001993), and the checker dies on it ("Tracer caught signal 11")
  # after every test passed. Leaks are still found; memory reachable only from dynamic TLS is
  # not looked through.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0:intercept_tls_get_addr=0 \
    LSAN_OPTIONS="suppressions=$ROOT/.ci/lsan-suppressions.txt:print_suppressions=0" \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 --timeout 1800
}

# Every tracked C++ file as .clang-format wants it; the files that differ are named.
check_format() {
  local drift=()
  while IFS= read -r -d '' f; do
    clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || drift+=("$f")
  done < <(git ls-files -z '*.cpp' '*.h')
  if [ ${#drift[@]} -ne 0 ]; then
    echo "Nicht nach .clang-format formatiert (clang-format -i ...):" >&2
    printf '  %s\n' "${drift[@]}" >&2
    return 1
  fi
}

demo_home() {
  mkdir -p "$DEMO_HOME"
  # Layout files and help texts: shipped ones are copied, the timekeeper's own are kept.
  cp -rn "$ROOT/home/." "$DEMO_HOME/"
  "$BUILD/tools/demo/parcoura-demo" --home "$DEMO_HOME"
}

# Sets KEY in [SECTION] of an INI file (CRLF, names without regard to case) unless it is there.
ini_default() {
  local file=$1 section=$2 key=$3 value=$4
  [ -f "$file" ] || printf '' >"$file"
  awk -v s="$section" -v k="$key" -v v="$value" '
    BEGIN { IGNORECASE = 1 }
    { sub(/\r$/, "") }
    /^\[/ { if (in_s && !done) { print k "=" v; done = 1 } in_s = (tolower($0) == "[" tolower(s) "]") }
    in_s && tolower($0) ~ "^" tolower(k) "[ \t]*=" { done = 1 }
    { print }
    END { if (!done) { if (!in_s) print "[" s "]"; print k "=" v } }
  ' "$file" | sed 's/$/\r/' >"$file.tmp" && mv "$file.tmp" "$file"
}

# The live results server on the demo database, on 127.0.0.1 only. The console sends its
# broadcast to the server's port; the server passes each datagram on, unchanged, to vistrel's
# port (a datagram sent to one address reaches only one program on a machine).
live_demo() {
  local ini=$DEMO_HOME/parcoura-live.ini
  mkdir -p "$DEMO_HOME/live-export"
  ini_default "$ini" Datenbank Pfad "$DEMO_HOME/db/demo.fdb"
  ini_default "$ini" Web Adresse 127.0.0.1
  ini_default "$ini" Web Port 8080
  ini_default "$ini" Web Exportverzeichnis "$DEMO_HOME/live-export"
  ini_default "$ini" Netz Adresse 127.0.0.1
  ini_default "$ini" Netz Port 45501
  ini_default "$ini" Netz Weiterleiten 127.0.0.1:45500
  ini_default "$DEMO_HOME/parcoura.ini" Netz Port 45501
}

install_missing
case "${1:-}" in
  test)
    build
    cd "$BUILD"
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 --timeout 600
    ;;
  test-sanitized)
    build_sanitized
    test_sanitized
    ;;
  check-format)
    check_format
    ;;
  "")
    build
    demo_home
    live_demo
    # All on the demo database; the demo's INI files send and listen on 127.0.0.1 only.
    "$BUILD/web/parcoura-live" --home "$DEMO_HOME" &
    live=$!
    trap 'kill $live 2>/dev/null' EXIT
    echo "Live-Ergebnisse: http://127.0.0.1:8080/ (Overlay /overlay), Export in $DEMO_HOME/live-export"
    "$BUILD/display/vistrel" --home "$DEMO_HOME" &
    "$BUILD/console/parcoura" --home "$DEMO_HOME"
    kill $live 2>/dev/null || true
    wait
    ;;
  *)
    echo "Aufruf: ./run.sh [test | test-sanitized | check-format]" >&2
    exit 2
    ;;
esac
