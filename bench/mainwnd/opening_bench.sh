#!/bin/bash
# Start → rows painted of the real program, several runs, on its own virtual screen (Xvfb with
# openbox, which scripts/setup installs). The installation folder is copied to a scratch
# folder with the program beside it; the original is left as it is.
#
#   bench/mainwnd/opening_bench.sh <installation folder> <patchdesk binary> <opening_probe binary> [runs]
#
# The installation is one whose every record is listed and ticked (e.g. a catalogue of a
# million requested records); its Config.INI should point the library at an address that
# does not answer, so the opening's synchronization fails fast and the list comes from the
# database alone.
set -euo pipefail
[ $# -ge 3 ] || { sed -n 2,11p "$0"; exit 2; }
source_dir=$1 program=$2 probe=$3 runs=${4:-5}
scratch=$(mktemp -d /tmp/opening-bench-XXXXXX)
cp -r "$source_dir"/. "$scratch/"
cp "$program" "$scratch/patchdesk"
[ -f "$scratch/none.reg" ] || printf 'REGEDIT4\n' >"$scratch/none.reg"
display=90
while [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
xvfb=$!
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb PATCHDESK_REGISTRY="$scratch/none.reg" XDG_CONFIG_HOME="$scratch/config"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
openbox --sm-disable >"$scratch/openbox.log" 2>&1 &
wm=$!
trap 'kill $wm $xvfb 2>/dev/null || true; rm -rf "$scratch"' EXIT
managed=
for _ in $(seq 200); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && managed=1 && break; sleep 0.05; done
[ -n "$managed" ] || { echo "openbox did not start on :$display" >&2; cat "$scratch/openbox.log" >&2; exit 1; }
"$probe" "$scratch" "$runs" 2>"$scratch/probe.err" || { cat "$scratch/probe.err" >&2; exit 1; }
echo "log of the last run:"
tac "$scratch/Patchdesk.log" | sed '/=begin=/q' | tac
