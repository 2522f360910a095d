#!/usr/bin/env python3
"""check_damaged_modules.py TABLE_DIR SECONDS MEGABYTES [--jobs N] -- COMMAND...

Runs `COMMAND info FILE` and `COMMAND validate FILE --only entry-points,binary-interface` on
every row of TABLE_DIR/table.json (from make_damaged_modules.py), in TABLE_DIR, and checks each
run: it ends within SECONDS and MEGABYTES of resident memory, with a status the row allows, and
a line of its output that the row names; all output is valid UTF-8, and --json output is JSON.
--jobs runs that many at a time (a run under Wine waits more than it computes).
"""
import concurrent.futures
import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import threading
import time

ANY = ([0, 1, 2], r".")


def run(command, cwd, seconds):
    # Output goes to files, not pipes: a process the run starts and leaves (a wineserver) may
    # hold them open.
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        process = subprocess.Popen(command, cwd=cwd, stdout=out, stderr=err,
                                   stdin=subprocess.DEVNULL, start_new_session=True)
        timed_out = []

        def stop():
            timed_out.append(True)
            os.killpg(process.pid, signal.SIGKILL)

        timer = threading.Timer(seconds, stop)
        started = time.monotonic()
        timer.start()
        _, status, usage = os.wait4(process.pid, 0)
        elapsed = time.monotonic() - started
        timer.cancel()
        process.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        return (process.returncode, out.read(), err.read(), elapsed, usage.ru_maxrss / 1024,
                bool(timed_out))


def check(row, verb, command, table_dir, seconds, megabytes):
    statuses, pattern = row[verb] or ANY
    path = bytes.fromhex(row["path_hex"]) if "path_hex" in row else row["path"]
    arguments = [verb, path]
    if verb == "validate":
        arguments += ["--only", "entry-points,binary-interface"] + (["--json"] if row["json"] else [])
    status, out, err, elapsed, resident, timed_out = run(command + arguments, table_dir, seconds)
    problems = []
    if timed_out:
        problems.append("did not end within %d s" % seconds)
    if resident > megabytes:
        problems.append("took %.0f MB, more than %d" % (resident, megabytes))
    if status not in statuses:
        problems.append("exit status %d, expected one of %s" % (status, statuses))
    try:
        text = (out + b"\n" + err).decode("utf-8").replace("\r", "")
    except UnicodeDecodeError as e:
        problems.append("output is not UTF-8: %s" % e)
        text = (out + b"\n" + err).decode("utf-8", "replace")
    if not re.search(pattern, text, re.M):
        problems.append("no line matches %r" % pattern)
    if verb == "validate" and row["json"]:
        try:
            json.loads(out.decode("utf-8"))
        except ValueError as e:
            problems.append("--json output is not JSON: %s" % e)
    summary = "%s %s: status %d in %.1f s, %.0f MB" % (verb, row["name"], status, elapsed,
                                                        resident)
    if problems:
        return False, "FAIL %s: %s\n%s" % (summary, "; ".join(problems), text.strip())
    return True, "ok   %s" % summary


def main():
    table_dir, seconds, megabytes = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    options = sys.argv[4:sys.argv.index("--")]
    command = sys.argv[sys.argv.index("--") + 1:]
    jobs = int(options[options.index("--jobs") + 1]) if "--jobs" in options else 1
    with open(os.path.join(table_dir, "table.json"), encoding="utf-8") as f:
        rows = json.load(f)
    runs = [(row, verb) for row in rows for verb in ("info", "validate")]
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        results = list(pool.map(
            lambda run: check(run[0], run[1], command, table_dir, seconds, megabytes), runs))
    for _, report in results:
        print(report)
    sys.exit(0 if all(passed for passed, _ in results) else 1)


if __name__ == "__main__":
    main()
