#!/usr/bin/env python3
"""Times the program from outside, on a build made against https://127.0.0.1:<port>/.

    bench/outside_pull/measure.py pull    [--build DIR] [--runs 3] [--products 20000] [--settle 20]
    bench/outside_pull/measure.py startup [--build DIR] [--runs 5]
    bench/outside_pull/measure.py keys    [--build DIR] [--runs 3] [--products 20000] [--verbose]

pull: the start-up product pull. Each run starts the program (under xvfb-run, in a private
D-Bus session with a throw-away keyring, HOME in a fresh folder) with an empty database and a
stored sign-in (the token in the keyring, "user_data" in the preferences) against server.py,
which has its product reply serialised before it listens. The figure is the time from the
request arriving at the server to the last product row committed (the program's trace mark
"pull: committed", BREVOLAN_TRACE=1; both clocks are CLOCK_MONOTONIC); the floor is the
sqlite3 command-line tool importing the same rows (read back from the file the program wrote)
into a copy of that file with an empty products table, one transaction, process start
included, three times right after the run (median). Resident memory is read --settle seconds
after the commit, and compared with an empty start (a run whose reply holds no product) read
at the same point.

keys: keys typed into the sign-in field while the start-up pull runs. Each run starts the
program (nobody signed in, an empty database) on an X server of its own with the product reply
held back by the server; once the login screen shows, keys are typed into the identifier field
from outside (XTEST), one after the other with 20 to 60 ms between them, the reply is let go and
the typing goes on until the rows are committed. A key's answer is the time from its press to
the field's pixels changing on the screen (DAMAGE, XGetImage; xtype.py). Printed: the answers
of the keys pressed during the pull (median, 99th percentile, longest) and the UI thread's
turns meanwhile from the trace.

startup: program start (the exec) to the login screen painted, with a database that holds the
products already (an incremental pull with nothing new) and nobody signed in, beside the same
figure for an empty Qt window (empty_window, built beside the benches).

The build must be made as scripts/run makes it, with the server's port:
    cmake -S . -B build-outside -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBREVOLAN_BUILD_TESTS=ON \
          -DBREVOLAN_BASE_URL=https://127.0.0.1:18930/ -DBREVOLAN_ACCEPT_INVALID_DEV_CERTS=ON
    cmake --build build-outside --target brevolan app empty_window
"""
import argparse
import json
import os
import re
import shutil
import signal
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
TRACE = re.compile(r"^trace (\d+\.\d+) \+\S+ \[([^\]]*)\] (.*)$")
SPLASH_HOLD_MS = 2600  # the splash screen's fixed wait before it leads to the login screen


def now_ms():
    return time.clock_gettime(time.CLOCK_MONOTONIC) * 1000.0


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def base_url_port(build):
    with open(os.path.join(build, "CMakeCache.txt")) as f:
        for line in f:
            if line.startswith("BREVOLAN_BASE_URL"):
                m = re.search(r"https://127\.0\.0\.1:(\d+)/", line)
                if m:
                    return int(m.group(1))
    sys.exit("measure.py: the build's BREVOLAN_BASE_URL is not https://127.0.0.1:<port>/")


def user_record(username, user_id, full_name, role, permissions):
    return {"user_id": user_id, "bump_user_id": user_id, "id": user_id, "branch_id": 1, "full_name": full_name,
            "name": full_name, "display_name": full_name, "username": username, "email": username + "@contoh.test",
            "role": role, "portal": "BUMP", "permissions": permissions, "profile_photo": None,
            "updated_date": time.strftime("%Y-%m-%d %H:%M:%S")}


def ini_string(text):
    # A QSettings value: quoted, with backslashes and quotes escaped.
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


class Server:
    def __init__(self, port, work, products, label, hold=None):
        self.events = os.path.join(work, "events-%s.jsonl" % label)
        self.log = open(os.path.join(work, "server-%s.log" % label), "w")
        cert, key = os.path.join(work, "server.crt"), os.path.join(work, "server.key")
        self.proc = subprocess.Popen([sys.executable, os.path.join(HERE, "server.py"), "--port", str(port),
                                      "--cert", cert, "--key", key, "--products", str(products),
                                      "--events", self.events] + (["--hold", hold] if hold else []),
                                     stdout=subprocess.PIPE, stderr=self.log, text=True)
        line = self.proc.stdout.readline()
        if not line.startswith("ready"):
            self.stop()
            sys.exit("measure.py: the server did not start (is port %d taken?)" % port)
        self.ready = line.strip()

    def requests(self):
        out = []
        if os.path.exists(self.events):
            with open(self.events) as f:
                out = [json.loads(l) for l in f if l.strip()]
        return out

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(10)
        self.log.close()


class Program:
    """One start of the program, in a process group of its own."""

    def __init__(self, build, home, token=None, extra_env=None, program=None, display=None):
        self.log_path = os.path.join(home, "stderr.log")
        self.stamp_path = os.path.join(home, "exec-ms")
        program = program or os.path.join(build, "out", "brevolan")
        self.program = os.path.realpath(program)
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("XDG_", "DBUS_", "QT_", "BREVOLAN_")) and k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update({"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                    "XDG_CACHE_HOME": os.path.join(home, ".cache"), "BREVOLAN_TRACE": "1"})
        if extra_env:
            env.update(extra_env)
        if token:
            env["MEASURE_TOKEN"] = token
        # The exec's time is noted right before the program replaces the stamping process.
        stamp = ("import os,sys,time; open(sys.argv[1],'w').write(repr(time.clock_gettime(time.CLOCK_MONOTONIC)*1000)); "
                 "os.execv(sys.argv[2], sys.argv[2:])")
        inner = ('if [ -n "${MEASURE_TOKEN:-}" ]; then printf %s "$MEASURE_TOKEN" | '
                 'secret-tool store --label=brevolan user auth_token server brevolan type plaintext; fi; '
                 'unset MEASURE_TOKEN; exec python3 -c "$0" "$@"')
        cmd = ["dbus-run-session", "--", os.path.join(ROOT, "scripts", "with-keyring"), "bash", "-c", inner, stamp,
               self.stamp_path, self.program]
        if display:
            env["DISPLAY"] = display  # a server of the caller's (typed into from outside)
        else:
            cmd = ["xvfb-run", "-a", "-s", "-screen 0 1280x800x24"] + cmd
        self.err = open(self.log_path, "w")
        self.proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=self.err, start_new_session=True)
        self.pid = None

    def exec_ms(self):
        try:
            with open(self.stamp_path) as f:
                return float(f.read())
        except (OSError, ValueError):
            return None

    def marks(self):
        out = []
        with open(self.log_path, errors="replace") as f:
            for line in f:
                m = TRACE.match(line.rstrip("\n"))
                if m:
                    out.append((float(m.group(1)), m.group(2), m.group(3)))
        return out

    def first(self, prefix):
        for t, thread, text in self.marks():
            if text.startswith(prefix):
                return t
        return None

    def wait_for(self, prefix, timeout):
        limit = time.monotonic() + timeout
        while time.monotonic() < limit:
            t = self.first(prefix)
            if t is not None:
                return t
            if self.proc.poll() is not None:
                return None
            time.sleep(0.05)
        return None

    def program_pid(self):
        if self.pid:
            return self.pid
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                if os.getsid(int(entry)) != self.proc.pid:
                    continue
                if os.path.realpath("/proc/%s/exe" % entry) == self.program:
                    self.pid = int(entry)
                    return self.pid
            except OSError:
                continue
        return None

    def rss_mib(self):
        pid = self.program_pid()
        if not pid:
            return None
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024.0
        return None

    def stop(self):
        try:
            os.killpg(self.proc.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            self.proc.wait(15)
        except subprocess.TimeoutExpired:
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait()
        self.err.close()


def make_home(work, name, user=None):
    home = os.path.join(work, name)
    shutil.rmtree(home, ignore_errors=True)
    os.makedirs(os.path.join(home, ".config", "brevolan"))
    os.makedirs(os.path.join(home, "Documents"))
    if user is not None:
        with open(os.path.join(home, ".config", "brevolan", "preferences.ini"), "w") as f:
            f.write("[General]\nuser_data=%s\n" % ini_string(json.dumps(user, separators=(",", ":"))))
    return home


def database_of(home):
    return os.path.join(home, "Documents", "brevolan_local.db")


# ------------------------------------------------------------------ the floor

def write_floor(db_file, work):
    """The floor's files: a copy of db_file with an empty products table, and the import of the
    products rows as SQL text (integers as digits, the rest quoted), in one transaction."""
    base = os.path.join(work, "floor-base.db")
    shutil.copyfile(db_file, base)
    con = sqlite3.connect(base)
    con.execute('DELETE FROM "products"')
    con.commit()
    con.execute("VACUUM")
    con.close()
    con = sqlite3.connect(db_file)
    rows = con.execute('SELECT * FROM "products" ORDER BY rowid').fetchall()
    con.close()
    sql = os.path.join(work, "floor-import.sql")
    with open(sql, "w", encoding="utf-8") as f:
        f.write('BEGIN;\nDELETE FROM "products";\n')
        for row in rows:
            values = []
            for v in row:
                if v is None:
                    values.append("NULL")
                elif isinstance(v, int):
                    values.append(str(v))
                else:
                    values.append("'" + str(v).replace("'", "''") + "'")
            f.write('INSERT INTO "products" VALUES (' + ",".join(values) + ");\n")
        f.write("COMMIT;\n")
    return base, sql, len(rows)


def time_floor(base, sql, work, times=3):
    out = []
    target = os.path.join(work, "floor-run.db")
    for _ in range(times):
        shutil.copyfile(base, target)
        with open(sql, "rb") as stdin:
            t0 = time.monotonic()
            subprocess.run(["sqlite3", target], stdin=stdin, check=True)
            out.append((time.monotonic() - t0) * 1000.0)
        os.remove(target)
    return out


# ------------------------------------------------------------------ pull

PULL_MARKS = [("request sent", "pull: request sent"), ("first byte", "pull: first byte"),
              ("last byte", "pull: last byte"), ("parse done", "stream: parse done"),
              ("rows built", "pull: records built"), ("transaction begins", "pull: transaction begins"),
              ("committed", "pull: committed")]


HELD = re.compile(r"ui: event loop held (\d+\.\d+) ms \(since (\d+\.\d+)\)(?:, (\d+\.\d+) ms on the processor)?"
                  r"(?:, (\d+\.\d+) ms waiting for one)?")


def turns(marks, begin, end):
    """Turns of the UI thread's event loop over 8 ms that ended inside [begin, end] (the trace
    notes no shorter ones): (length, own processor time or None, marks just before it)."""
    out = []
    for i, (t, thread, text) in enumerate(marks):
        m = HELD.match(text)
        if m and begin - 1 <= t <= end + 1:
            since = float(m.group(2))
            near = [x for (u, th, x) in marks[max(0, i - 4):i] if u >= since - 1 and not HELD.match(x)]
            out.append((float(m.group(1)), float(m.group(3)) if m.group(3) else None, near,
                        float(m.group(4)) if m.group(4) else None))
    return out


def ui_held(marks, begin, end):
    """Turns of the UI thread's event loop over 8 ms inside [begin, end]: count, longest, sum."""
    held = [t[0] for t in turns(marks, begin, end)]
    return len(held), max(held, default=0.0), sum(held)


def turn_summary(found):
    """A line on turns: how many over 16 and 50 ms, the longest with its processor time."""
    if not found:
        return "no turn over 8 ms"
    longest = max(found, key=lambda f: f[0])
    cpu = max((f[1] for f in found if f[1] is not None), default=None)
    return ("%d over 8 ms, %d over 16 ms, %d over 50 ms; longest %.1f ms%s%s; most processor time in one %s" %
            (len(found), sum(1 for f in found if f[0] > 16), sum(1 for f in found if f[0] > 50), longest[0],
             " (%.1f ms on the processor" % longest[1] if longest[1] is not None else " (",
             ", %.1f ms waiting for one)" % longest[3] if longest[3] is not None else ")",
             "%.1f ms" % cpu if cpu is not None else "-"))


def one_start(args, work, port, products, label, user):
    server = Server(port, work, products, label)
    home = make_home(work, "home-" + label, user)
    program = Program(args.build, home, token="measure-token-" + label)
    result = {"label": label, "load": load_average()}
    try:
        committed = program.wait_for("pull: committed", 120)
        if committed is None:
            raise RuntimeError("no commit in the trace (see %s)" % program.log_path)
        restored = program.first("sign-in: stored sign-in restored")
        if restored is None:
            raise RuntimeError("the stored sign-in was not restored (see %s)" % program.log_path)
        arrived = [r["arrived_ms"] for r in server.requests()
                   if r["event"] == "request" and r["path"].endswith("/sync/products")]
        result["pull_ms"] = committed - arrived[0]
        # The resident size once the pull has settled.
        while now_ms() < committed + args.settle * 1000:
            time.sleep(0.2)
        result["rss_mib"] = program.rss_mib()
        marks = program.marks()
        result["marks"] = {name: (program.first(prefix) - arrived[0]) for name, prefix in PULL_MARKS
                           if program.first(prefix) is not None}
        result["ui_held"] = ui_held(marks, arrived[0], committed)
        result["turns"] = turns(marks, arrived[0], committed)
        result["requests"] = sorted({r["path"] for r in server.requests() if r["event"] == "request"})
    finally:
        program.stop()
        server.stop()
    result["db"] = database_of(home)
    return result


def pull(args):
    port = base_url_port(args.build)
    work = tempfile.mkdtemp(prefix="outside-pull-")
    make_cert(work)
    cashier = user_record("kasir1", 1, "Siti Aminah", "Kasir", ["bump.terminal", "bump.shifts"])
    runs = []
    for n in range(1, args.runs + 1):
        empty = one_start(args, work, port, 0, "empty-%d" % n, cashier)
        full = one_start(args, work, port, args.products, "full-%d" % n, cashier)
        base, sql, rows = write_floor(full["db"], work)
        floors = time_floor(base, sql, work)
        full["floor_ms"] = statistics.median(floors)
        full["floors_ms"] = floors
        full["rows"] = rows
        full["ratio"] = full["pull_ms"] / full["floor_ms"]
        full["rss_over_empty_mib"] = full["rss_mib"] - empty["rss_mib"]
        full["empty_rss_mib"] = empty["rss_mib"]
        runs.append(full)
        split = ", ".join("%s %.0f" % (k, v) for k, v in full["marks"].items())
        print("run %d (load %s): %d rows, pull %.0f ms, floor %.0f ms (%s), ratio %.2f; "
              "resident %.1f MiB, empty start %.1f MiB, +%.1f MiB" %
              (n, full["load"], rows, full["pull_ms"], full["floor_ms"], "/".join("%.0f" % f for f in floors),
               full["ratio"], full["rss_mib"], empty["rss_mib"], full["rss_over_empty_mib"]), flush=True)
        print("       from the arrival (ms): %s; UI thread turns over 8 ms: %d, longest %.1f ms, together %.1f ms" %
              ((split,) + tuple(full["ui_held"])), flush=True)
        print("       UI thread during the pull: %s" % turn_summary(full["turns"]), flush=True)
        if args.verbose:
            print("       requests: %s" % ", ".join(full["requests"]))
    ratios = [r["ratio"] for r in runs]
    print("median ratio %.2f (runs %s); settled memory over an empty start: median %+.1f MiB; load now %s" %
          (statistics.median(ratios), ", ".join("%.2f" % r for r in ratios),
           statistics.median(r["rss_over_empty_mib"] for r in runs), load_average()))
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    else:
        print("kept: " + work)


# ------------------------------------------------------------------ keys

class Xvfb:
    """An X server of our own, so that its display can be typed into."""

    def __init__(self):
        read, write = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                                     pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     start_new_session=True)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            self.stop()
            sys.exit("measure.py: Xvfb did not start")
        self.display = ":" + number

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(10)


def percentile(values, p):
    """Nearest-rank percentile."""
    ordered = sorted(values)
    if not ordered:
        return None
    rank = max(1, int(-(-p * len(ordered) // 100)))
    return ordered[rank - 1]


FIELD = re.compile(r"login: identifier field at (-?\d+),(-?\d+) (\d+)x(\d+)")


def one_typing(args, work, port, label):
    import xtype
    hold = os.path.join(work, "release-" + label)
    xvfb = Xvfb()
    server = Server(port, work, args.products, label, hold=hold)
    home = make_home(work, "home-" + label)  # nobody signed in: the login screen
    program = Program(args.build, home, display=xvfb.display)
    result = {"label": label, "load": load_average()}
    display = None
    try:
        if program.wait_for("login: identifier field at", 120) is None:
            raise RuntimeError("no login screen in the trace (see %s)" % program.log_path)
        field = [FIELD.match(text) for _, _, text in program.marks() if FIELD.match(text)][0]
        rect = tuple(int(g) for g in field.groups())
        display = xtype.Display(xvfb.display)
        typist = xtype.Typist(display, rect)
        typist.focus()
        time.sleep(0.3)
        keys = []
        for _ in range(5):  # before the pull: the field answers
            keys.append(typist.one_key())
            time.sleep(0.03)
        open(hold, "w").close()  # the product reply goes out now
        limit = now_ms() + 180000
        committed = None
        while now_ms() < limit:
            keys.append(typist.one_key())
            time.sleep(0.02 + 0.04 * (len(keys) % 3) / 2)  # 20 to 60 ms between keys
            committed = committed or program.first("pull: committed")
            if committed and now_ms() > committed + 300:
                break
        if committed is None:
            raise RuntimeError("no commit in the trace (see %s)" % program.log_path)
        released = [r["released_ms"] for r in server.requests() if r["event"] == "products released"][0]
        during = [(t, a) for t, a in keys if released <= t <= committed]
        result["keys"] = [a if a is not None else float("inf") for _, a in during]
        result["keys_before"] = [a for t, a in keys[:5] if a is not None]
        result["pull_ms"] = committed - released
        result["turns"] = turns(program.marks(), released, committed)
    finally:
        if display:
            display.close()
        program.stop()
        server.stop()
        xvfb.stop()
    return result


def keys(args):
    port = base_url_port(args.build)
    work = tempfile.mkdtemp(prefix="outside-keys-")
    make_cert(work)
    answers, longest, cpu = [], [], []
    for n in range(1, args.runs + 1):
        r = one_typing(args, work, port, "keys-%d" % n)
        answers += r["keys"]
        longest.append(max((f[0] for f in r["turns"]), default=0.0))
        cpu.append(max((f[1] for f in r["turns"] if f[1] is not None), default=0.0))
        print("run %d (load %s): pull %.0f ms (the reply let go to the last row committed), %d keys meanwhile: "
              "median %.1f ms, 99th percentile %.1f ms, longest %.1f ms (before the pull: longest %.1f ms)" %
              (n, r["load"], r["pull_ms"], len(r["keys"]), percentile(r["keys"], 50) or 0,
               percentile(r["keys"], 99) or 0, max(r["keys"], default=0), max(r["keys_before"], default=0)), flush=True)
        print("       UI thread during the pull: %s" % turn_summary(r["turns"]), flush=True)
        if args.verbose:
            for length, own, near, waited in sorted(r["turns"], key=lambda f: -f[0])[:8]:
                print("         %.1f ms (%s ms on the processor, %s ms waiting for one) after: %s" %
                      (length, "%.1f" % own if own is not None else "-", "%.1f" % waited if waited is not None else "-",
                       " | ".join(near[-2:])))
    print("all runs: %d keys during the pull: 99th percentile %.1f ms, longest %.1f ms; longest UI turn %.1f ms "
          "(most processor time in one turn %.1f ms); load now %s" %
          (len(answers), percentile(answers, 99) or 0, max(answers, default=0), max(longest), max(cpu), load_average()))
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    else:
        print("kept: " + work)


# ------------------------------------------------------------------ startup

def startup(args):
    port = base_url_port(args.build)
    work = tempfile.mkdtemp(prefix="outside-startup-")
    make_cert(work)
    empty_window = os.path.join(args.build, "bench", "empty_window")
    if not os.path.exists(empty_window):
        sys.exit("measure.py: %s is missing (cmake --build %s --target empty_window)" % (empty_window, args.build))
    # A database that holds the catalogue: one signed-in start that pulls it.
    cashier = user_record("kasir1", 1, "Siti Aminah", "Kasir", ["bump.terminal", "bump.shifts"])
    seed = one_start(argparse.Namespace(build=args.build, settle=0), work, port, args.products, "seed", cashier)
    server = Server(port, work, args.products, "startup")
    login, first_frame, floor = [], [], []
    try:
        for n in range(1, args.runs + 1):
            home = make_home(work, "login-%d" % n)
            shutil.copyfile(seed["db"], database_of(home))
            program = Program(args.build, home)
            try:
                painted = program.wait_for("start: login screen painted", 60)
                started = program.exec_ms()
                splash = program.first("start: splash painted")
                if painted is None or started is None:
                    raise RuntimeError("no login screen in the trace (see %s)" % program.log_path)
                login.append(painted - started - SPLASH_HOLD_MS)
                if splash is not None:
                    first_frame.append(splash - started)
            finally:
                program.stop()
            home = make_home(work, "window-%d" % n)
            window = Program(args.build, home, program=empty_window)
            try:
                painted = window.wait_for("empty window: painted", 60)
                started = window.exec_ms()
                if painted is None or started is None:
                    raise RuntimeError("no paint of the empty window (see %s)" % window.log_path)
                floor.append(painted - started)
            finally:
                window.stop()
            print("run %d (load %s): start to login painted %.0f ms less the splash's %d ms hold; "
                  "start to splash painted %s; empty window %.0f ms" %
                  (n, load_average(), login[-1], SPLASH_HOLD_MS,
                   "%.0f ms" % first_frame[-1] if len(first_frame) == n else "-", floor[-1]), flush=True)
    finally:
        server.stop()
    print("medians: login %.0f ms (+ %d ms splash hold), splash %s, empty window %.0f ms; load now %s" %
          (statistics.median(login), SPLASH_HOLD_MS,
           "%.0f ms" % statistics.median(first_frame) if first_frame else "-", statistics.median(floor),
           load_average()))
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)


def make_cert(work):
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                    os.path.join(work, "server.key"), "-out", os.path.join(work, "server.crt"), "-days", "30",
                    "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("what", choices=["pull", "startup", "keys"])
    ap.add_argument("--build", default=os.path.join(ROOT, "build-outside"))
    ap.add_argument("--runs", type=int, default=None)
    ap.add_argument("--products", type=int, default=20000)
    ap.add_argument("--settle", type=float, default=20.0)
    ap.add_argument("--keep", action="store_true", help="keep the work folder (logs, databases)")
    ap.add_argument("--verbose", action="store_true")
    args = ap.parse_args()
    if args.what == "pull":
        args.runs = args.runs or 3
        pull(args)
    elif args.what == "keys":
        args.runs = args.runs or 3
        keys(args)
    else:
        args.runs = args.runs or 5
        startup(args)


if __name__ == "__main__":
    main()
