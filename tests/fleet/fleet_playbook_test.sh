#!/usr/bin/env bash
# Runs deploy/ansible/fleet.yml for real against two local hosts, each with scratch folders of
# its own as targets (one a name with a blank and a quote), with the build's disktest-cli and no
# package install; then checks that every summary came back, that the fleet's picture and table
# name every host's targets, and that promtool passes on every host's metrics.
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
done
cat > "$scratch/inventory.yml" <<INVENTORY
disktest:
  hosts:
    host-a:
      disktest_targets: ["$scratch/host-a/card 1", "$scratch/host-a/card\"2"]
      disktest_results_dir: "$scratch/host-a/results"
      disktest_metrics_dir: "$scratch/host-a/metrics"
    host-b:
      disktest_targets: ["$scratch/host-b/card 1", "$scratch/host-b/card\"2"]
      disktest_results_dir: "$scratch/host-b/results"
      disktest_metrics_dir: "$scratch/host-b/metrics"
  vars:
    ansible_connection: local
    ansible_python_interpreter: /usr/bin/python3
    disktest_install: false
    disktest_cli: "$cli"
    disktest_report_cli: "$cli"
    disktest_command: check
    disktest_options: ["--size", "1M", "--block", "64K"]
    disktest_fleet_dir: "$scratch/fleet"
INVENTORY
ansible-playbook -i "$scratch/inventory.yml" "$playbook_dir/fleet.yml"

failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }
for file in fleet.svg fleet.txt; do
  [ -s "$scratch/fleet/$file" ] || fail "no $file"
done
cat "$scratch/fleet/fleet.txt"
for host in host-a host-b; do
  [ "$(find "$scratch/fleet/$host" -name '*.json' | wc -l)" -eq 2 ] ||
    fail "$host: not every summary came back"
  for target in "card 1" "card\"2"; do
    label="$host:$scratch/$host/$target"
    grep -qF "$label  check  0     no damage" "$scratch/fleet/fleet.txt" ||
      fail "the table does not name $label"
    # The SVG writes a quote as an entity.
    quot='&quot;'
    grep -qF "${label//\"/"$quot"} check" "$scratch/fleet/fleet.svg" ||
      fail "the picture does not name $label"
  done
  for metrics in "$scratch/$host/metrics"/*.prom; do
    promtool check metrics < "$metrics" || fail "promtool refuses $metrics"
  done
  [ "$(find "$scratch/$host/metrics" -name '*.prom' | wc -l)" -eq 2 ] ||
    fail "$host: not every target's metrics were written"
done
exit $failed
