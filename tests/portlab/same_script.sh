#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# One key script on the guest's ppdev (888 on /dev/parport0, the guest's one port; 632
# and 956 simulated) and on the host's simulated adapters: a shot in START and in STOP
# mode, R, update mode ended by ESC after a hold, data logging of three samples, and A
# through the three bases with a shot on each. The port starts as a PC port after its
# reset (data 0x00, control 0x0C), as the simulated adapter does.
#
# Three records are compared. The port logs of the two runs agree step for step (a
# wait on the status line is one step; passes of update mode and data logging may
# differ in number, not in their accesses), and every shot agrees pixel for pixel: with
# QEMU's port answering at the first status read, no value on the screen is left to
# the timing. The guest's port log and the wire (every access QEMU's port saw) agree
# access for access, status values included, but for the driver's documented
# differences. The log records what the program asked for, before the backend runs, so
# only the wire sees a fault of the backend: a fenk with a spare data write planted in
# its ppdev backend must fail that comparison.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
s="$scratch/s"
mkdir -p "$s"
touch "$s/one-port"
cat >"$s/keys" <<'KEYS'
O<shot o-start.png>M<shot stop-mode.png>O<shot o-stop.png><wait 3000>MR<shot r.png>
U<wait 3000><Esc><shot update.png>C2<Enter><shot clock.png>
D<wait 500>x<wait 500>x<wait 500><Esc><shot logging.png>
A<shot lpt2.png>O<shot o-632.png>A<shot mdpa.png>O<shot o-956.png>A<shot lpt1.png>Q
KEYS
printf 'OQ' >"$s/glitch-keys"
cat >"$s/guest.sh" <<'GUEST'
/opt/fenk/fenk-portlab-probe set /dev/parport0 0x00 0x0C
fenk_run .
LAB_FENK=/opt/fenk/fenk-portlab-glitched fenk_run glitched FENK_KEYS=/scenario/glitch-keys
GUEST
lab "$s" --with "$glitched"
rm "$s/glitch-keys"
host "$s"
for side in "$s" "$s/host"; do
  expect_file "$side/status" 0 "exit status in $side"
  expect_file "$side/stdout" "FENK terminated correctly." "closing text in $side"
done
grep -q '^in 0x279 0x7F' "$s/port.log" || fail "632 was not simulated in the guest"
grep -q '^in 0x3BD 0x7F' "$s/port.log" || fail "956 was not simulated in the guest"
# The update mode ran several passes on both.
for log in "$s/port.log" "$s/host/port.log"; do
  n="$(grep -c '^in 0x379 ' "$log")"
  ((n > 10)) || fail "only $n status waits on 888 in $log"
done
"$check" logs "$s/host/port.log" "$s/port.log" || fail "the port logs differ"
"$check" shots "$s/host/files" "$s/files" || fail "the shots differ"
"$check" wire "$s/port.log" "$s/wire.log" || fail "the port log and the wire differ"

expect_file "$s/glitched/status" 0 "the glitched fenk's exit status"
if "$check" wire "$s/glitched/port.log" "$s/glitched/wire.log" >"$s/glitched/wire-check.txt"; then
  fail "the wire did not show the spare data writes: $(cat "$s/glitched/wire-check.txt")"
fi
grep -q '^  wire, line [0-9]*: out 0x378 0x8A$' "$s/glitched/wire-check.txt" ||
  fail "the glitch was not where it was planted: $(cat "$s/glitched/wire-check.txt")"
echo "the wire shows a spare data write that the port log cannot:"
cat "$s/glitched/wire-check.txt"
