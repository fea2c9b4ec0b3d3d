#!/usr/bin/env bash
# scripts/run with stand-ins: a cmake that records the targets it is asked to build and makes
# small programs in their place, a program that only notes that it ran, and a demo back-office
# that listens on the given port (or, in the second case, exits at once).
#   1. The demo back-office is built and started, and the program after it.
#   2. A demo back-office that does not start stops the script with an error; the program
#      is not started.
set -uo pipefail
SOURCE="$1"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/bin"
LOG="$WORK/stub.log"

cat > "$WORK/bin/cmake" <<'STUB'
#!/usr/bin/env bash
# Configure: make the folder. Build: note the targets, make stand-ins. "help": a long list,
# the way a real build folder answers it.
build=""
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    -B) mkdir -p "$2"; exit 0 ;;
    --build) build="$2"; shift ;;
    --target) shift; while [ $# -gt 0 ] && [[ "$1" != -* ]]; do targets+=("$1"); shift; done; continue ;;
  esac
  shift
done
for t in "${targets[@]}"; do
  if [ "$t" = help ]; then
    echo "The following are some of the valid targets for this Makefile:"
    echo "fake-backoffice: phony"
    for i in $(seq 1 20000); do echo "target_$i: phony"; done
    exit 0
  fi
done
echo "built ${targets[*]}" >> "$STUB_LOG"
for t in "${targets[@]}"; do
  case "$t" in
    brevolan)
      mkdir -p "$build/out"
      printf '#!/usr/bin/env bash\necho "program started" >> "%s"\n' "$STUB_LOG" > "$build/out/brevolan"
      chmod +x "$build/out/brevolan" ;;
    fake-backoffice)
      mkdir -p "$build/tests/support"
      cat > "$build/tests/support/fake-backoffice" <<DEMO
#!/usr/bin/env bash
[ -n "\${STUB_DEMO_FAILS:-}" ] && { echo "address in use" >&2; exit 3; }
port=""
while [ \$# -gt 0 ]; do [ "\$1" = --port ] && port="\$2"; shift; done
echo "demo started on \$port" >> "$STUB_LOG"
exec python3 -c 'import socket, sys, time
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1]))); s.listen(8); time.sleep(60)' "\$port"
DEMO
      chmod +x "$build/tests/support/fake-backoffice" ;;
  esac
done
STUB
chmod +x "$WORK/bin/cmake"

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

run() {  # extra environment assignments...
  env PATH="$WORK/bin:$PATH" STUB_LOG="$LOG" BREVOLAN_SKIP_INSTALL=1 BREVOLAN_DEMO_BUILD_DIR="$WORK/build" \
      BREVOLAN_DEMO_PORT="$(free_port)" DISPLAY=:0 DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent "$@" \
      bash "$SOURCE/scripts/run" > "$WORK/out.txt" 2> "$WORK/err.txt"
}

failures=0
check() {  # description, command...
  local what="$1"; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

# 1. A fresh build folder: the demo back-office is built, listens, and the program starts.
: > "$LOG"
run
status=$?
check "exit status 0 (was $status)" test "$status" -eq 0
check "the demo back-office is built" grep -q "built .*fake-backoffice" "$LOG"
check "the demo back-office starts" grep -q "demo started on" "$LOG"
check "the program starts" grep -q "program started" "$LOG"

# 2. The demo back-office cannot start: an error, and no program.
rm -rf "$WORK/build"
: > "$LOG"
run STUB_DEMO_FAILS=1
status=$?
check "a non-zero exit status (was $status)" test "$status" -ne 0
check "an error that names the demo back-office" grep -q "demo back-office did not start" "$WORK/err.txt"
check "the program is not started" bash -c "! grep -q 'program started' '$LOG'"

if [ "$failures" -ne 0 ]; then
  echo "--- stdout"; cat "$WORK/out.txt"; echo "--- stderr"; cat "$WORK/err.txt"
  exit 1
fi
