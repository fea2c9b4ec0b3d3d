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
#     image plug-ins, the certificate authorities). A user's copy that lacks something is never
#     started: the package's runs instead, or, without the package, a message names what is
#     missing and how to install it; a package's copy that lacks something is a broken install,
#     and the message says how to repair it;
#   - once the package's copy is as new as the user's, the user's copies are cleared (their
#     builds, their menu entry and icons), unless one of them still runs or installs;
#   - the file /etc/brevolan/hold holds the machine at the package's version: users' copies
#     are not started (nor cleared: taking the file away lets them run again).
#
# The arguments are handed to the program. Exit codes: the program's, or 1 when none could be
# started. Lines that explain a choice go to standard error and to
# ${XDG_STATE_HOME:-~/.local/state}/brevolan/launcher.log.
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
    *+*) [ -x "$1/brevolan" ] && printf '%s' "$v" ;;
  esac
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

# What a copy lacks to start, one a line: the libraries it links, then its run-time needs.
missing_for() {
  missing_libraries "$1"
  missing_needs "$1"
}

# Lines as one text ("a, b, c"), at most eight of them and the count of the rest.
listed() {
  printf '%s\n' "$1" | awk 'NF { n++; if (n <= 8) s = s (n > 1 ? ", " : "") $0 }
    END { if (n > 8) s = s ", and " (n - 8) " more"; print s }'
}

# Says why no copy starts, a line each argument after the first (the desktop notification's
# text, where notify-send is installed), and ends with 1.
cannot_start() {
  notice=$1
  shift
  for line in "$@"; do note "$line"; done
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
    if grep -qF -- "$USER_ROOT/" "$entry" 2>/dev/null; then
      rm -f -- "$entry" "$data_home"/icons/hicolor/*/apps/"$APP_ID".png
    fi
    rm -rf -- "$USER_ROOT/current" "$USER_ROOT/versions" "$USER_ROOT/launch"
    note "cleared the older copy $1 in $USER_ROOT: the package's $2 is as new"
  ) 9>>"$USER_ROOT/.install.lock"
}

package_version=$(version_of "$PACKAGE")
user_version=""
[ -e "$HOLD" ] || user_version=$(version_of "$USER_ROOT/current")

if [ -n "$user_version" ] &&
   { [ -z "$package_version" ] || [ "$(version_key "$user_version")" \> "$(version_key "$package_version")" ]; }; then
  missing=$(missing_for "$USER_ROOT/current")
  if [ -z "$missing" ]; then
    exec "$USER_ROOT/current/brevolan" "$@"
  fi
  missing=$(listed "$missing")
  if [ -z "$package_version" ]; then
    cannot_start "This computer does not have what it needs ($missing). Ask the administrator to install the Brevolan package." \
      "Brevolan $user_version in $USER_ROOT cannot start: this machine does not have what it needs: $missing." \
      "Install the Brevolan package, which brings all of it: as root, in the folder of the release, run" \
      "  apt install ./brevolan_$(deb_version "$user_version")_amd64.deb" \
      "(this release's package or a newer one's), or remove this copy:" \
      "  rm -r '$USER_ROOT/current' '$USER_ROOT/versions' '$USER_ROOT/launch' '$data_home/applications/$APP_ID.desktop'"
  fi
  note "Brevolan $user_version in $USER_ROOT misses what it needs ($missing): the package's $package_version starts instead"
elif [ -n "$user_version" ]; then
  clear_user_copies "$user_version" "$package_version"
fi

if [ -n "$package_version" ]; then
  missing=$(missing_for "$PACKAGE")
  if [ -z "$missing" ]; then
    exec "$PACKAGE/brevolan" "$@"
  fi
  missing=$(listed "$missing")
  cannot_start "Its installation is incomplete ($missing). Ask the administrator to repair it." \
    "Brevolan $package_version cannot start: the package's dependencies are not all installed: $missing." \
    "Repair the install: as root, run" \
    "  apt --fix-broken install"
fi
note "Brevolan is not installed: install its package as root, in the folder of the release:"
note "  apt install ./brevolan_<version>_amd64.deb"
exit 1
