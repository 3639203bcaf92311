#!/usr/bin/env bash
# The command-line host on the bundle: info, processing in both sample sizes with
# settings and automation, and a state saved by one run and loaded by another.
set -euo pipefail
host=$1
bundle=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/karvel-host.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

"$host" info "$bundle" >"$work/info.txt"
cat "$work/info.txt"
grep -q '^class: "Karvel" id F2AEE70D00DE4F4E4B77656E4B525631$' "$work/info.txt" || fail "class line"
grep -q 'param 65536 "Bypass" .* flags automate,list,bypass$' "$work/info.txt" || fail "bypass parameter"
grep -q 'bus: audio input 0 "Input" channels 2 main' "$work/info.txt" || fail "input bus"

# One second of tone bursts over noise, stereo and mono, 48 kHz.
sox -n -r 48000 -c 2 -b 16 "$work/in2.wav" synth 1 sine 440 sine 660 tremolo 3 100 vol 0.5
sox -n -r 48000 -c 1 -b 24 "$work/in1.wav" synth 1 sine 440 tremolo 3 100 vol 0.5
printf '# frame name value\n0 Gate 30\n0.25s Filter 50\n24000 65536 on\n36000 65536 off\n' >"$work/auto.txt"

for ch in 1 2; do
  for precision in 32 64; do
    out=$work/out-$ch-$precision.wav
    "$host" process "$bundle" "$work/in$ch.wav" "$out" --set Gate=60 --set Mix=80 \
      --automation "$work/auto.txt" --block 300 --precision "$precision" --save-state "$work/state-$ch-$precision.bin"
    [ "$(soxi -c "$out")" = "$ch" ] || fail "channels of $out"
    [ "$(soxi -s "$out")" = 48000 ] || fail "length of $out"
    [ "$(stat -c %s "$work/state-$ch-$precision.bin")" = 56 ] || fail "state size"
  done
done
cmp "$work/state-2-32.bin" "$work/state-2-64.bin" || fail "states differ between sample sizes"

# The state of one run restores the settings of another: with it and no settings, the
# output equals the run with settings (automation removed from both).
"$host" process "$bundle" "$work/in2.wav" "$work/a.wav" --set Gate=70 --set Hold=400 --set Filter=30 \
  --save-state "$work/a.bin" --precision 64
"$host" process "$bundle" "$work/in2.wav" "$work/b.wav" --load-state "$work/a.bin" --precision 64
cmp "$work/a.wav" "$work/b.wav" || fail "a loaded state does not reproduce the run"
"$host" process "$bundle" "$work/in2.wav" "$work/c.wav" --precision 64
if cmp -s "$work/a.wav" "$work/c.wav"; then fail "the settings changed nothing"; fi

# The wrapper's bypass survives a save and a load: both runs pass the input through.
"$host" process "$bundle" "$work/in2.wav" "$work/bypass-a.wav" --set 65536=on --save-state "$work/bypass.bin"
"$host" process "$bundle" "$work/in2.wav" "$work/bypass-b.wav" --load-state "$work/bypass.bin"
cmp "$work/bypass-a.wav" "$work/bypass-b.wav" || fail "the loaded wrapper bypass does not pass the input through"
[ "$(sox -m -v 1 "$work/in2.wav" -v -1 "$work/bypass-b.wav" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')" = 0.000000 ] ||
  fail "the bypassed output differs from the input"

# Errors are reported.
if "$host" process "$bundle" "$work/in2.wav" "$work/x.wav" --set Nothing=1 2>/dev/null; then fail "unknown parameter accepted"; fi
if "$host" process "$bundle" "$work/missing.wav" "$work/x.wav" 2>/dev/null; then fail "missing input accepted"; fi

# Automation frames that are not finite, negative or beyond the input (48000 frames) are
# refused with the line named, a non-zero status and no output file.
while IFS='|' read -r frame reason; do
  printf '0 Gate 30\n# a comment\n%s Filter 50\n' "$frame" >"$work/bad.txt"
  rm -f "$work/bad.wav"
  if "$host" process "$bundle" "$work/in2.wav" "$work/bad.wav" --automation "$work/bad.txt" 2>"$work/err.txt"; then
    fail "frame $frame accepted"
  fi
  grep -qF "bad.txt:3: frame \"$frame\" $reason" "$work/err.txt" || fail "message for frame $frame: $(cat "$work/err.txt")"
  [ ! -e "$work/bad.wav" ] || fail "frame $frame left an output file"
done <<'FRAMES'
1e300|lies beyond the input's 48000 frames
nan|is not a finite number
inf|is not a finite number
-inf|is not a finite number
1e306s|is not a finite number
9.3e18|lies beyond the input's 48000 frames
48000|lies beyond the input's 48000 frames
1.5s|lies beyond the input's 48000 frames
-1|is negative
-0.5|is negative
-0.01s|is negative
FRAMES
# The last frame of the input is still one.
printf '47999 Filter 50\n0.99s Gate 20\n' >"$work/edge.txt"
"$host" process "$bundle" "$work/in2.wav" "$work/edge.wav" --automation "$work/edge.txt" || fail "last frame refused"
echo "vst3host: all checks passed"
