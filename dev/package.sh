#!/usr/bin/env bash
# Builds the Debian package disktest from this tree into build/package/ and prints the .deb's
# path. Installs what is missing from Debian first. The build runs on a copy of the tree, so
# debhelper's files never land in it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/dev/deps.sh"

version=$(cd "$top" && dpkg-parsechangelog -S Version)
out=$top/build/package
source_dir=$out/disktest-$version
rm -rf "$out"
mkdir -p "$source_dir"
if git -C "$top" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # Tracked and new files, as they stand in the tree, without what is ignored (build folders).
  (cd "$top" && git ls-files -z --cached --others --exclude-standard |
    xargs -0 -r sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
    tar --null -T - -cf -) | tar -C "$source_dir" -xf -
else
  tar -C "$top" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$source_dir" -xf -
fi

# ccache through the environment: debhelper gives the build a HOME of its own, so the cache is
# named here; paths relative to the copy let every package build share hits.
if command -v ccache >/dev/null; then
  CCACHE_DIR=${CCACHE_DIR:-$(ccache -k cache_dir)}
  export CCACHE_DIR CCACHE_BASEDIR=$source_dir CCACHE_NOHASHDIR=1
fi
export DEB_BUILD_OPTIONS="parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}"
(cd "$source_dir" && nice dpkg-buildpackage -b -us -uc) >"$out/build.log" 2>&1 || {
  tail -n 40 "$out/build.log" >&2
  echo "dev/package.sh: the package build failed; the whole log is $out/build.log" >&2
  exit 1
}
deb=$(ls "$out"/disktest_"$version"_*.deb)
echo "$deb"
