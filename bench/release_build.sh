# Sourced by the bench scripts: configures build-bench/ (Release, no window, with the
# microbenchmarks) and builds the targets given to release_build.
build="$top/build-bench"
release_build() {
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDISKTEST_WINDOW=OFF \
    -DDISKTEST_BENCH=ON >/dev/null
  cmake --build "$build" -j 8 --target "$@"
}
