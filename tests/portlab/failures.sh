#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Failures through the real driver, in one guest:
#   - a user outside the group lp: "Permission denied", status 2; the user in the group
#     (every other run here) works;
#   - a missing device, a path that is no parport and a device node with no port behind
#     it each give their own line, status 2;
#   - a port that another process holds claimed: fenk's claim tries for two seconds,
#     then gives the busy line, status 2 (the guest's timeout, status 143, would show a
#     claim that waits on); meanwhile a program on the other port sees its calls to the
#     driver held up for moments only, not for the whole wait;
#   - a holder that lets go within the wait hands the port over: fenk runs;
#   - an exclusive holder (PPEXCL) cannot have the port while lp is loaded;
#   - lp printing to the same port: fenk claims it between lp's writes and runs.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
s="$scratch/s"
mkdir -p "$s"
printf 'Q' >"$s/keys"
cat >"$s/guest.sh" <<'GUEST'
P=/opt/fenk/fenk-portlab-probe
LAB_USER=other fenk_run denied
fenk_run member FENK_PORT=/dev/parport0
fenk_run missing FENK_PORT=/dev/parport7
fenk_run noparport FENK_PORT=/dev/null
mknod /dev/parport5 c 99 5 && chgrp lp /dev/parport5 && chmod 660 /dev/parport5
fenk_run noport FENK_PORT=/dev/parport5
$P hold /dev/parport0 8 >/out/hold.txt 2>&1 &
sleep 1
$P stall /dev/parport1 5 >/out/stall.txt 2>&1 &
sleep 0.5
LAB_TIMEOUT=6 fenk_run held FENK_PORT=/dev/parport0
wait
$P hold /dev/parport0 2 >/out/hold-briefly.txt 2>&1 &
sleep 0.3
LAB_TIMEOUT=10 fenk_run let-go FENK_PORT=/dev/parport0
wait
$P hold /dev/parport0 1 excl >/out/hold-excl.txt 2>&1
(dd if=/dev/zero bs=1k count=1000 of=/dev/lp0 >/out/lp.txt 2>&1) &
sleep 0.5
LAB_TIMEOUT=30 fenk_run printing FENK_PORT=/dev/parport0
wait
GUEST
lab "$s"
check_run() { # NAME STATUS STDERR
  expect_file "$s/$1/status" "$2" "$1: exit status"
  expect_file "$s/$1/stderr" "$3" "$1: standard error"
}
check_run denied 2 "fenk: cannot open the parallel port /dev/parport0: Permission denied"
check_run member 0 ""
check_run missing 2 "fenk: cannot open the parallel port /dev/parport7: No such file or directory"
check_run noparport 2 "fenk: cannot claim the parallel port /dev/null: Inappropriate ioctl for device"
check_run noport 2 "fenk: cannot claim the parallel port /dev/parport5: No such device or address"
check_run held 2 "fenk: cannot claim the parallel port /dev/parport0: Device or resource busy"
[[ ! -s "$s/held/stdout" ]] || fail "held: fenk got the port while another process held it"
[[ "$(cat "$s/stall.txt")" =~ ^longest\ read:\ ([0-9]+)\ ms$ ]] || fail "stall: $(cat "$s/stall.txt")"
longest="${BASH_REMATCH[1]}"
((longest < 500)) || fail "a claim that waits held up another port's reads for $longest ms"
check_run let-go 0 ""
expect_file "$s/hold-excl.txt" "probe: cannot claim /dev/parport0: No such device or address" \
  "an exclusive claim beside lp"
check_run printing 0 ""
grep -q '2000+0 records out\|1000+0 records out' "$s/lp.txt" || fail "lp did not print: $(cat "$s/lp.txt")"
echo "failures through ppdev: as documented in fenk(1); a waiting claim held up another port's reads for at most $longest ms"
