#!/bin/sh
# The machine's devices that every program reads and writes: no host test may change them, even
# while the code under test is wrong. `record FILE` describes their type, mode, owner and device
# numbers into FILE; `compare FILE` fails, saying what changed, when they are no longer so.
set -u
describe() {
  for device in /dev/zero /dev/null /dev/full; do
    stat -c '%n: %F, mode %a, owner %u:%g, device %t,%T' "$device" 2>&1
  done
}
case ${1:-} in
  record)
    describe >"$2"
    cat "$2"
    ;;
  compare)
    now=$(describe)
    if [ "$now" != "$(cat "$2")" ]; then
      echo "the host tests changed the machine's devices; before them:"
      cat "$2"
      echo "after them:"
      echo "$now"
      exit 1
    fi
    echo "$now"
    ;;
  *)
    echo "usage: $0 record|compare FILE" >&2
    exit 2
    ;;
esac
