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
# Log: ${XDG_STATE_HOME:-~/.local/state}/brevolan/installer.log. Exit codes: 0 installed,
# 1 failed or refused (the previous version untouched), 2 refused arguments.
#
# Test hooks (for the project's tests, not for users): BREVOLAN_INSTALLER_TEST_KILL_AFTER_UNPACK=1
# kills the installer (SIGKILL) after the new version is unpacked and before the switch;
# BREVOLAN_INSTALLER_TEST_CLOSE_WAIT sets the seconds /CLOSEAPPLICATIONS waits before it asks;
# BREVOLAN_TEST_ROOT names a folder that stands for / where the package's copy and the machine's
# settings are looked for (as for the launcher).
#
# The archive (tar, gzip) is the last @PAYLOAD_SIZE@ bytes of this file.

VERSION='@VERSION@'
APP_ID='@APP_ID@'
PAYLOAD_SIZE=@PAYLOAD_SIZE@
PAYLOAD_SHA256='@PAYLOAD_SHA256@'
SYSTEM_ROOT="${BREVOLAN_TEST_ROOT:-}"
PACKAGE="$SYSTEM_ROOT/opt/brevolan"          # the Debian package's copy (its program is closed too)
PACKAGE_PROGRAM="$PACKAGE/brevolan"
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

say "brevolan-setup $VERSION started: $*"
if [ -n "${REFUSED:-}" ]; then
  say "refused: $REFUSED"
  exit 2
fi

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
    case "$answer" in [Yy]*) say "installing the older $VERSION over $installed, as asked" ;; *) say "cancelled"; exit 1 ;; esac
  else
    printf 'Install Brevolan %s into %s? [Y/n] ' "$VERSION" "$ROOT" >&3
    read -r answer </dev/tty || answer=n
    case "$answer" in '' | [Yy]*) ;; *) say "cancelled"; exit 1 ;; esac
  fi
fi

mkdir -p -- "$VERSIONS" || fail "cannot create $VERSIONS"
ROOT_REAL="$(readlink -f -- "$ROOT")"

# One installer at a time.
exec 9>"$ROOT/.install.lock" || fail "cannot create $ROOT/.install.lock"
flock -w 120 9 || fail "another installer is still running"

# Unpacked versions of earlier installs that did not finish (killed, disk full); not one that
# `current` names (a repair of the same version killed half-way).
for stale in "$VERSIONS"/.partial-*; do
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
mkdir -- "$STAGE" || fail "cannot create $STAGE"
tail -c "$PAYLOAD_SIZE" -- "$SELF" | tar -xzf - -C "$STAGE" --no-same-owner ||
  fail "cannot unpack the program (is the disk full?)"
[ -x "$STAGE/brevolan" ] && [ -f "$STAGE/data/app.so" ] || fail "the archive holds no complete program"
[ "$(cat -- "$STAGE/data/product-version" 2>/dev/null)" = "$VERSION" ] ||
  fail "the archive's program is not version $VERSION"
# On the disk before `current` names it, so that a power cut cannot leave empty files behind.
find "$STAGE" -type f -exec sync -- {} + || fail "cannot write the program to the disk"

if [ "${BREVOLAN_INSTALLER_TEST_KILL_AFTER_UNPACK:-}" = 1 ]; then
  say "test hook: killed after unpacking"
  kill -KILL $$
fi

# --- this user's running program ---------------------------------------------------------

# A path as a find pattern that matches it literally.
literal_pattern() { printf '%s' "$1" | sed 's/[][*?\\]/\\&/g'; }
VERSIONS_PATTERN="$(literal_pattern "$ROOT_REAL")/versions/*/brevolan"
PACKAGE_PATTERN="$(literal_pattern "$PACKAGE_PROGRAM")"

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

if [ "$RESTART" = 1 ]; then
  say "starting $ROOT/launch"
  (cd -- "$HOME" && setsid -f -- "$ROOT/launch" </dev/null >>"$LOG" 2>&1 3>&- 9>&-) ||
    fail "could not start $ROOT/launch"
fi
say "done"
exit 0
# The archive follows this line.
