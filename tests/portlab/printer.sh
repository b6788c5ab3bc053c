#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A real printer device: P with the LaserJet (75 DPI, compressed) and then the Epson dump,
# both to FENK_LPT2=/dev/lp1 in the guest, through the kernel's lp driver onto QEMU's
# second port. The bytes that reach the host side of that port must be the LPT2.PRN that
# the same keys write headless on the host, byte for byte. The page header holds the date
# and time of day, so both runs see a clock frozen at one moment (libfaketime, preloaded;
# the clocks that time waits are left running). The adapter is on /dev/parport0 only: the
# printer's port is lp's.
#
# Two more runs in the same guest:
#   - one names the printer's port in FENK_PORT as well: fenk would hold the port that lp
#     needs, so it refuses to start, status 2, with a line naming both;
#   - one prints while another program holds the printer's port: the dump waits, and a
#     SIGTERM ends it and the run (status 0, the closing text) while the holder still
#     holds the port, and no byte of it reaches the port.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
faketime_lib=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
[[ -f "$faketime_lib" ]] || fail "no $faketime_lib (Debian package faketime)"
frozen=(TZ=UTC "FAKETIME=2026-01-02 10:00:00" FAKETIME_DONT_FAKE_MONOTONIC=1)
s="$scratch/s"
mkdir -p "$s"
printf 'P11Y2P22Q' >"$s/keys"
printf 'P22Q' >"$s/dump-keys"
cat >"$s/guest.sh" <<'GUEST'
clock="LD_PRELOAD=/opt/fenk/libfaketime.so.1 TZ=UTC FAKETIME_DONT_FAKE_MONOTONIC=1"
fenk_run . FENK_PORT=888=/dev/parport0 FENK_LPT2=/dev/lp1 $clock "FAKETIME=2026-01-02 10:00:00"
fenk_run sameport FENK_PORT=888=/dev/parport0,632=/dev/parport1 FENK_LPT2=/dev/lp1
/opt/fenk/fenk-portlab-probe hold /dev/parport1 30 >/out/hold.txt 2>&1 &
holder=$!
sleep 0.5
fenk_run held FENK_PORT=888=/dev/parport0 FENK_LPT2=/dev/lp1 FENK_KEYS=/scenario/dump-keys &
run=$!
sleep 4
kill -TERM "$(pidof fenk)"
wait $run
kill -0 $holder 2>/dev/null && echo "still held" >/out/held/holder.txt
kill $holder
wait
GUEST
lab "$s" --with "$faketime_lib"
rm "$s/dump-keys"
host "$s" LD_PRELOAD="$faketime_lib" "${frozen[@]}"
for side in "$s" "$s/host"; do
  expect_file "$side/status" 0 "exit status in $side"
  expect_file "$side/stdout" "FENK terminated correctly." "closing text in $side"
done
[[ -s "$s/host/files/LPT2.PRN" ]] || fail "the host run wrote no LPT2.PRN"
[[ ! -e "$s/files/LPT2.PRN" ]] || fail "the guest wrote LPT2.PRN instead of printing to /dev/lp1"
if ! cmp "$s/host/files/LPT2.PRN" "$s/parport1.out"; then
  echo "host LPT2.PRN: $(stat -c %s "$s/host/files/LPT2.PRN") bytes, parport1.out: $(stat -c %s "$s/parport1.out") bytes" >&2
  "$check" jobs "$s/host/files/LPT2.PRN" "$s/parport1.out" 0 >&2 || true
  fail "the bytes that reached the printer port are not the host's LPT2.PRN"
fi
[[ ! -s "$s/parport0.out" ]] || fail "bytes reached the adapter's port: $(od -An -tx1 "$s/parport0.out" | head -2)"
expect_file "$s/sameport/status" 2 "a printer on a port that FENK_PORT names"
expect_file "$s/sameport/stderr" "fenk: FENK_LPT2=/dev/lp1 prints on the parallel port that FENK_PORT gives to 632 (/dev/parport1): a dump would wait for as long as fenk holds that port" \
  "the refusal"
expect_file "$s/held/status" 0 "a dump to a port another program holds, ended by SIGTERM"
expect_file "$s/held/stdout" "FENK terminated correctly." "the closing text after SIGTERM"
expect_file "$s/held/holder.txt" "still held" "the run ended while the port was held"
cmp -s "$s/host/files/LPT2.PRN" "$s/parport1.out" || fail "bytes of the held dump reached the port"
echo "printer: $(stat -c %s "$s/parport1.out") bytes through /dev/lp1, as on the host"
