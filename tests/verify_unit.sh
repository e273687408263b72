#!/usr/bin/env bash
# Checks the restore unit with systemd-analyze verify, as an instance for one hidraw node
# and with the built kamvio-ctl in place of the installed one.
#   verify_unit.sh UNIT KAMVIO_CTL
# Exit 0 passed, 1 failed, 77 skipped (no systemd-analyze).
set -euo pipefail
unit=$1 ctl=$2
command -v systemd-analyze >/dev/null || { echo "SKIPPED: systemd-analyze is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
grep -q '^ExecStart=[^ ]*/kamvio-ctl --device /dev/%I restore$' "$unit" ||
    { echo "the unit does not run kamvio-ctl restore for its node"; exit 1; }
# It runs only where it can work: for a user who can open the node, never for root.
grep -qx 'ConditionUser=!root' "$unit" || { echo "the unit would run in root's manager"; exit 1; }
grep -qx 'ExecCondition=/usr/bin/test -r /dev/%I' "$unit" &&
    grep -qx 'ExecCondition=/usr/bin/test -w /dev/%I' "$unit" ||
    { echo "the unit would run for users who cannot open the node"; exit 1; }
sed "s|^ExecStart=[^ ]*|ExecStart=$ctl|" "$unit" > "$work/kamvio-restore@hidraw0.service"
out=$(systemd-analyze verify --man=no "$work/kamvio-restore@hidraw0.service" 2>&1) ||
    { echo "$out"; exit 1; }
[ -z "$out" ] || { echo "$out"; exit 1; }
echo "unit verified"
