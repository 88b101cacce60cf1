#!/usr/bin/env python3
"""CPU time of a whole process tree, every process of it counted once, also
those that end while it is measured.

  tree_cpu.py run COMMAND [ARG...]   runs COMMAND under this process, which
                                     takes in (and reaps) every orphan of the
                                     tree, so their times end in its own
  tree_cpu.py read PID               prints the CPU seconds (user and system)
                                     of PID's tree so far, then those of its
                                     first child alone (the program, when PID
                                     is a `run`)

A live process's CPU is its own time plus that of the children it reaped;
a process that ended and was reaped is in its parent's (or, as an orphan, in
the runner's) reaped figure; a zombie still shows its own. The sum over the
live tree is then every process's CPU exactly once.
"""
import ctypes
import os
import signal
import subprocess
import sys

PR_SET_CHILD_SUBREAPER = 36


def run(command):
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        sys.exit(f"tree_cpu: cannot take in orphans: {os.strerror(ctypes.get_errno())}")
    child = subprocess.Popen(command)
    # A TERM for the runner ends the program it runs, and the runner once all have gone.
    signal.signal(signal.SIGTERM, lambda *_: child.terminate())
    status = 0
    while True:
        try:
            pid, code = os.waitpid(-1, 0)
        except ChildProcessError:
            break
        except InterruptedError:
            continue
        if pid == child.pid:
            status = os.waitstatus_to_exitcode(code)
    sys.exit(status if status >= 0 else 128 - status)


def stat_of(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            text = f.read()
    except OSError:
        return None
    # The fields after the command name, which may hold spaces and brackets.
    fields = text[text.rindex(")") + 2 :].split()
    return {"ppid": int(fields[1]), "own": int(fields[11]) + int(fields[12]), "reaped": int(fields[13]) + int(fields[14])}


def read(root):
    stats = {}
    for name in os.listdir("/proc"):
        if name.isdigit():
            s = stat_of(int(name))
            if s:
                stats[int(name)] = s
    children = {}
    for pid, s in stats.items():
        children.setdefault(s["ppid"], []).append(pid)
    total, todo = 0, [root] if root in stats else []
    while todo:
        pid = todo.pop()
        total += stats[pid]["own"] + stats[pid]["reaped"]
        todo.extend(children.get(pid, []))
    first = min(children.get(root, []), default=None)
    own = stats[first]["own"] if first is not None else 0
    hz = os.sysconf("SC_CLK_TCK")
    print(f"{total / hz:.3f} {own / hz:.3f}")


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "run":
        run(sys.argv[2:])
    elif len(sys.argv) == 3 and sys.argv[1] == "read":
        read(int(sys.argv[2]))
    else:
        sys.exit(__doc__)
