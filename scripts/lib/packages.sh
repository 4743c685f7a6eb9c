# Sourced by the scripts that install what they need: installs the Debian packages named, those
# not installed yet, with one apt-get update, and only when something is missing. `$1` names the
# script in the messages. Fails when apt-get fails.
install_missing_packages() {
  local who=$1
  shift
  local missing=() package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  ((${#missing[@]})) || return 0
  echo "$who: installing ${missing[*]}"
  apt_get_waiting update -qq &&
    apt_get_waiting install -y -qq --no-install-recommends "${missing[@]}"
}

# Runs apt-get with the arguments given (through sudo unless root), waiting up to five minutes
# while another install holds apt's or dpkg's locks, rather than failing at once: apt-get waits for
# dpkg's lock when told to, but not for the locks of its package lists and its download folder.
# Its output is shown only when it fails.
apt_get_waiting() {
  local run=(env LC_ALL=C DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 "$@") out
  if [ "$(id -u)" -ne 0 ]; then run=(sudo "${run[@]}"); fi
  local deadline=$((SECONDS + 300))
  while ! out=$("${run[@]}" 2>&1); do
    if ! grep -q 'Could not get lock' <<<"$out" || ((SECONDS >= deadline)); then
      printf '%s\n' "$out" >&2
      return 1
    fi
    sleep 5
  done
}
