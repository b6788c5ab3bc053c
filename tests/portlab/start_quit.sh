#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Start and quit on the guest's ppdev (port 888 on /dev/parport0): the port log shows
# the data and control registers read at start and put back at the end, the status is 0
# and the closing text is printed. The same guest runs the register table through the
# driver and through fenk's ppdev backend, and fenk's answers must be the simulated
# adapter's, step for step. Before it, a QEMU that cannot start (a bad clock setting)
# must be reported in QEMU's own words.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
q="$scratch/q"
mkdir -p "$q"
printf 'Q' >"$q/keys"
if said="$(FENK_PORTLAB_RTC=not-a-date "$repo/tools/portlab/run" --fenk "$fenk" "$q" 2>&1)"; then
  fail "the lab ran with a QEMU that cannot start"
fi
[[ "$said" == "portlab: QEMU did not start: "*"invalid datetime format"* ]] ||
  fail "a QEMU that did not start: $said"

s="$scratch/s"
mkdir -p "$s"
printf 'Q' >"$s/keys"
cat >"$s/guest.sh" <<'GUEST'
fenk_run .
/opt/fenk/fenk-portlab-probe table /dev/parport0 >/out/table.txt 2>&1
GUEST
lab "$s"
expect_file "$s/status" 0 "fenk's exit status"
expect_file "$s/stdout" "FENK terminated correctly." "fenk's closing text"
[[ ! -s "$s/stderr" ]] || fail "fenk wrote to standard error: $(cat "$s/stderr")"
mapfile -t log <"$s/port.log"
((${#log[@]} == 6)) || fail "port log of ${#log[@]} lines: ${log[*]}"
[[ "${log[0]}" =~ ^in\ 0x378\ (0x..)$ ]] || fail "first access ${log[0]}"
data="${BASH_REMATCH[1]}"
[[ "${log[1]}" =~ ^in\ 0x37A\ (0x..)$ ]] || fail "second access ${log[1]}"
control="${BASH_REMATCH[1]}"
[[ "${log[2]}" == "out 0x37A 0x02" && "${log[3]}" == "out 0x378 0xCA" ]] ||
  fail "the idle lines: ${log[2]}, ${log[3]}"
[[ "${log[4]}" == "out 0x378 $data" && "${log[5]}" == "out 0x37A $control" ]] ||
  fail "registers put back: ${log[4]}, ${log[5]} after reading data $data, control $control"
echo "start and quit: data $data and control $control read at start and put back"

# The register table: columns step, driver, fenk. The simulation's answers must be
# fenk's on the real driver for the data and control registers; the status register
# holds what the device on the port drives (QEMU's printer: 0xD8, the adapter: 0x77),
# not the driver's doing, and is left out.
[[ -s "$s/table.txt" ]] || fail "no register table: $(cat "$s/guest.log")"
"$probe" table sim >"$s/sim.txt"
registers() { grep -v '^read status' "$1" | awk '{ print $NF }'; }
if ! diff <(registers "$s/table.txt") <(registers "$s/sim.txt") >/dev/null; then
  paste -d'|' "$s/table.txt" <(awk '{ print $NF }' "$s/sim.txt") >&2
  fail "the simulated adapter answers the register table otherwise than fenk on ppdev (step, driver, fenk | sim)"
fi
echo "register table (step, driver, fenk on ppdev; the simulation answers as fenk):"
cat "$s/table.txt"
