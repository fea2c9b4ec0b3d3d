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
# starts brevolan/launch, the launcher (the package's /usr/bin/brevolan is the same script, which
# the entry starts when brevolan/launch is empty or cannot be read), which starts the newest of
# this user's copy and the package's. The launcher and the entry are on the disk before their
# names are: a power cut leaves the former ones or the new ones.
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
# programs run, a full disk, a killed install), what it unpacked and the update's download are
# removed (the room the update took is given back), and /RESTARTAPPLICATIONS starts the copy that
# ran before again once this user's program has ended.
# A copy installed on a machine that lacks what it needs is said not to start here, and why.
#
# Started by the program's update (from the program's private download folder, brevolan-update-*),
# the program keeps running until this installer has taken the update over: once the archive is
# whole and the machine takes this version, the installer writes <installer>.taken-over beside
# itself, on which the program ends. An installer that fails or is killed before that leaves the
# program running and restarts nothing.
#
# Log: ${XDG_STATE_HOME:-~/.local/state}/brevolan/installer.log. Exit codes: 0 installed,
# 1 failed or refused (the previous version untouched), 2 refused arguments.
#
# Test hooks (for the project's tests, not for users): BREVOLAN_INSTALLER_TEST_KILL_AFTER_UNPACK=1
# kills the install (SIGKILL) after the new version is unpacked and before the switch;
# BREVOLAN_INSTALLER_TEST_KILL_BEFORE_TAKING_OVER=1 kills the installer and its install (SIGKILL)
# just before the install takes the update over; neither reaches the program this starts;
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
KILL_AFTER_UNPACK="${BREVOLAN_INSTALLER_TEST_KILL_AFTER_UNPACK:-}"
KILL_BEFORE_TAKING_OVER="${BREVOLAN_INSTALLER_TEST_KILL_BEFORE_TAKING_OVER:-}"
unset BREVOLAN_INSTALLER_TEST_KILL_AFTER_UNPACK BREVOLAN_INSTALLER_TEST_KILL_BEFORE_TAKING_OVER

umask 022
SELF="$(readlink -f -- "$0")"
# The folder the program's update downloaded this into (its private brevolan-update-* folder), or
# nothing when this was started from anywhere else; and the file that tells the program waiting
# there that this installer has taken the update over.
DOWNLOAD_FOLDER="${SELF%/*}"
case "${DOWNLOAD_FOLDER##*/}" in brevolan-update-?*) ;; *) DOWNLOAD_FOLDER="" ;; esac
TAKEN_OVER="$SELF.taken-over"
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
# The last line of a tool's complaint ("mkdir: cannot create directory ...: Read-only file system").
last_line() { printf '%s' "$1" | tail -n 1; }
# A new file put in its place (renamed over the file there) so that a power cut leaves the old
# file or the whole new one, never an empty one (a file system writes a file's data later than
# its name): the new file on the disk first, then the rename, then the folder that holds the name.
put_in_place() {  # new file, place
  local err
  err=$(sync -- "$1" 2>&1) || { say "cannot write $1 to the disk: $(last_line "$err")"; return 1; }
  mv -f -- "$1" "$2" || return 1
  err=$(sync -- "$(dirname -- "$2")" 2>&1) || say "cannot write the folder of $2 to the disk: $(last_line "$err")"
  return 0
}
# tar's complaint that names the cause: its first that gives the system's reason ("tar: ./brevolan:
# Cannot write: No space left on device"; a short write it tells without one), else its first;
# its last says only that there were complaints.
first_reason() {
  local line
  line=$(printf '%s\n' "$1" | grep -m 1 -E ': Cannot [^:]+: ')
  [ -n "$line" ] || line=$(printf '%s\n' "$1" | head -n 1)
  printf '%s' "$line"
}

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
# the package's where this user has none (or an empty one). Read by the shell rather than
# executed, so that a home whose file system lets no program run cannot stop the launcher itself.
start_launcher() {
  local launcher="$ROOT/launch"
  [ -s "$launcher" ] || launcher="$PACKAGE_LAUNCHER"
  if [ ! -f "$launcher" ]; then
    say "no launcher to start: neither $ROOT/launch nor $PACKAGE_LAUNCHER is there"
    return 1
  fi
  say "starting $launcher"
  (cd -- "$HOME" && setsid -f -- /bin/sh "$launcher" </dev/null >>"$LOG" 2>&1 3>&- 9>&-)
}

# The update's download folder (a private folder the program made) goes with the installer, once
# the install is over, whether it installed or not: its room is given back.
remove_download() {
  [ -n "$DOWNLOAD_FOLDER" ] || return 0
  rm -f -- "$SELF" "$SELF.sig" "$TAKEN_OVER"
  rmdir -- "$DOWNLOAD_FOLDER" 2>/dev/null
  return 0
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

# The program that started this update ends now (it waits for this file): from here on a failure
# or a kill starts the copy that ran before again. When the file cannot be written the program has
# given up waiting (its folder is gone) and goes on: nothing is installed behind its back.
if [ -n "$DOWNLOAD_FOLDER" ]; then
  if [ "$KILL_BEFORE_TAKING_OVER" = 1 ]; then
    say "test hook: killed before taking over"
    kill -KILL "$$" "$BASHPID"
  fi
  : 2>/dev/null >"$TAKEN_OVER" || fail "the program that started this update no longer waits for it: nothing was installed"
  say "taken over from the program"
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
err=$({ : >>"$ROOT/.install.lock"; } 2>&1) || fail "cannot write into $ROOT: $(last_line "${err##*: }")"
exec 9>"$ROOT/.install.lock" || fail "cannot write into $ROOT"
flock -w 120 9 || fail "another installer is still running"

# The folder must let the program run, and hold it: a tiny program placed there and run (a file
# system mounted noexec refuses it, as it would refuse Brevolan), and the room it needs.
probe="$VERSIONS/.probe-$BASHPID"
if ! err=$({ printf '#!/bin/sh\necho ran\n' >"$probe"; } 2>&1); then
  rm -f -- "$probe"
  fail "cannot write into $VERSIONS: $(last_line "${err##*: }")"
fi
# A file system that keeps no file modes (FAT) refuses the program's: none can be installed there.
if ! err=$(chmod 700 -- "$probe" 2>&1); then
  rm -f -- "$probe"
  fail "programs cannot be installed in $VERSIONS: its file system keeps no file modes (FAT?): $(last_line "$err"); updates on this machine come through the Brevolan package"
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
if ! err=$(tail -c "$PAYLOAD_SIZE" -- "$SELF" | tar -xzf - -C "$STAGE" --no-same-owner 2>&1 >/dev/null); then
  # Its room first: on a full disk the log takes no line before.
  rm -rf -- "$STAGE"
  fail "cannot unpack the program into $STAGE: $(first_reason "$err")"
fi
[ -f "$STAGE/brevolan" ] && [ -f "$STAGE/data/app.so" ] || fail "the archive holds no complete program"
[ "$(cat -- "$STAGE/data/product-version" 2>/dev/null)" = "$VERSION" ] ||
  fail "the archive's program is not version $VERSION"
# On the disk before `current` names it, so that a power cut cannot leave empty files behind.
err=$(find "$STAGE" -type f -exec sync -- {} + 2>&1) || fail "cannot write the program to the disk: $(last_line "$err")"

if [ "$KILL_AFTER_UNPACK" = 1 ]; then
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

# A path as one argument of a desktop entry's Exec key: quoted, with the quoting rule's escapes,
# then the string escapes (backslash, line break, tab, carriage return), and % doubled.
exec_argument() {
  local s="$1"
  s="${s//\\/\\\\}"; s="${s//\"/\\\"}"; s="${s//\`/\\\`}"; s="${s//\$/\\\$}"
  s="\"$s\""
  s="${s//\\/\\\\}"; s="${s//$'\n'/\\n}"; s="${s//$'\t'/\\t}"; s="${s//$'\r'/\\r}"; s="${s//%/%%}"
  printf '%s' "$s"
}

# The launcher, beside `current`: the menu entry and the restart below start it.
if ! { cp -f -- "$target/launcher" "$ROOT/.launch-$$" && chmod 755 -- "$ROOT/.launch-$$" &&
       put_in_place "$ROOT/.launch-$$" "$ROOT/launch"; }; then
  rm -f -- "$ROOT/.launch-$$"
  say "could not write the launcher $ROOT/launch"
fi

apps="$data_home/applications"
entry="$apps/$APP_ID.desktop"
if mkdir -p -- "$apps"; then
  # The launcher read by the shell, as the restart below starts it: nothing in the entry has to
  # run from the home, which may be mounted noexec (the launcher then starts the package's copy).
  # No TryExec: a program it named in the home would hide the entry there. The entry hides the
  # package's, so it starts a till when the launcher is empty or cannot be read (a power cut
  # before the disk had it): the package's launcher then, or else the one in the user's copy.
  starter='for l in "$0" "$1" "$2"; do [ -r "$l" ] && [ -s "$l" ] && exec /bin/sh "$l"; done; exit 1'
  exec_line="/bin/sh -c $(exec_argument "$starter") $(exec_argument "$ROOT/launch")"
  exec_line+=" $(exec_argument "$PACKAGE_LAUNCHER") $(exec_argument "$ROOT/current/launcher")"
  while IFS= read -r line || [ -n "$line" ]; do
    case "$line" in
      Exec=*) printf 'Exec=%s\n' "$exec_line" ;;
      TryExec=*) ;;
      *) printf '%s\n' "$line" ;;
    esac
  done <"$target/share/applications/$APP_ID.desktop" >"$entry.tmp-$$" && put_in_place "$entry.tmp-$$" "$entry" ||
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

remove_download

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
# What a killed install unpacked goes too (a failed one has removed it itself), and the download:
# the room the update took is given back before the copy that ran before starts again.
stage="$VERSIONS/.partial-$VERSION-$$"
if [ -e "$stage" ] && [ "$(readlink -- "$ROOT/current")" != "versions/${stage##*/}" ]; then
  rm -rf -- "$stage" "$ROOT/.current-$$"
  say "removed the unfinished install $stage"
fi
taken_over=1
[ -n "$DOWNLOAD_FOLDER" ] && [ ! -e "$TAKEN_OVER" ] && taken_over=0
remove_download
# The program that started this update waits until it is taken over: before that it goes on.
if [ "$taken_over" = 0 ]; then
  say "the program that started this update goes on: it had not been taken over"
  exit 1
fi
# The program that started this install has ended (it ends once the install has taken over):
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
