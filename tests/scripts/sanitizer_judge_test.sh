#!/usr/bin/env bash
# scripts/run-sanitized-tests, the sanitizer stage's judge, with a stand-in ctest that writes
# what the sanitizers would have written into the report folder and fails the tests they would
# have failed.
#   1. Each kind of file is judged (written samples, and the files of a small sanitized program:
#      its leak, and its tracer failing under strace): a leak, a bad access and undefined
#      behaviour are reports about the program, also when the tracer's lines are in the same
#      file; the tracer's own failure (in the program's file and in the tracer's) is not.
#   2. The stage: a tracer failure runs that program again and passes when the run is clean; a
#      leak found on the second run fails; a real leak, a test failing without a report, and a
#      tracer failing on every run fail the stage.
set -uo pipefail
SOURCE="$1"
JUDGE="$SOURCE/scripts/run-sanitized-tests"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/bin" "$WORK/build" "$WORK/files"

failures=0
check() {  # description, command...
  local what="$1"; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

# What the sanitizers write, as they write it (log_exe_name puts the program's name in the prefix).
TRACER_MAIN='==test_sell==4242==LeakSanitizer has encountered a fatal error.
==test_sell==4242==HINT: For debugging, try setting environment variable LSAN_OPTIONS=verbosity=1:log_threads=1
==test_sell==4242==HINT: LeakSanitizer does not work under ptrace (strace, gdb, etc)'
TRACER_MAIN_NO_NAME='==4242==LeakSanitizer has encountered a fatal error.
==4242==HINT: LeakSanitizer does not work under ptrace (strace, gdb, etc)'
TRACER_ITSELF='Tracer caught signal 11: addr=0x0 pc=0x7f3a5c2d1e40 sp=0x7f3a4b7fecd0'
LEAK='
=================================================================
==test_sell==4242==ERROR: LeakSanitizer: detected memory leaks

Direct leak of 24 byte(s) in 1 object(s) allocated from:
    #0 0x7f3a5c2b8367 in operator new(unsigned long) ../../../../src/libsanitizer/asan/asan_new_delete.cpp:99
    #1 0x55d0c1a2b3c4 in sell::Cart::add(Product const&) app/sell/cart.cpp:88

SUMMARY: AddressSanitizer: 24 byte(s) leaked in 1 allocation(s).'
BAD_ACCESS='=================================================================
==4242==ERROR: AddressSanitizer: heap-use-after-free on address 0x602000000010 at pc 0x55d0c1a2b3c4 bp 0x7ffd sp 0x7ffd
READ of size 4 at 0x602000000010 thread T0
    #0 0x55d0c1a2b3c4 in sell::Cart::total() const app/sell/cart.cpp:120
SUMMARY: AddressSanitizer: heap-use-after-free app/sell/cart.cpp:120 in sell::Cart::total() const'
UNDEFINED='app/sell/cart.cpp:131:22: runtime error: signed integer overflow: 9223372036854775807 + 1 cannot be represented in type long int'

printf '%s\n' "$TRACER_MAIN" > "$WORK/files/asan.test_sell.4242"
printf '%s\n' "$TRACER_ITSELF" > "$WORK/files/asan.test_sell.4250"
printf '%s\n' "$TRACER_MAIN_NO_NAME" > "$WORK/files/no-name"
printf '%s\n' "$LEAK" > "$WORK/files/leak"
printf '%s\n' "$BAD_ACCESS" > "$WORK/files/bad-access"
printf '%s\n' "$UNDEFINED" > "$WORK/files/undefined"
printf '%s\n%s\n' "$TRACER_MAIN" "$LEAK" > "$WORK/files/tracer-and-leak"
printf '%s\n%s\n' "$TRACER_ITSELF" "==4250==ERROR: AddressSanitizer: SEGV on unknown address 0x000000000000" > "$WORK/files/tracer-and-error"
printf '%s\n' "==4242==HINT: LeakSanitizer does not work under ptrace (strace, gdb, etc)" > "$WORK/files/hint-alone"
: > "$WORK/files/empty"

verdict_is() {  # expected, file
  [ "$("$JUDGE" --judge "$WORK/files/$2" | cut -d: -f1)" = "$1" ]
}

# 1. Each file judged.
check "the tracer's failure in the program's file is the tool's" verdict_is tool asan.test_sell.4242
check "the tracer's own line is the tool's" verdict_is tool asan.test_sell.4250
check "the tracer's failure without the program's name is the tool's" verdict_is tool no-name
check "a leak is a report" verdict_is report leak
check "a use after free is a report" verdict_is report bad-access
check "undefined behaviour is a report" verdict_is report undefined
check "a leak beside the tracer's lines is a report" verdict_is report tracer-and-leak
check "an error beside the tracer's line is a report" verdict_is report tracer-and-error
check "a hint alone is a report" verdict_is report hint-alone
check "an empty file is a report" verdict_is report empty

# The same from this machine's own sanitizer runtime: a program that leaks, and the same program
# under strace, where the leak checker's tracer cannot attach and fails as it does when it crashes.
cat > "$WORK/leaks.cpp" <<'CPP'
#include <cstdlib>
#include <thread>
void *kept;
int main(int argc, char **) {
    if (argc > 1) { kept = std::malloc(24); kept = nullptr; }
    std::thread([] {}).join();
    return 0;
}
CPP
if c++ -fsanitize=address,undefined -O0 -g1 "$WORK/leaks.cpp" -o "$WORK/leaks" 2> "$WORK/cc.txt"; then
  mkdir -p "$WORK/real-leak" "$WORK/real-tracer"
  ASAN_OPTIONS="log_path=$WORK/real-leak/asan:log_exe_name=1:detect_leaks=1" "$WORK/leaks" leak
  check "this runtime's leak report is a report" bash -c "\"$JUDGE\" --judge \"$WORK\"/real-leak/* | grep -q '^report: '"
  if strace -f -o /dev/null true 2> /dev/null; then
    ASAN_OPTIONS="log_path=$WORK/real-tracer/asan:log_exe_name=1:detect_leaks=1" strace -f -o /dev/null "$WORK/leaks" leak
    check "this runtime's tracer failure is the tool's" bash -c "\"$JUDGE\" --judge \"$WORK\"/real-tracer/* > /dev/null"
  else
    echo "note: strace cannot trace here; the tracer's failure is judged from the written samples only"
  fi
else
  echo "FAILED: the sanitized sample did not compile"; cat "$WORK/cc.txt"; failures=$((failures + 1))
fi

# 2. The stage, with a stand-in ctest. Its script (one line per run: what the sanitizers write
# and which tests fail) is in $PLAN; each run is noted in $RUNS with its arguments.
cat > "$WORK/bin/ctest" <<'STUB'
#!/usr/bin/env bash
if [ "${1:-}" = "--show-only=json-v1" ]; then
  cat <<JSON
{"kind": "ctestInfo", "tests": [
 {"name": "test_sell", "command": ["$PWD/tests/sell/test_sell"]},
 {"name": "test_sync/1of2", "command": ["$PWD/tests/sync/test_sync"]},
 {"name": "test_sync/2of2", "command": ["$PWD/tests/sync/test_sync"]},
 {"name": "test_release", "command": ["/usr/bin/env", "-u", "XDG_RUNTIME_DIR", "$PWD/tests/release/test_release"]}
]}
JSON
  exit 0
fi
echo "$*" >> "$RUNS"
run=$(wc -l < "$RUNS")
line=$(sed -n "${run}p" "$PLAN")
dir="${ASAN_OPTIONS#log_path=}"; dir="${dir%%:*}"; dir="$(dirname "$dir")"
mkdir -p Testing/Temporary
: > Testing/Temporary/LastTestsFailed.log
status=0
for step in $line; do
  case "$step" in
    fail:*) echo "1:${step#fail:}" >> Testing/Temporary/LastTestsFailed.log; status=8 ;;
    *=*) cp "$FILES/${step#*=}" "$dir/${step%%=*}" ;;
  esac
done
exit "$status"
STUB
chmod +x "$WORK/bin/ctest"

stage() {  # plan lines...
  printf '%s\n' "$@" > "$WORK/plan"
  : > "$WORK/runs"
  rm -rf "$WORK/build/Testing"
  (cd "$WORK/build" && env PATH="$WORK/bin:$PATH" PLAN="$WORK/plan" RUNS="$WORK/runs" FILES="$WORK/files" \
     "$JUDGE" "$WORK/build" ctest --output-on-failure -j2 > "$WORK/out.txt" 2> "$WORK/err.txt")
}
runs() { wc -l < "$WORK/runs"; }
reran_failed_only() { sed -n 2p "$WORK/runs" | grep -q -- "--rerun-failed"; }

stage "asan.test_sell.4242=asan.test_sell.4242 asan.test_sell.4250=asan.test_sell.4250 fail:test_sell" ""
status=$?
check "a tracer failure then a clean run passes (was $status)" test "$status" -eq 0
check "the program is run again once (runs: $(runs))" test "$(runs)" -eq 2
check "only the failed tests are run again" reran_failed_only
check "the tracer's failure is shown" grep -q "Tracer caught signal 11" "$WORK/err.txt"

stage "asan.test_sync.77=asan.test_sell.4242 fail:test_sync/2of2" \
      "asan.test_sync.78=leak fail:test_sync/2of2"
status=$?
check "a leak found on the run after the tracer's failure fails (was $status)" test "$status" -ne 0
check "its report is shown" grep -q "detected memory leaks" "$WORK/err.txt"

stage "asan.test_sell.4242=leak fail:test_sell" ""
status=$?
check "a real leak fails the stage (was $status)" test "$status" -ne 0
check "a real leak is not run again (runs: $(runs))" test "$(runs)" -eq 1
check "the leak's report is shown" grep -q "Direct leak of 24 byte" "$WORK/err.txt"

stage "asan.test_sell.4242=tracer-and-leak fail:test_sell" ""
status=$?
check "a leak beside the tracer's lines fails (was $status)" test "$status" -ne 0
check "and is not run again (runs: $(runs))" test "$(runs)" -eq 1

stage "ubsan.test_sync.91=undefined" ""
status=$?
check "a report from a child whose test passed fails (was $status)" test "$status" -ne 0

stage "asan.test_sell.4242=asan.test_sell.4242 fail:test_sell fail:test_release" ""
status=$?
check "a test failing without a report beside a tracer failure fails (was $status)" test "$status" -ne 0
check "nothing is run again then (runs: $(runs))" test "$(runs)" -eq 1

stage "fail:test_sell" ""
status=$?
check "a test failing without any report fails (was $status)" test "$status" -ne 0
check "and is not run again (runs: $(runs))" test "$(runs)" -eq 1

tracer="asan.test_sell.1=asan.test_sell.4242 asan.test_sell.2=asan.test_sell.4250 fail:test_sell"
stage "$tracer" "$tracer" "$tracer" "$tracer" ""
status=$?
check "a tracer failing on every run fails the stage (was $status)" test "$status" -ne 0
check "after three runs again (runs: $(runs))" test "$(runs)" -eq 4
check "saying that the leak checker failed" grep -q "leak checker failed in test_sell" "$WORK/err.txt"

stage "asan.brevolan.5=asan.test_sell.4242 fail:test_release" ""
status=$?
check "a child's tracer failure runs its failed test again and passes when clean (was $status)" test "$status" -eq 0

stage "asan.brevolan.5=asan.test_sell.4242" ""
status=$?
check "a child's tracer failure with every test passed passes (was $status)" test "$status" -eq 0

if [ "$failures" -ne 0 ]; then
  echo "--- last stdout"; cat "$WORK/out.txt"; echo "--- last stderr"; cat "$WORK/err.txt"
  exit 1
fi
