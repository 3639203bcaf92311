#!/usr/bin/env bash
# Runs the VST3 scanner of Debian's Ardour on the bundle, with a temporary HOME and
# cache, and checks that it accepted one class "Karvel" with a stereo audio input and
# output. The scanner exits 0 even when it rejects a module, so its output and the
# cache entry it writes are what count.
set -euo pipefail
bundle=$1
scanner=/usr/lib/ardour7/ardour-vst3-scanner
if [ ! -x "$scanner" ]; then
  echo "missing $scanner (Debian package ardour; scripts/setup installs it)"
  exit 1
fi
home=$(mktemp -d "${TMPDIR:-/tmp}/karvel-ardour.XXXXXX")
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CACHE_HOME=$home/.cache XDG_CONFIG_HOME=$home/.config
export LD_LIBRARY_PATH=/usr/lib/ardour7${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
log=$home/scan.log
timeout 60 "$scanner" -v -f "$bundle" >"$log" 2>&1 || true
cat "$log"
fail() { echo "FAILED: $*"; exit 1; }
grep -q "Found Plugin: Karvel" "$log" || fail "the scanner did not accept the module"
grep -qi "error" "$log" && fail "the scanner reported an error"
cache=$(find "$home/.cache/ardour7/vst" -name '*.v3i' 2>/dev/null)
[ "$(echo "$cache" | grep -c .)" = 1 ] || fail "expected one cache entry, found: $cache"
[ "$(grep -c '<VST3Info ' "$cache")" = 1 ] || fail "expected one class in the cache entry"
entry=$(grep '<VST3Info ' "$cache")
for want in 'uid="F2AEE70D00DE4F4E4B77656E4B525631"' 'name="Karvel"' 'vendor="Brindlewerk"' \
            'category="Fx|Dynamics"' 'version="1.0.0"' 'sdk-version="VST 3.7.6"' \
            'n_inputs="2"' 'n_outputs="2"' 'n_aux_inputs="0"' 'n_aux_outputs="0"' \
            'n_midi_inputs="0"' 'n_midi_outputs="0"'; do
  [[ "$entry" == *"$want"* ]] || fail "cache entry lacks $want: $entry"
done
echo "ardour-vst3-scanner accepted Karvel"
