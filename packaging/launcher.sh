#!/bin/sh
# Brevolan's launcher: starts the newest Brevolan installed for the user who runs it.
#
# Installed as /usr/bin/brevolan by the Debian package (its menu entry starts it) and as
# ${XDG_DATA_HOME:-~/.local/share}/brevolan/launch by the installer of an update (the user's
# menu entry and the installer's restart start it). Both hold this same script and choose alike:
#
#   - the package's copy (/opt/brevolan) and the user's copy (brevolan/current, the builds the
#     program's updates installed for this user) are compared by their product version
#     (data/product-version, "0.1.0-alpha+42": the first three numbers, then the build); the
#     newer one runs, the package's when both are the same build;
#   - a copy is started only when the machine has what it needs: the libraries it links and
#     what it loads at run time (its data/runtime-needs: libsecret, a Secret Service store, Qt's
#     image plug-ins, the certificate authorities), and when its folder lets programs run (a
#     home mounted noexec does not). A user's copy that cannot start is never started: the
#     package's runs instead, or, without the package, a message names what is missing and how
#     to install it; a package's copy that lacks something is a broken install, and the message
#     says how to repair it;
#   - once the package's copy is as new as the user's, the user's copies are cleared (their
#     builds, their menu entry and icons), unless one of them still runs or installs;
#   - the file /etc/brevolan/hold holds the machine at the package's version: users' copies
#     are not started (nor cleared: taking the file away lets them run again).
#
# The arguments are handed to the program. Exit codes: the program's, or 1 when none could be
# started. Lines that explain a choice (why a user's copy is passed over, why none starts) go to
# standard error and to ${XDG_STATE_HOME:-~/.local/state}/brevolan/launcher.log. When none starts
# and nobody reads standard error (started from the desktop's menu), the copy's own message
# program (data/brevolan-message, built with the Qt the package brings) shows why in a window,
# or, where it cannot, a desktop notification does where notify-send is installed.
#
# The installer reads the functions below (BREVOLAN_LAUNCHER_FUNCTIONS_ONLY=1) to say what a
# copy it installed lacks on this machine.
#
# Test hook (for the project's tests, not for users): BREVOLAN_TEST_ROOT names a folder that
# stands for / where the package's copy, the machine's settings, dpkg's records and the files of
# the run-time needs are looked for. It changes only which files of the user's own choosing this
# user's process reads and starts.

APP_ID='id.brevolan.pos'
SYSTEM_ROOT="${BREVOLAN_TEST_ROOT:-}"
PACKAGE="$SYSTEM_ROOT/opt/brevolan"
HOLD="$SYSTEM_ROOT/etc/brevolan/hold"

# The user's folders; relative XDG settings are ignored, as the XDG rules say.
data_home="${XDG_DATA_HOME:-}"
case "$data_home" in /*) ;; *) data_home="${HOME:-}/.local/share" ;; esac
state_home="${XDG_STATE_HOME:-}"
case "$state_home" in /*) ;; *) state_home="${HOME:-}/.local/state" ;; esac
USER_ROOT="$data_home/brevolan"

note() {
  printf 'brevolan: %s\n' "$*" >&2
  mkdir -p -- "$state_home/brevolan" 2>/dev/null &&
    printf '%s %s\n' "$(date '+%Y-%m-%d %H:%M:%S')" "$*" >>"$state_home/brevolan/launcher.log" 2>/dev/null
}

# The product version of a copy ("0.1.0-alpha+42"), or nothing when it has none.
version_of() {
  v=$(head -c 64 -- "$1/data/product-version" 2>/dev/null | head -n 1)
  case "$v" in
    *+*) [ -f "$1/brevolan" ] && printf '%s' "$v" ;;
  esac
}

# Why a copy's program cannot run where it lies, or nothing when it can. A file system mounted
# noexec refuses every program on it, whatever the program's mode says.
cannot_run() {
  [ -x "$1/brevolan" ] && return 0
  if [ -n "$(find "$1/brevolan" -maxdepth 0 -perm -u+x 2>/dev/null)" ]; then
    echo "programs cannot run from $1: its file system does not allow it (mounted noexec?)"
  else
    echo "its program $1/brevolan is not executable"
  fi
}

# A version as a text that sorts as the program compares versions: the first three numbers of
# the version text (a missing or unreadable one counting as 0), then the build.
version_key() {
  build=${1##*+}
  text=$(printf '%s' "${1%%+*}" | tr -cd '0-9.')
  set -f
  old_ifs=$IFS
  IFS=.
  set -- $text
  IFS=$old_ifs
  set +f
  printf '%09d%09d%09d%09d' "$(number "${1:-}")" "$(number "${2:-}")" "$(number "${3:-}")" "$(number "$build")"
}
number() {  # at most nine digits, leading zeros dropped; anything else counts as 0
  case "$1" in
    '' | *[!0-9]*) echo 0 ;;
    *) n=$(printf '%s' "$1" | sed 's/^0*//' | cut -c1-9); echo "${n:-0}" ;;
  esac
}

# The libraries a copy needs that are not installed, one a line (none: it can start).
missing_libraries() {
  for file in "$1/brevolan" "$1/data/app.so"; do
    LC_ALL=C ldd -- "$file" 2>/dev/null | sed -n 's/^[[:space:]]*\([^[:space:]]*\) => not found.*/\1/p'
  done | sort -u
}

# The run-time needs of a copy (its data/runtime-needs: "<package> [| <package>...] : /file...")
# that this machine does not meet, one a line, as their packages read. A need is met when dpkg's
# records show one of its packages installed (for this machine's architecture, or for all), or
# when one of its files is there: dpkg knows a package whose files lie elsewhere, the files show
# what the program actually loads where dpkg knows nothing of it. A line that cannot be read is
# a need not met. A copy without the list (a build from before it) is checked by its libraries.
missing_needs() {
  needs="$1/data/runtime-needs"
  [ -e "$needs" ] || return 0
  list=$(head -c 16384 -- "$needs" 2>/dev/null | head -n 200) || list=""
  # The packages dpkg's records show installed, one a line, asked once for every need (none
  # where the machine has no dpkg or no records).
  installed=""
  if command -v dpkg-query >/dev/null; then
    arch=$(dpkg --print-architecture 2>/dev/null) || arch=amd64
    names=$(printf '%s\n' "$list" | sed -n 's/^\([^#].*\) : .*/\1/p' | tr '|' ' ')
    set -f
    # shellcheck disable=SC2086 # one argument a name
    installed=$(if [ -n "$SYSTEM_ROOT" ]; then set -- --root="$SYSTEM_ROOT"; else set --; fi
                LC_ALL=C dpkg-query "$@" -W -f='${Package} ${Architecture} ${db:Status-Status}\n' -- $names 2>/dev/null |
                awk -v arch="$arch" '($2 == arch || $2 == "all") &&
                  ($3 == "installed" || $3 == "triggers-awaiting" || $3 == "triggers-pending") { print $1 }')
    set +f
  fi
  count=0
  while IFS= read -r line; do
    case "$line" in '' | '#'*) continue ;; esac
    count=$((count + 1))
    packages=${line%% : *}
    files=${line#* : }
    case "$packages" in
      "$line" | '' | *[!a-z0-9+.\ \|-]*) echo "(an unreadable line in $needs)"; continue ;;
    esac
    need_met "$packages" "$files" || printf '%s\n' "$packages"
  done <<EOF
$list
EOF
  [ "$count" -gt 0 ] || echo "(no need listed in $needs)"
}
need_met() {  # packages ("a | b"), files ("/x /y")
  set -f
  old_ifs=$IFS
  IFS='| '
  met=1
  for name in $1; do
    case "
$installed
" in *"
$name
"*) met=0 ;; esac
  done
  IFS=$old_ifs
  for file in $2; do
    case "$file" in /*) [ -e "$SYSTEM_ROOT$file" ] && met=0 ;; esac
  done
  set +f
  return "$met"
}

# What a copy lacks to start, as one text ("libsecret-1-0, ca-certificates, libQt6Core.so.6"),
# nothing when it lacks nothing: the packages of its run-time needs first, every one of them,
# then the libraries it links, at most eight and the count of the rest.
lacking() {
  { missing_needs "$1" | sed 's/^/N /'; missing_libraries "$1" | sed 's/^/L /'; } |
    awk '/^N / { s = s (s == "" ? "" : ", ") substr($0, 3); next }
         /^L / { if (++n <= 8) s = s (s == "" ? "" : ", ") substr($0, 3) }
         END { if (n > 8) s = s ", and " (n - 8) " more libraries"; if (s != "") print s }'
}

# Says why no copy starts, a line each argument after the first, and ends with 1. The first
# argument, a short notice, goes where a user who started Brevolan from the desktop's menu
# looks: a window of the message program of the package's copy or the user's (whichever can
# start), or a desktop notification where notify-send is installed. Not when standard error is
# a terminal: whoever reads it has the lines.
cannot_start() {
  notice=$1
  shift
  for line in "$@"; do note "$line"; done
  [ -t 2 ] && exit 1
  [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || exit 1
  details=$(for line in "$@"; do printf '%s\n' "$line"; done)
  for copy in "$PACKAGE" "$USER_ROOT/current"; do
    message="$copy/data/brevolan-message"
    [ -x "$message" ] || continue
    LC_ALL=C ldd -- "$message" 2>/dev/null | grep -q '=> not found' && continue
    "$message" "Brevolan cannot start" "$notice" "$details" </dev/null >/dev/null 2>&1 && exit 1
  done
  command -v notify-send >/dev/null && notify-send -a Brevolan "Brevolan cannot start" "$notice" 2>/dev/null
  exit 1
}

# A product version as the release's Debian package names it ("0.1.0-alpha+42": 0.1.0~alpha+42).
deb_version() {
  printf '%s' "${1%%+*}" | tr '-' '~'
  printf '+%s' "${1##*+}"
}

# True while a program of the user's copies runs (matched by its path, as the installer does).
user_copy_running() {
  root=$(readlink -f -- "$USER_ROOT") || return 1
  pattern=$(printf '%s' "$root/versions/" | sed 's/[][*?\\]/\\&/g')
  [ -n "$(find /proc/[0-9]*/exe -maxdepth 0 -user "$(id -u)" \( -lname "$pattern*" \) -print -quit 2>/dev/null)" ]
}

# Clears the user's copies once the package's is as new: their builds, the launcher and the menu
# entry and icons the installer wrote. Nothing while an installer holds the lock or a copy runs;
# the program's own data beside them (fonts it fetched) stays.
clear_user_copies() {
  [ -d "$USER_ROOT/versions" ] || [ -L "$USER_ROOT/current" ] || return 0
  command -v flock >/dev/null || return 0
  (
    flock -n 9 || exit 0
    user_copy_running && exit 0
    entry="$data_home/applications/$APP_ID.desktop"
    # The installer's entry names this folder, as the desktop-entry rules write a quoted argument:
    # \ " ` $ after a backslash, then every backslash doubled and % doubled.
    written=$(printf '%s/' "$USER_ROOT" | sed -e 's/[\\"`$]/\\&/g' -e 's/\\/\\\\/g' -e 's/%/%%/g')
    if grep -qF -- "$USER_ROOT/" "$entry" 2>/dev/null || grep -qF -- "$written" "$entry" 2>/dev/null; then
      rm -f -- "$entry" "$data_home"/icons/hicolor/*/apps/"$APP_ID".png
    fi
    rm -rf -- "$USER_ROOT/current" "$USER_ROOT/versions" "$USER_ROOT/launch"
    note "cleared the older copy $1 in $USER_ROOT: the package's $2 is as new"
  ) 9>>"$USER_ROOT/.install.lock"
}

# The installer reads the functions alone.
if [ "${BREVOLAN_LAUNCHER_FUNCTIONS_ONLY:-}" = 1 ]; then
  return 0 2>/dev/null || exit 0
fi

package_version=$(version_of "$PACKAGE")
user_version=$(version_of "$USER_ROOT/current")
newer_than_package() {
  [ -z "$package_version" ] || [ "$(version_key "$1")" \> "$(version_key "$package_version")" ]
}
held=""
if [ -e "$HOLD" ] && [ -n "$user_version" ]; then
  held=$user_version
  user_version=""
fi

if [ -n "$user_version" ] && newer_than_package "$user_version"; then
  why=$(cannot_run "$USER_ROOT/current")
  if [ -n "$why" ]; then
    if [ -z "$package_version" ]; then
      cannot_start "Brevolan cannot run from this user's folder. Ask the administrator to install the Brevolan package." \
        "Brevolan $user_version in $USER_ROOT cannot start: $why." \
        "Updates on this machine come through the Brevolan package: as root, in the folder of the release, run" \
        "  apt install ./brevolan_$(deb_version "$user_version")_amd64.deb"
    fi
    note "Brevolan $user_version in $USER_ROOT is passed over: $why; the package's $package_version starts instead"
  else
    lacks=$(lacking "$USER_ROOT/current")
    [ -n "$lacks" ] || exec "$USER_ROOT/current/brevolan" "$@"
    if [ -z "$package_version" ]; then
      cannot_start "This computer does not have what it needs ($lacks). Ask the administrator to install the Brevolan package." \
        "Brevolan $user_version in $USER_ROOT cannot start: this machine does not have what it needs: $lacks." \
        "Install the Brevolan package, which brings all of it: as root, in the folder of the release, run" \
        "  apt install ./brevolan_$(deb_version "$user_version")_amd64.deb" \
        "(this release's package or a newer one's), or remove this copy:" \
        "  rm -r '$USER_ROOT/current' '$USER_ROOT/versions' '$USER_ROOT/launch' '$data_home/applications/$APP_ID.desktop'"
    fi
    note "Brevolan $user_version in $USER_ROOT misses what it needs ($lacks): the package's $package_version starts instead"
  fi
elif [ -n "$user_version" ]; then
  clear_user_copies "$user_version" "$package_version"
elif [ -n "$held" ] && [ -n "$package_version" ] && newer_than_package "$held"; then
  note "Brevolan $held in $USER_ROOT is passed over: updates are held on this machine ($HOLD); the package's $package_version starts"
fi

if [ -n "$package_version" ]; then
  why=$(cannot_run "$PACKAGE")
  lacks=$(lacking "$PACKAGE")
  [ -n "$why$lacks" ] || exec "$PACKAGE/brevolan" "$@"
  if [ -n "$why" ]; then
    cannot_start "Brevolan cannot run from its folder. Ask the administrator to repair it." \
      "Brevolan $package_version cannot start: $why."
  fi
  cannot_start "Its installation is incomplete ($lacks). Ask the administrator to repair it." \
    "Brevolan $package_version cannot start: the package's dependencies are not all installed: $lacks." \
    "Repair the install: as root, run" \
    "  apt --fix-broken install"
fi
if [ -n "$held" ]; then
  cannot_start "Updates are held on this computer and the Brevolan package is not installed. Ask the administrator to install it." \
    "Brevolan $held in $USER_ROOT does not start: updates are held on this machine ($HOLD), where only the package's copy starts, and the Brevolan package is not installed." \
    "Install the package: as root, in the folder of the release, run" \
    "  apt install ./brevolan_$(deb_version "$held")_amd64.deb" \
    "(this release's package or a newer one's), or lift the hold, which lets this user's copy start:" \
    "  rm -r $(dirname -- "$HOLD")"
fi
cannot_start "Brevolan is not installed. Ask the administrator to install its package." \
  "Brevolan is not installed: install its package as root, in the folder of the release:" \
  "  apt install ./brevolan_<version>_amd64.deb"
