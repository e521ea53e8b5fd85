#!/usr/bin/env bash
# Builds the Debian package and checks it: lintian, its contents, the desktop entry, the man
# pages, the programs started from an extracted tree, bash completion, and boot-cycle writing,
# verifying and removing its files in a scratch root (never on this machine).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
deb=$("$top/dev/package.sh" | tail -n 1)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

echo "=== package: $deb"

# lintian: no error and no warning (lintian says it prefers not to run as root; that is all).
if lintian --fail-on error,warning --info "${deb%.deb}.changes" 2>"$scratch/lintian.err"; then
  pass "lintian"
else
  fail "lintian"
fi
grep -v 'running with root privileges' "$scratch/lintian.err" >&2 || true

# The contents: both programs and what the desktop and the shell need; no test builds.
dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$scratch/contents"
for path in /usr/bin/disktest /usr/bin/disktest-cli /usr/share/applications/disktest.desktop \
  /usr/share/icons/hicolor/32x32/apps/disktest.png \
  /usr/share/icons/hicolor/128x128/apps/disktest.png \
  /usr/share/man/man1/disktest.1.gz /usr/share/man/man1/disktest-cli.1.gz \
  /usr/share/bash-completion/completions/disktest-cli /usr/share/doc/disktest/copyright; do
  grep -qx "$path" "$scratch/contents" || fail "the package lacks $path"
done
if grep -E 'standin|test-build|_tests|semaphore_holder|/usr/lib/debug' "$scratch/contents"; then
  fail "the package holds test builds or debug files"
fi
pass "dpkg-deb --contents"

tree=$scratch/tree
dpkg-deb -x "$deb" "$tree"
for entry in "$tree"/usr/share/applications/*.desktop; do
  out=$(desktop-file-validate "$entry" 2>&1) && [ -z "$out" ] || fail "desktop-file-validate: $out"
done
pass "desktop entry"

for page in "$tree"/usr/share/man/man1/*.1.gz; do
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $(basename "$page"): $warnings"
  MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q 'EXIT STATUS' ||
    fail "man $(basename "$page") has no EXIT STATUS"
done
pass "man pages"

version=$(cd "$top" && dpkg-parsechangelog -S Version)
for program in disktest disktest-cli; do
  # No window system at all: --help and --version must not start one.
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=no-such-platform \
    timeout 60 "$tree/usr/bin/$program" --version) || fail "$program --version"
  [ "$out" = "$program $version" ] || fail "$program --version printed: $out"
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=no-such-platform \
    timeout 60 "$tree/usr/bin/$program" --help >"$scratch/help" || fail "$program --help"
  grep -q 'Usage: ' "$scratch/help" || fail "$program --help shows no usage"
done
pass "programs start"

# The pictures come from a module that disktest-cli loads beside itself, only for a picture.
module=$(grep -E '^/usr/lib/.*/disktest/disktest-pictures\.so$' "$scratch/contents") ||
  fail "the package lacks the picture module"
if ldd "$tree/usr/bin/disktest-cli" | grep -q Qt; then
  fail "disktest-cli loads Qt at start"
fi
mkdir -p "$scratch/run"
"$tree/usr/bin/disktest-cli" write -C "$scratch/run" --size 1M --no-restart \
  --report "$scratch/run/write.png" >/dev/null 2>"$scratch/picture.err" &&
  [ "$(head -c 4 "$scratch/run/write.png" | tail -c 3)" = PNG ] ||
  fail "disktest-cli --report from the package: $(cat "$scratch/picture.err")"
pass "picture module ${module:-}"

# Completion: the commands, and every option that --help names.
completions() {  # words of a command line, the last one being completed
  local script=$tree/usr/share/bash-completion/completions/disktest-cli
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _disktest_cli
    printf "%s\n" "${COMPREPLY[@]}"' sh "$script" "$@"
}
[ "$(completions disktest-cli boot-)" = boot-cycle ] || fail "completion of boot-"
offered=$(completions disktest-cli write -)
for option in $("$tree/usr/bin/disktest-cli" --help |
  grep -oE '^  (-[A-Za-z],)?--?[a-z-]+|^  -[A-Z]' | sed 's/^  //; s/^-h,//'); do
  grep -qx -- "$option" <<<"$offered" || fail "completion lacks $option"
done
pass "bash completion"

# boot-cycle in a scratch root, with a systemctl on PATH that notes any call.
root=$scratch/root
mkdir -p "$scratch/bin"
printf '#!/bin/sh\necho "$@" >>"%s/systemctl-called"\n' "$scratch" >"$scratch/bin/systemctl"
chmod +x "$scratch/bin/systemctl"
folder='/media/usb stick/$HOME %h'
boot_cycle() {
  PATH=$scratch/bin:$PATH "$tree/usr/bin/disktest-cli" boot-cycle "$@" -C "$folder" \
    --root "$root" >/dev/null
}
boot_cycle --size 4G || fail "boot-cycle"
boot_cycle --window --size 4G || fail "boot-cycle --window"
name=disktest-cycle-$(systemd-escape --path "$folder").service
unit=$root/etc/systemd/system/$name
[ -f "$unit" ] && [ -L "$root/etc/systemd/system/multi-user.target.wants/$name" ] ||
  fail "no unit $name"
exec_start="ExecStart=$tree/usr/bin/disktest-cli cycle --size 4G -C \"/media/usb stick/\$\$HOME %%h\""
grep -qxF "$exec_start" "$unit" || fail "the unit's ExecStart: $(grep ExecStart "$unit")"
# The unit's man page is the package's own.
MANPATH=$tree/usr/share/man SYSTEMD_LOG_LEVEL=notice \
  systemd-analyze verify "$unit" >"$scratch/verify" 2>&1 ||
  fail "systemd-analyze verify: $(cat "$scratch/verify")"
[ ! -s "$scratch/verify" ] || fail "systemd-analyze verify says: $(cat "$scratch/verify")"
for entry in "$root"/etc/xdg/autostart/*.desktop; do
  out=$(desktop-file-validate "$entry" 2>&1) && [ -z "$out" ] || fail "autostart entry: $out"
done
boot_cycle --remove || fail "boot-cycle --remove"
left=$(find "$root" -type f -o -type l)
[ -z "$left" ] || fail "boot-cycle --remove left: $left"
[ ! -e "$scratch/systemctl-called" ] ||
  fail "systemctl was called: $(cat "$scratch/systemctl-called")"
pass "boot-cycle"

if [ "$failures" -ne 0 ]; then
  echo "=== package: $failures checks failed" >&2
  exit 1
fi
echo "=== package: every check passed"
