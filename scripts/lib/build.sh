# Shared by scripts/run, scripts/test, scripts/bench and scripts/fuzz: configure and build.

# The fuzz targets of tests/fuzz.
tarnwick_fuzz_targets=(config dispatcher)

# Builds into build/. Usage: tarnwick_build [extra cmake arguments...]
tarnwick_build() {
  local jobs
  jobs=$(nproc 2>/dev/null || echo 2)
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build build -j"$jobs"
}

# Builds fuzz targets with clang, libFuzzer and the address and undefined-behaviour sanitizers
# into build-fuzz/tests/fuzz/<target>_fuzz. Usage: tarnwick_fuzz_build <target...>
tarnwick_fuzz_build() {
  local jobs
  jobs=$(nproc 2>/dev/null || echo 2)
  cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DTARNWICK_FUZZ=ON -DTARNWICK_TESTS=OFF -DTARNWICK_BENCH=OFF \
    -DTARNWICK_WERROR=ON >/dev/null
  cmake --build build-fuzz -j"$jobs" --target "${@/%/_fuzz}"
}
