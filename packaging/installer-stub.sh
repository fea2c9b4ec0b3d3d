#!/bin/bash
# Brevolan @VERSION@ installer: installs the program for the signed-in user, without root.
#
#   brevolan-setup-@VERSION@.bin [/SILENT] [/CLOSEAPPLICATIONS] [/RESTARTAPPLICATIONS]
#
# The program lands in ${XDG_DATA_HOME:-~/.local/share}/brevolan/versions/@VERSION@/ and the
# link brevolan/current is switched to it in one step (a new link renamed over the old one), so
# the link always names a complete version: an install that fails or is killed half-way
# leaves the previous version in place and runnable. The version this install replaced is kept
# beside it (to go back to: point `current` at it again); older ones are removed. The user's
# menu entry and icons go to ${XDG_DATA_HOME:-~/.local/share}/applications and icons/; the entry
# starts brevolan/launch, the launcher (the package's /usr/bin/brevolan is the same script), which
# starts the newest of this user's copy and the package's.
#
# Nothing is installed when the machine's updates are held (the file /etc/brevolan/hold), nor,
# unless a person at a terminal says so, a version older than the one installed for this user
# (this user's copy or the package's, whichever is newer): a rollback is a deliberate step.
#
#   /SILENT               no questions and nothing on the terminal (the log has every line)
#   /CLOSEAPPLICATIONS    waits until this user's running Brevolan has ended (bounded: after
#                         15 s it is asked to end, after 10 s more it is ended)
#   /RESTARTAPPLICATIONS  starts the installed program afterwards, on the same display
#
# The install runs in a process of its own, watched by the one started: when it fails or is
# killed, the log says why (a folder that cannot be written, a file system that does not let
# programs run, a full disk, a killed install), and /RESTARTAPPLICATIONS starts the copy that
# ran before again once this user's program has ended (the update ends it as it starts this).
# A copy installed on a machine that lacks what it needs is said not to start here, and why.
#
# Log: ${XDG_STATE_HOME:-~/.local/state}/brevolan/installer.log. Exit codes: 0 installed,
# 1 failed or refused (the previous version untouched), 2 refused arguments.
#
# Test hooks (for the project's tests, not for users): BREVOLAN_INSTALLER_TEST_KILL_AFTER_UNPACK=1
# kills the install (SIGKILL) after the new version is unpacked and before the switch;
# BREVOLAN_INSTALLER_TEST_CLOSE_WAIT sets the seconds /CLOSEAPPLICATIONS waits before it asks;
# BREVOLAN_TEST_ROOT names a folder that stands for / where the package's copy and the machine's
# settings are looked for (as for the launcher).
#
# The archive (tar, gzip) is the last @PAYLOAD_SIZE@ bytes of this file.

VERSION='@VERSION@'
APP_ID='@APP_ID@'
PAYLOAD_SIZE=@PAYLOAD_SIZE@
PAYLOAD_SHA256='@PAYLOAD_SHA256@'
UNPACKED_SIZE=@UNPACKED_SIZE@                # the bytes the program takes once unpacked
SYSTEM_ROOT="${BREVOLAN_TEST_ROOT:-}"
PACKAGE="$SYSTEM_ROOT/opt/brevolan"          # the Debian package's copy (its program is closed too)
PACKAGE_PROGRAM="$PACKAGE/brevolan"
PACKAGE_LAUNCHER="$SYSTEM_ROOT/usr/bin/brevolan"
HOLD="$SYSTEM_ROOT/etc/brevolan/hold"        # present: the machine stays at the package's version
CLOSE_WAIT="${BREVOLAN_INSTALLER_TEST_CLOSE_WAIT:-15}"
END_WAIT=10

umask 022
SELF="$(readlink -f -- "$0")"
# Questions only to somebody at a terminal; the update starts this without one.
INTERACTIVE=0
[ -t 0 ] && [ -t 2 ] && INTERACTIVE=1
exec </dev/null

usage() {
  echo "usage: $(basename -- "$0") [/SILENT] [/CLOSEAPPLICATIONS] [/RESTARTAPPLICATIONS]"
  echo "Installs Brevolan $VERSION for $(id -un) into ${XDG_DATA_HOME:-~/.local/share}/brevolan."
}

SILENT=0 CLOSE=0 RESTART=0
for arg in "$@"; do
  case "${arg^^}" in
    /SILENT) SILENT=1 ;;
    /CLOSEAPPLICATIONS) CLOSE=1 ;;
    /RESTARTAPPLICATIONS) RESTART=1 ;;
    /HELP | '/?' | -H | --HELP) usage; exit 0 ;;
    *)
      REFUSED="unknown argument '$arg': nothing was installed"
      echo "brevolan-setup: $REFUSED" >&2
      usage >&2
      break ;;
  esac
done

# Folders of the signed-in user (relative XDG settings are ignored, as the XDG rules say).
if [ -z "${HOME:-}" ] || [ "${HOME#/}" = "$HOME" ]; then
  echo "brevolan-setup: HOME is not set to an absolute folder" >&2
  [ -n "${REFUSED:-}" ] && exit 2
  exit 1
fi
data_home="${XDG_DATA_HOME:-}"; [ "${data_home#/}" != "$data_home" ] || data_home="$HOME/.local/share"
state_home="${XDG_STATE_HOME:-}"; [ "${state_home#/}" != "$state_home" ] || state_home="$HOME/.local/state"
ROOT="$data_home/brevolan"
VERSIONS="$ROOT/versions"
LOG_DIR="$state_home/brevolan"
LOG="$LOG_DIR/installer.log"

# Every line goes to the log; the terminal sees them too unless /SILENT (or there is none).
mkdir -p -- "$LOG_DIR" 2>/dev/null
if [ -f "$LOG" ] && [ "$(stat -c %s -- "$LOG" 2>/dev/null || echo 0)" -gt 1048576 ]; then
  mv -f -- "$LOG" "$LOG.1"
fi
if [ "$SILENT" = 0 ] && [ -t 2 ]; then exec 3>&2; else exec 3>/dev/null; fi
if ! exec >>"$LOG" 2>&1; then exec >/dev/null 2>&1; fi

say() {
  printf '%(%Y-%m-%d %H:%M:%S)T %s\n' -1 "$*"
  printf '%s\n' "$*" >&3
}
fail() {
  say "failed: $*"
  exit 1
}
# The last line of a tool's complaint ("tar: ./brevolan: Cannot write: No space left on device").
last_line() { printf '%s' "$1" | tail -n 1; }

say "brevolan-setup $VERSION started: $*"
if [ -n "${REFUSED:-}" ]; then
  say "refused: $REFUSED"
  exit 2
fi

# --- this user's running program ---------------------------------------------------------

# A path as a find pattern that matches it literally.
literal_pattern() { printf '%s' "$1" | sed 's/[][*?\\]/\\&/g'; }
program_patterns() {
  ROOT_REAL="$(readlink -m -- "$ROOT")"
  VERSIONS_PATTERN="$(literal_pattern "$ROOT_REAL")/versions/*/brevolan"
  PACKAGE_PATTERN="$(literal_pattern "$PACKAGE_PROGRAM")"
}
program_patterns

# Process ids of this user's programs started from this install or from the package (matched
# by the program's path, not by its name).
running_programs() {
  find /proc/[0-9]*/exe -maxdepth 0 -user "$(id -u)" \( -lname "$VERSIONS_PATTERN" \
    -o -lname "$VERSIONS_PATTERN (deleted)" -o -lname "$PACKAGE_PATTERN" -o -lname "$PACKAGE_PATTERN (deleted)" \) \
    -printf '%h\n' 2>/dev/null | sed 's|^/proc/||'
}

wait_until_ended() {  # seconds (of the clock, however slow a look is); true when none is left
  local deadline=$((SECONDS + $1))
  while [ -n "$(running_programs)" ]; do
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.25
  done
  return 0
}

# Starts Brevolan detached, on the same display and with the same environment, through the
# launcher, which chooses the copy (and notes why it passes over one): this user's launcher, or
# the package's where this user has none. Read by the shell rather than executed, so that a home
# whose file system lets no program run cannot stop the launcher itself.
start_launcher() {
  local launcher="$ROOT/launch"
  [ -f "$launcher" ] || launcher="$PACKAGE_LAUNCHER"
  if [ ! -f "$launcher" ]; then
    say "no launcher to start: neither $ROOT/launch nor $PACKAGE_LAUNCHER is there"
    return 1
  fi
  say "starting $launcher"
  (cd -- "$HOME" && setsid -f -- /bin/sh "$launcher" </dev/null >>"$LOG" 2>&1 3>&- 9>&-)
}

# --- the install -------------------------------------------------------------------------

# Cancelled at the terminal: nothing failed, nothing is started again.
CANCELLED=3

install_program() {

# --- the archive -------------------------------------------------------------------------

size=$(stat -c %s -- "$SELF") || fail "cannot read the installer $SELF"
[ "$size" -gt "$PAYLOAD_SIZE" ] || fail "the installer file is cut short"
sum=$(tail -c "$PAYLOAD_SIZE" -- "$SELF" | sha256sum) || fail "cannot read the installer $SELF"
[ "${sum%% *}" = "$PAYLOAD_SHA256" ] || fail "the installer file is damaged (checksum mismatch)"

[ -e "$HOLD" ] && fail "updates are held on this machine ($HOLD): nothing was installed"

# A version as a text that sorts as the program compares versions: the first three numbers of
# the version text (a missing or unreadable one counting as 0), then the build.
number() {  # at most nine digits, leading zeros dropped; anything else counts as 0
  local n="$1"
  [[ "$n" =~ ^[0-9]+$ ]] || { echo 0; return; }
  n="${n#"${n%%[!0]*}"}"
  echo "${n:0:9}"
}
version_key() {
  local text="${1%%+*}" build="${1##*+}" pieces
  text="${text//[!0-9.]/}"
  IFS=. read -r -a pieces <<<"$text"
  printf '%09d%09d%09d%09d' "$(number "${pieces[0]:-}")" "$(number "${pieces[1]:-}")" \
    "$(number "${pieces[2]:-}")" "$(number "$build")"
}
product_version() {  # of an installed copy, or nothing
  local v
  v=$(head -c 64 -- "$1/data/product-version" 2>/dev/null | head -n 1)
  [[ "$v" == *+* ]] && printf '%s' "$v"
}

# The newest version installed for this user: the user's copy or the package's.
installed=""
for copy in "$ROOT/current" "$PACKAGE"; do
  v=$(product_version "$copy")
  [ -n "$v" ] || continue
  if [ -z "$installed" ] || [[ "$(version_key "$v")" > "$(version_key "$installed")" ]]; then installed="$v"; fi
done
older=0
[ -n "$installed" ] && [[ "$(version_key "$VERSION")" < "$(version_key "$installed")" ]] && older=1

if [ "$older" = 1 ] && { [ "$SILENT" = 1 ] || [ "$INTERACTIVE" = 0 ]; }; then
  fail "refused: $VERSION is older than the installed $installed (a rollback is done by hand: see the README)"
fi
if [ "$SILENT" = 0 ] && [ "$INTERACTIVE" = 1 ]; then
  if [ "$older" = 1 ]; then
    printf 'Brevolan %s is older than the installed %s. Install it anyway? [y/N] ' "$VERSION" "$installed" >&3
    read -r answer </dev/tty || answer=n
    case "$answer" in [Yy]*) say "installing the older $VERSION over $installed, as asked" ;; *) say "cancelled"; exit "$CANCELLED" ;; esac
  else
    printf 'Install Brevolan %s into %s? [Y/n] ' "$VERSION" "$ROOT" >&3
    read -r answer </dev/tty || answer=n
    case "$answer" in '' | [Yy]*) ;; *) say "cancelled"; exit "$CANCELLED" ;; esac
  fi
fi

err=$(mkdir -p -- "$VERSIONS" 2>&1) || fail "cannot create $VERSIONS: $(last_line "${err##*: }")"
program_patterns

# One installer at a time.
exec 9>"$ROOT/.install.lock" || fail "cannot write into $ROOT (its file system is full or read-only?)"
flock -w 120 9 || fail "another installer is still running"

# The folder must let the program run, and hold it: a tiny program placed there and run (a file
# system mounted noexec refuses it, as it would refuse Brevolan), and the room it needs.
probe="$VERSIONS/.probe-$BASHPID"
if ! printf '#!/bin/sh\necho ran\n' 2>/dev/null >"$probe" || ! chmod 700 -- "$probe"; then
  rm -f -- "$probe"
  fail "cannot write into $VERSIONS (its file system is full or read-only?)"
fi
ran=$("$probe" 2>/dev/null)
rm -f -- "$probe"
[ "$ran" = ran ] ||
  fail "programs cannot run from $VERSIONS: its file system does not allow it (mounted noexec?); updates on this machine come through the Brevolan package"
read -r free_blocks block_size < <(stat -f -c '%a %S' -- "$VERSIONS") || free_blocks=""
if [[ "$free_blocks" =~ ^[0-9]+$ ]] && [[ "$block_size" =~ ^[0-9]+$ ]] && [ $((free_blocks * block_size)) -lt "$UNPACKED_SIZE" ]; then
  fail "not enough room in $VERSIONS: $((free_blocks * block_size / 1048576)) MB free, $((UNPACKED_SIZE / 1048576 + 1)) MB needed"
fi

# Unpacked versions of earlier installs that did not finish (killed, disk full), and the tiny
# programs of checks that were cut short; not one that `current` names (a repair of the same
# version killed half-way).
for stale in "$VERSIONS"/.partial-* "$VERSIONS"/.probe-*; do
  [ -e "$stale" ] || continue
  [ "$(readlink -- "$ROOT/current")" = "versions/${stale##*/}" ] && continue
  say "removing an unfinished install: $stale"
  rm -rf -- "$stale"
done

STAGE="$VERSIONS/.partial-$VERSION-$$"
cleanup_stage() { [ -n "${STAGE:-}" ] && rm -rf -- "$STAGE" "$ROOT/.current-$$"; }
trap cleanup_stage EXIT
trap 'exit 1' HUP INT TERM

say "unpacking into $STAGE"
err=$(mkdir -- "$STAGE" 2>&1) || fail "cannot create $STAGE: $(last_line "${err##*: }")"
err=$(tail -c "$PAYLOAD_SIZE" -- "$SELF" | tar -xzf - -C "$STAGE" --no-same-owner 2>&1 >/dev/null) ||
  fail "cannot unpack the program into $STAGE: $(last_line "$err")"
[ -f "$STAGE/brevolan" ] && [ -f "$STAGE/data/app.so" ] || fail "the archive holds no complete program"
[ "$(cat -- "$STAGE/data/product-version" 2>/dev/null)" = "$VERSION" ] ||
  fail "the archive's program is not version $VERSION"
# On the disk before `current` names it, so that a power cut cannot leave empty files behind.
err=$(find "$STAGE" -type f -exec sync -- {} + 2>&1) || fail "cannot write the program to the disk: $(last_line "$err")"

if [ "${BREVOLAN_INSTALLER_TEST_KILL_AFTER_UNPACK:-}" = 1 ]; then
  say "test hook: killed after unpacking"
  kill -KILL "$BASHPID"
fi

# --- this user's running program ---------------------------------------------------------

if [ "$CLOSE" = 1 ]; then
  if ! wait_until_ended "$CLOSE_WAIT"; then
    pids=$(running_programs)
    say "asking Brevolan to end (process $(echo $pids))"
    kill -TERM $pids 2>/dev/null
    if ! wait_until_ended "$END_WAIT"; then
      pids=$(running_programs)
      say "ending Brevolan (process $(echo $pids))"
      kill -KILL $pids 2>/dev/null
      wait_until_ended 5 || fail "Brevolan is still running"
    fi
  fi
fi

# --- the switch --------------------------------------------------------------------------

# `current` is replaced by renaming a new link over it: at every moment it names one complete
# version.
switch_current() {
  ln -s -- "versions/$1" "$ROOT/.current-$$" && mv -T -f -- "$ROOT/.current-$$" "$ROOT/current" ||
    fail "cannot switch $ROOT/current to $1"
}

previous=""
if [ -L "$ROOT/current" ]; then
  previous=$(readlink -- "$ROOT/current")
  previous="${previous#versions/}"
fi
target="$VERSIONS/$VERSION"
if [ "$previous" = "$VERSION" ] && [ -d "$target" ]; then
  # The same version again (a repair): `current` names the unpacked copy while the folder is
  # replaced by a linked copy of it.
  switch_current "${STAGE##*/}"
  rm -rf -- "$target" && cp -al -- "$STAGE" "$target" || fail "cannot replace $target"
  switch_current "$VERSION"
  rm -rf -- "$STAGE"
else
  rm -rf -- "$target" && mv -T -- "$STAGE" "$target" || fail "cannot move the program into $target"
  switch_current "$VERSION"
fi
STAGE=""
say "installed $VERSION (was: ${previous:-none})"
case "$previous" in
  .partial-*) rm -rf -- "$VERSIONS/${previous:?}"; previous="" ;;   # a repair killed half-way
esac

# --- the menu entry and icons ------------------------------------------------------------

# The program's path as one argument of a desktop entry's Exec key: quoted, with the quoting
# rule's escapes, then the string escape of backslashes, and % doubled.
exec_argument() {
  local s="$1"
  s="${s//\\/\\\\}"; s="${s//\"/\\\"}"; s="${s//\`/\\\`}"; s="${s//\$/\\\$}"
  s="\"$s\""
  s="${s//\\/\\\\}"; s="${s//%/%%}"
  printf '%s' "$s"
}

# The launcher, beside `current`: the menu entry and the restart below start it.
if ! { cp -f -- "$target/launcher" "$ROOT/.launch-$$" && chmod 755 -- "$ROOT/.launch-$$" &&
       mv -f -- "$ROOT/.launch-$$" "$ROOT/launch"; }; then
  rm -f -- "$ROOT/.launch-$$"
  say "could not write the launcher $ROOT/launch"
fi

apps="$data_home/applications"
entry="$apps/$APP_ID.desktop"
if mkdir -p -- "$apps"; then
  exec_line=$(exec_argument "$ROOT/launch")
  while IFS= read -r line || [ -n "$line" ]; do
    case "$line" in
      Exec=*) printf 'Exec=%s\n' "$exec_line" ;;
      *) printf '%s\n' "$line" ;;
    esac
  done <"$target/share/applications/$APP_ID.desktop" >"$entry.tmp-$$" && mv -f -- "$entry.tmp-$$" "$entry" ||
    say "could not write the menu entry $entry"
  rm -f -- "$entry.tmp-$$"
fi
# hicolor/<size>/apps/<id>.png, merged into the user's icon folders.
mkdir -p -- "$data_home/icons" && cp -R -f -- "$target/share/icons/." "$data_home/icons/" &&
  touch -c -- "$data_home/icons/hicolor" || say "could not copy the icons"
command -v update-desktop-database >/dev/null && update-desktop-database -q "$apps" 2>/dev/null

# --- older versions ----------------------------------------------------------------------

# Kept: this version and the one it replaced (after a repair of the same version, every one).
# A version whose program still runs stays too.
for old in "$VERSIONS"/*; do
  [ "$previous" = "$VERSION" ] && break
  name="${old##*/}"
  [ -d "$old" ] || continue
  [ "$name" = "$VERSION" ] || [ "$name" = "$previous" ] && continue
  in_use=0
  for pid in $(running_programs); do
    exe=$(readlink -- "/proc/$pid/exe" 2>/dev/null)
    [ "${exe% (deleted)}" = "$ROOT_REAL/versions/$name/brevolan" ] && in_use=1
  done
  [ "$in_use" = 1 ] && { say "keeping $name: it is running"; continue; }
  say "removing the older version $name"
  rm -rf -- "$old"
done

# --- afterwards --------------------------------------------------------------------------

# The update's download folder (a private folder the program made) goes with the installer.
download_folder="${SELF%/*}"
case "${download_folder##*/}" in
  brevolan-update-*)
    rm -f -- "$SELF" "$SELF.sig"
    rmdir -- "$download_folder" 2>/dev/null ;;
esac

# What the installed copy lacks on this machine, by the launcher's own check: whoever installs
# it is told that it will not start here, and why, instead of "done".
lacks=$(BREVOLAN_LAUNCHER_FUNCTIONS_ONLY=1 && . "$target/launcher" && lacking "$target")
if [ -n "$lacks" ]; then
  deb_version="${VERSION%%+*}"
  say "Brevolan $VERSION cannot start on this machine: it does not have what it needs: $lacks."
  say "Install the Brevolan package, which brings all of it: as root, in the folder of the release, run"
  say "  apt install ./brevolan_${deb_version//-/\~}+${VERSION##*+}_amd64.deb"
fi

if [ "$RESTART" = 1 ]; then
  start_launcher || fail "could not start Brevolan"
fi
[ -n "$lacks" ] || say "done"
exit 0
}

# --- the install, watched ----------------------------------------------------------------

( install_program )
status=$?
case "$status" in
  0) exit 0 ;;
  "$CANCELLED") exit 1 ;;
esac
if [ "$status" -gt 128 ]; then
  say "failed: the install was ended (signal $((status - 128))) before it finished; the version installed before is untouched"
fi
# The program that started this install has ended (the update ends it as it starts this):
# without the copy that ran before, the till would stay empty. Not while one still runs.
if [ "$RESTART" = 1 ]; then
  [ "$CLOSE" = 1 ] && wait_until_ended "$CLOSE_WAIT"
  if [ -z "$(running_programs)" ]; then
    say "starting the version that ran before again"
    start_launcher
  fi
fi
exit 1
# The archive follows this line.
