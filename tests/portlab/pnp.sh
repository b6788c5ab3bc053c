#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Ports as a system numbers them: parport_pc loaded with no options, so that the
# firmware's Plug and Play makes parport0 the port at 0x278 and parport1 the one at
# 0x378, against the order of their addresses. In one guest:
#   - fenk --port-check with FENK_PORT unset (auto): both ports listed with their
#     bases, both tried, and on QEMU's ports (always ready) no adapter answers, status 1;
#   - the check with the mapping that reads like the obvious one (888=/dev/parport0)
#     says that the device is the port at 632;
#   - a run with auto: the A key steps through the bases, and only the current base's
#     port is held (the holders sampled from devices/active: ppdev1 is the port at
#     0x378, ppdev0 the one at 0x278);
#   - FENK_LPT2=/dev/lp1 (lp on the port auto gives to 888) is refused at start.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
s="$scratch/s"
mkdir -p "$s"
touch "$s/modprobe"
printf 'Q' >"$s/keys"
printf '<wait 2500>A<wait 2500>A<wait 2500>A<wait 2500>Q' >"$s/a-keys"
cat >"$s/guest.sh" <<'GUEST'
for n in 0 1; do echo "parport$n $(cut -f1 /proc/sys/dev/parport/parport$n/base-addr)"; done >/out/bases.txt
LAB_ARGS=--port-check fenk_run check FENK_PORT=
LAB_ARGS=--port-check fenk_run crossed FENK_PORT=888=/dev/parport0
holders() {
  echo "$(cat /proc/sys/dev/parport/parport0/devices/active) $(cat /proc/sys/dev/parport/parport1/devices/active)"
}
fenk_run steps FENK_KEYS=/scenario/a-keys &
run=$!
while kill -0 $run 2>/dev/null; do
  holders
  sleep 0.1
done >/out/holders.txt
fenk_run refused FENK_LPT2=/dev/lp1
GUEST
lab "$s"
expect_file "$s/bases.txt" "parport0 632
parport1 888" "the firmware's numbering"

expect_file "$s/check/status" 1 "the port check on QEMU's ports"
for line in "  /dev/parport0: 632 = 0x278, LPT2; modes " "  /dev/parport1: 888 = 0x378, LPT1; modes " \
  "LPT1 (888) on /dev/parport1:" "LPT2 (632) on /dev/parport0:" \
  "  one shot: status 0xD8 at the first read: bit 3 set at once" \
  "  no adapter answered: the status line reads 0xD8 at once"; do
  grep -qF -- "$line" "$s/check/stdout" || fail "the check said no \"$line\": $(cat "$s/check/stdout")"
done
[[ "$(grep -c '^  no adapter answered' "$s/check/stdout")" == 2 ]] || fail "not both ports tried"
grep -q '^in 0x379 0xD8$' "$s/check/port.log" || fail "no port log of the check"
grep -qF "  note: /dev/parport0 is the port at 632 = 0x278, LPT2, not at 888" "$s/crossed/stdout" ||
  fail "the crossed mapping went unsaid: $(cat "$s/crossed/stdout")"

expect_file "$s/steps/status" 0 "the run with auto"
# The holders as they changed, without the moment between a release and the next claim
# (fewer than five samples of none held; the base without a port is held for 25).
steps="$(uniq -c "$s/holders.txt" | awk '!($2 == "none" && $3 == "none" && $1 < 5) { print $2 " " $3 }' |
  uniq | tr '\n' '|')"
[[ "$steps" == *"none ppdev1|ppdev0 none|none none|none ppdev1|"* ]] ||
  fail "the ports held did not follow the A key (parport0, parport1): $steps"
[[ "$steps" != *"ppdev0 ppdev1"* ]] || fail "both ports held at once: $steps"

expect_file "$s/refused/status" 2 "a printer on the port auto gives to 888"
expect_file "$s/refused/stderr" "fenk: FENK_LPT2=/dev/lp1 prints on the parallel port that FENK_PORT gives to 888 (/dev/parport1): a dump would wait for as long as fenk holds that port" \
  "the refusal"
echo "ports numbered by the firmware: auto finds them by address; held only while current:"
echo "  $steps"
