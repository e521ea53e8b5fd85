#!/usr/bin/env bash
# Runs deploy/ansible/fleet.yml for real against two local hosts, each with scratch folders and
# image files of its own as targets (names with a blank and a quote), with the build's
# disktest-cli and no package install: a check of the folders, a probe of the images and the
# cycle over the folders, and the boot cycle set up under a root of its own. Then checks that every summary came back, that the fleet's picture and
# table name every host's targets, and that promtool passes on every host's metrics.
# Usage: fleet_playbook_test.sh PLAYBOOK_DIR DISKTEST_CLI
set -euo pipefail
playbook_dir=$1
cli=$2
for program in ansible-playbook promtool; do
  command -v "$program" >/dev/null ||
    { echo "$program is missing: dev/deps.sh installs it" >&2; exit 1; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch/home ANSIBLE_LOCAL_TEMP=$scratch/ansible-local
export ANSIBLE_REMOTE_TEMP=$scratch/ansible-remote ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0
mkdir -p "$HOME"
for host in host-a host-b; do
  mkdir -p "$scratch/$host/card 1" "$scratch/$host/card\"2" "$scratch/$host/results" \
    "$scratch/$host/metrics"
  truncate -s 1M "$scratch/$host/stick 1.img" "$scratch/$host/stick\"2.img"
done

# The inventory of the two hosts for command, with its targets (folders or image files).
inventory() {  # command, target 1, target 2, options...
  local command=$1 first=$2 second=$3; shift 3
  local options=""
  [ $# -eq 0 ] || options=$(printf '"%s", ' "$@")
  cat <<INVENTORY
disktest:
  hosts:
INVENTORY
  for host in host-a host-b; do
    cat <<INVENTORY
    $host:
      disktest_targets: ["$scratch/$host/$first", "$scratch/$host/${second//\"/\\\"}"]
      disktest_results_dir: "$scratch/$host/results"
      disktest_metrics_dir: "$scratch/$host/metrics"
INVENTORY
  done
  cat <<INVENTORY
  vars:
    ansible_connection: local
    ansible_python_interpreter: /usr/bin/python3
    disktest_install: false
    disktest_become: false
    disktest_cli: "$cli"
    disktest_report_cli: "$cli"
    disktest_command: $command
    disktest_options: [${options%, }]
    disktest_fleet_dir: "$scratch/fleet-$command"
INVENTORY
}

failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

# Runs the playbook for command and checks the fleet's files: verdict is what the table says
# of every target.
check_fleet() {  # command, verdict, target 1, target 2, options...
  local command=$1 verdict=$2 first=$3 second=$4; shift 4
  inventory "$command" "$first" "$second" "$@" > "$scratch/inventory.yml"
  ansible-playbook -i "$scratch/inventory.yml" "$playbook_dir/fleet.yml" ||
    { fail "ansible-playbook failed for $command"; return; }
  local fleet=$scratch/fleet-$command
  for file in fleet.svg fleet.txt; do
    [ -s "$fleet/$file" ] || fail "$command: no $file"
  done
  cat "$fleet/fleet.txt"
  local host target label quot='&quot;'
  for host in host-a host-b; do
    [ "$(find "$fleet/$host" -name '*.json' | wc -l)" -eq 2 ] ||
      fail "$command, $host: not every summary came back"
    for target in "$first" "$second"; do
      label="$host:$scratch/$host/$target"
      grep -qF "$label  $command  0     $verdict" "$fleet/fleet.txt" ||
        fail "the table of $command does not name $label"
      # The SVG writes a quote as an entity.
      grep -qF "${label//\"/"$quot"} $command" "$fleet/fleet.svg" ||
        fail "the picture of $command does not name $label"
    done
  done
}

check_fleet check "no damage" "card 1" 'card"2' --size 1M --block 64K
check_fleet probe "holds what it announces" "stick 1.img" 'stick"2.img'
# The check files the check left: the cycle verifies them, and restarts nothing.
check_fleet cycle "no damage" "card 1" 'card"2' --size 1M --block 64K --no-restart
# boot-cycle only sets each folder up: its unit files, under a root of the test's own.
inventory boot-cycle "card 1" 'card"2' --size 1M --root "$scratch/root" > "$scratch/inventory.yml"
ansible-playbook -i "$scratch/inventory.yml" "$playbook_dir/fleet.yml" ||
  fail "ansible-playbook failed for boot-cycle"
units=$(find "$scratch/root/etc/systemd/system" -maxdepth 1 -name 'disktest-cycle-*.service' | wc -l)
[ "$units" -eq 4 ] || fail "boot-cycle set $units folders up, not 4"
[ ! -e "$scratch/fleet-boot-cycle/fleet.txt" ] || fail "boot-cycle drew a fleet it did not test"

for host in host-a host-b; do
  for metrics in "$scratch/$host/metrics"/*.prom; do
    promtool check metrics < "$metrics" || fail "promtool refuses $metrics"
  done
  [ "$(find "$scratch/$host/metrics" -name '*.prom' | wc -l)" -eq 2 ] ||
    fail "$host: not every target's metrics were written"
done
exit $failed
