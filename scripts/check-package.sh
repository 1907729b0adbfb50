#!/usr/bin/env bash
# Checks the Debian package the way a user meets it (CI runs this after the
# tests; it installs system-wide, so it is not part of scripts/test.sh):
#   - builds it (scripts/package.sh) and checks it with lintian, Debian's
#     package checker: no error, no warning, and no hardening hint (those
#     are only informational to lintian, but a package built without
#     Debian's hardening flags is a fault here);
#   - installs it with apt-get;
#   - `sonvale --version`, and the files a user expects are in place, with
#     every picture the help shows;
#   - the installed program, started headless by a user who cannot write
#     /usr/bin, keeps its profile in ~/.config/sonvale/ and closes with
#     status 0 on SIGTERM;
#   - the systemd user unit passes `systemd-analyze verify`, and its ExecStart,
#     run by hand as the unit runs it, serves a client and closes with status 0
#     on SIGTERM;
#   - removes the package and the user again.
# Needs root or sudo.
set -euo pipefail
cd "$(dirname "$0")/.."

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
user="sonvale-check"
unit=/usr/lib/systemd/user/sonvale.service
pid=""

fail() { echo "check-package: FAILED: $*" >&2; exit 1; }
say() { echo "check-package: $*"; }

cleanup() {
  [ -n "$pid" ] && $SUDO kill -KILL "$pid" 2>/dev/null || true
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get remove -y -q --purge sonvale >/dev/null 2>&1 || true
  if id "$user" >/dev/null 2>&1; then $SUDO userdel --remove "$user" 2>/dev/null || true; fi
}
trap cleanup EXIT

bash scripts/setup.sh systemd iproute2 lintian
deb=$(bash scripts/package.sh | tail -1)
[ -f "$deb" ] || fail "scripts/package.sh made no package"
say "built $deb"
dpkg-deb --field "$deb" Package Version Architecture Maintainer Depends Recommends

# lintian's exit status says nothing of warnings unless asked; the hints
# are read as well for the hardening ones.
hints=$(lintian --display-info --fail-on error,warning "$deb" 2>&1) || { echo "$hints" >&2; fail "lintian: errors or warnings"; }
echo "$hints" | grep -v "root privileges" || true
if echo "$hints" | grep -q "hardening-"; then fail "lintian: a program is built without hardening"; fi
say "lintian: no errors, no warnings, hardened"

$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "./$deb" >/dev/null
say "installed"

version=$(sonvale --version)
say "sonvale --version: $version"
case "$version" in "Sonvale 1."*) ;; *) fail "unexpected version text: $version" ;; esac
help_pictures=$(grep -o 'src="[^"]*"' /usr/share/sonvale/sonvale.HLP | sed 's|^src="|/usr/share/sonvale/|; s|"$||')
[ -n "$help_pictures" ] || fail "found no pictures in the installed help"
for f in /usr/bin/sonvale /usr/bin/sonvale-modem /usr/share/sonvale/sonvale.HLP $help_pictures \
         /usr/share/applications/sonvale.desktop /usr/share/icons/hicolor/scalable/apps/sonvale.svg \
         /usr/share/icons/hicolor/48x48/apps/sonvale.png \
         /usr/share/doc/sonvale/copyright /usr/share/doc/sonvale/changelog.gz \
         /usr/share/man/man1/sonvale.1.gz /usr/share/man/man1/sonvale-modem.1.gz "$unit"; do
  dpkg -L sonvale | grep -qx "$f" || fail "the package does not hold $f"
done
sonvale-modem --help >/dev/null || fail "sonvale-modem --help"

# A plain user, as a desktop user would be (afresh, should an earlier run
# have been cut short).
if id "$user" >/dev/null 2>&1; then
  $SUDO userdel --remove "$user" 2>/dev/null || fail "cannot remove the user $user left by an earlier run"
fi
$SUDO useradd --create-home --shell /bin/bash "$user"
home=$(getent passwd "$user" | cut -d: -f6)
# setpriv executes the command in its own process (runuser and su would
# stay in between and turn a SIGTERM into their own status).
as_user=($SUDO setpriv --reuid="$user" --regid="$user" --init-groups
         env -i HOME="$home" USER="$user" LOGNAME="$user" PATH=/usr/bin:/bin)
"${as_user[@]}" test ! -w /usr/bin || fail "$user can write /usr/bin"

# Starts the installed program in the background as the user; sets pid (the
# program's own, so the signal and the status are the program's).
start_program() {
  local log=$1; shift
  "${as_user[@]}" "$@" >"$log" 2>&1 &
  pid=$!
}
# Sends SIGTERM and checks the program ends within 30 s with status 0.
stop_program() {
  local log=$1 status=0 watchdog
  $SUDO kill -TERM "$pid"
  (sleep 30; $SUDO kill -KILL "$pid" 2>/dev/null) &
  watchdog=$!
  wait "$pid" || status=$?
  kill "$watchdog" 2>/dev/null || true
  wait "$watchdog" 2>/dev/null || true
  pid=""
  [ "$status" -eq 0 ] || { cat "$log" >&2; fail "exit status $status after SIGTERM (137: still running after 30 s)"; }
}
wait_for() {  # wait_for SECONDS COMMAND...
  local tries=$(($1 * 5)); shift
  for ((i = 0; i < tries; i++)); do "$@" && return 0; sleep 0.2; done
  return 1
}

log=$(mktemp)
chmod 644 "$log"
start_program "$log" QT_QPA_PLATFORM=offscreen /usr/bin/sonvale
profile="$home/.config/sonvale/sonvale.INI"
wait_for 30 $SUDO test -s "$profile" || { cat "$log" >&2; fail "no profile at $profile"; }
wait_for 10 $SUDO grep -q "^\[SERVER\]" "$profile" || { cat "$log" >&2; fail "start-up did not complete"; }
$SUDO test ! -e /usr/bin/sonvale.INI || fail "a profile appeared beside the installed program"
stop_program "$log"
$SUDO grep -q "^RX_FREQUENCY=" "$profile" || fail "the close did not save the settings"
say "installed program: profile in ~/.config/sonvale/, status 0 on SIGTERM"

# The unit file.
# As a user unit; with no user session here it needs a runtime folder.
if command -v man >/dev/null; then man_check=yes; else man_check=no; fi
runtime=$(mktemp -d)
XDG_RUNTIME_DIR="$runtime" systemd-analyze --user --man="$man_check" verify "$unit" \
  || fail "systemd-analyze --user verify $unit"
rm -rf "$runtime"
say "systemd-analyze verify: passed"

# Its ExecStart, run by hand as the unit runs it: its Environment= and
# ExecStart= lines, as the user. On a free port of its own: tests running on
# the same machine may listen on the default 3131 for a moment.
environment=$(sed -n 's/^Environment=//p' "$unit")
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
port=$((20000 + RANDOM % 10000))
while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((port + 1)); done
$SUDO sed -i "s/^PORT=[0-9]*/PORT=$port/" "$profile"
# shellcheck disable=SC2086  # the lines are words, as systemd splits them
start_program "$log" $environment $exec_start
listening() { $SUDO ss -ltnpH "sport = :$port" | grep -q '"sonvale"'; }
wait_for 30 listening || { cat "$log" >&2; fail "the service never listened on $port"; }
# A client: connects, sends a packet, stays connected while it is queued.
exec 4<>"/dev/tcp/127.0.0.1/$port" || { cat "$log" >&2; fail "a client cannot connect to $port"; }
printf 'G4ABC>APRS,WIDE2-2:>service check\r' >&4
sleep 1
kill -0 "$pid" 2>/dev/null || { cat "$log" >&2; fail "the service died serving a client"; }
exec 4>&-
stop_program "$log"
say "unit's ExecStart ($environment $exec_start): served a client on port $port, status 0 on SIGTERM"
rm -f "$log"

cleanup
trap - EXIT
dpkg -s sonvale >/dev/null 2>&1 && fail "the package is still installed after removal"
say "removed; all passed"
