# Shared by scripts/run, scripts/test and scripts/bench: configure and build into build/.
# Usage: tarnwick_build [extra cmake arguments...]
tarnwick_build() {
  local jobs
  jobs=$(nproc 2>/dev/null || echo 2)
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build build -j"$jobs"
}
