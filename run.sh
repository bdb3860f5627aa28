#!/usr/bin/env bash
# Installs what is missing, builds Corvane and starts it. On first start the
# program directory gets the built-in demo data.
set -uo pipefail
cd "$(dirname "$0")"
./scripts/ensure-deps.sh || exit 1

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null || exit 1
cmake --build build -j"$(nproc)" --target corvane corvane-demo || exit 1

home=build/bin
if [ -z "$(ls -A "$home/daydata" 2>/dev/null)" ] && [ -z "$(ls -A "$home/mindata" 2>/dev/null)" ]; then
  echo "Writing the demo data into $home ..."
  "$home/corvane-demo" --home "$home" || exit 1
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != "offscreen" ]; then
  echo "Corvane is a desktop program and no display was found (DISPLAY is not set)."
  echo "Start it from a graphical session, or on a headless machine with:  xvfb-run -a ./run.sh"
  exit 1
fi
exec "$home/corvane" "$@"
