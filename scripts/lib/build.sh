# Shared by scripts/run, scripts/test, scripts/bench and scripts/fuzz: configure and build.

# The fuzz targets of tests/fuzz.
tarnwick_fuzz_targets=(config dispatcher)

# Builds everything into build/: the program, its tests, benchmarks and the fuzz replay.
# Usage: tarnwick_build [extra cmake arguments...]
tarnwick_build() {
  tarnwick_build_targets all "$@"
}

# Builds only the program, build/tarnwick, and what it is made of.
# Usage: tarnwick_build_program [extra cmake arguments...]
tarnwick_build_program() {
  tarnwick_build_targets tarnwick "$@"
}

# Configures build/ with the extra cmake arguments and builds the targets named in `$1`.
tarnwick_build_targets() {
  local targets=$1 jobs
  shift
  jobs=$(nproc 2>/dev/null || echo 2)
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build build -j"$jobs" --target "$targets"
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
