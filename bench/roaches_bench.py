#!/usr/bin/env python3
"""roaches on the pty host, measured against tmux and a bare terminal in the same harness.

Usage: bench/roaches_bench.py [path/to/roaches] [throughput|idle|interrupt|echo|all] [idle seconds] [COLUMNSxROWS]

The harness is a pseudo-terminal of this script (80 x 25 unless a size is given) that reads everything
written to it at once, as a fast terminal would.

throughput  a shell `cat`s 50 MB of text (lines of 79 printable characters): the time from the start to
            the end of the run, straight in the harness, through an attached tmux client, and through
            roaches (whose shell is the `cat`); three runs of each, the best and the median.
idle        roaches with nothing else happening, the cockroaches still waiting (roaches 999) and walking
            (roaches 0; as stand-ins, as sixel and as kitty images): the share of one core over `idle
            seconds` (30 by default), from /proc/PID/stat and schedstat, and the wake-ups a second (the
            times its threads were put on a processor), with PRANKS_SOUND=off, with sound on and whatever
            audio device the machine has, and with sound on through SDL_AUDIODRIVER=dummy; and the
            resident memory (VmRSS, VmHWM). Beside them, build/.../bench/tick_floor, which only wakes
            and writes 60 bytes, at 18.2 Hz and at the rate roaches woke while walking (the floor of
            drawing at that rate), and an attached tmux (server and client) while a program in it moves
            a word at 18.2 Hz.
interrupt   with `yes` flooding the shell: the time from Ctrl-C to the settled prompt (the prompt drawn,
            then 500 ms without output), through roaches, tmux and straight.
echo        with a background job flooding the shell's terminal, either rewriting a status line in place
            (a number in the top row) or scrolling (lines of `y` in the rows above the last): the time
            from writing a key to the harness's side of the terminal until a program shows it in the last
            row (seen outside escape sequences; the last key's letter erased first), through roaches,
            tmux and straight; the median and the worst of ECHOES keys.
"""
import os
import pty
import random
import re
import select
import shutil
import signal
import statistics
import subprocess
import struct
import sys
import tempfile
import termios
import time
import fcntl

COLUMNS, ROWS = 80, 25
TEXT_BYTES = 50 * 1000 * 1000
RUNS = 3
PROMPT = "SETTLED> "
QUIET_S = 0.5
# Letters that neither the prompt nor the floods write, nor the usual ends of a control sequence.
ECHO_KEYS = "FGIMNOPQRUVWXYZ"
ECHOES = 30
# Control and escape sequences, which may hold any letter: a CSI, an OSC or DCS string, or ESC and one.
ESCAPE = re.compile(rb"\x1b(\[[0-?]*[ -/]*[@-~]|[\]P_^][^\x07\x1b]*(\x07|\x1b\\)|[ -/]*[0-OQ-Z\\`-~])")
# The floods, as fast as the terminal takes them: a number rewritten in place in the top row, or lines
# scrolling in the rows above the last (as `yes` would there). Arguments: which, the rows. The writes
# are small (1 kB): the terminal's driver lets no other write in during one, which would make the key
# wait for the writer rather than for the terminal.
FLOOD_WRITER = """import os, random, sys
rows = int(sys.argv[2])
if sys.argv[1] == "status":
    block = b"".join(b"\\033[1;70H%5d" % random.randrange(99999) for _ in range(100))
else:
    block = b"\\033[1;%dr\\033[%d;1H" % (rows - 1, rows - 1) + b"y\\n" * 500
while True:
    os.write(1, block)
"""
# The foreground program, without echo: every key shows alone in the last row, the flood's cursor
# kept, in one write (which the terminal's driver never splits without a newline).
KEY_ECHOER = """import os, sys, termios, tty
rows = int(sys.argv[1])
saved = termios.tcgetattr(0)
tty.setcbreak(0)
while (key := os.read(0, 1)) not in (b"", b"\\004"):
    os.write(1, b"\\0337\\033[%d;1H\\033[2K%s\\0338" % (rows, key))
termios.tcsetattr(0, termios.TCSANOW, saved)
"""


def start(argv, env):
    pid, fd = pty.fork()
    if pid == 0:
        # A terminal's programs start with the signals at their defaults: a harness run in the background
        # of a script ignores SIGINT and SIGQUIT, and `yes` in the plain shell would ignore Ctrl-C.
        for number in (signal.SIGINT, signal.SIGQUIT):
            signal.signal(number, signal.SIG_DFL)
        os.execvpe(argv[0], argv, env)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
    return pid, fd


def drain_until_exit(pid, fd):
    """Reads everything until the child ends; returns its status."""
    while True:
        ready, _, _ = select.select([fd], [], [], 1.0)
        if ready:
            try:
                if not os.read(fd, 1 << 16):
                    break
            except OSError:  # EIO: every writer closed the terminal
                break
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            return status
    return os.waitpid(pid, 0)[1]


def hang_up(pid, fd):
    """Ends a run as a closed terminal would, whatever its shell still does, and waits for its end."""
    try:
        os.kill(pid, signal.SIGHUP)
    except ProcessLookupError:
        pass
    drain_until_exit(pid, fd)
    os.close(fd)


def read_for(fd, seconds):
    end = time.monotonic() + seconds
    out = b""
    while (left := end - time.monotonic()) > 0:
        ready, _, _ = select.select([fd], [], [], left)
        if ready:
            try:
                out += os.read(fd, 1 << 16)
            except OSError:
                break
    return out


def base_environment(workdir):
    env = dict(os.environ, TERM="xterm-256color", COLORTERM="truecolor", PRANKS_SOUND="off", PS1=PROMPT,
               HOME=workdir)
    env.pop("ENV", None)
    env.pop("TMUX", None)
    return env


def tmux_config(workdir):
    path = os.path.join(workdir, "tmux.conf")
    with open(path, "w") as f:
        f.write("set -s escape-time 0\nset -g status off\nset -g default-terminal tmux-256color\n")
    return path


def make_text(path):
    line = (bytes(range(0x21, 0x7F)) * 2)[:79] + b"\n"
    with open(path, "wb") as f:
        lines = []
        for k in range(TEXT_BYTES // len(line)):
            shift = k % 79
            lines.append(line[shift:79] + line[:shift] + b"\n")
            if len(lines) == 10000:
                f.write(b"".join(lines))
                lines = []
        f.write(b"".join(lines))


def throughput(roaches, workdir):
    text = os.path.join(workdir, "text")
    make_text(text)
    cat_shell = os.path.join(workdir, "cat-shell")
    with open(cat_shell, "w") as f:
        f.write(f"#!/bin/sh\nexec cat {text}\n")
    os.chmod(cat_shell, 0o755)
    config = tmux_config(workdir)
    env = base_environment(workdir)
    ways = {
        "straight": (["cat", text], env),
        "tmux": (["tmux", "-L", f"bench-{os.getpid()}", "-f", config, "new-session", "-x", str(COLUMNS), "-y",
                  str(ROWS), f"cat {text}"], env),
        "roaches": ([roaches, "600"], dict(env, SHELL=cat_shell)),
    }
    print(f"throughput: cat of {os.path.getsize(text) / 1e6:.0f} MB in an {COLUMNS} x {ROWS} terminal")
    for name, (argv, environment) in ways.items():
        times = []
        for _ in range(RUNS):
            started = time.monotonic()
            pid, fd = start(argv, environment)
            drain_until_exit(pid, fd)
            times.append(time.monotonic() - started)
            os.close(fd)
        print(f"  {name:9s} best {min(times):6.3f} s  median {statistics.median(times):6.3f} s  "
              f"({TEXT_BYTES / min(times) / 1e6:6.1f} MB/s)")


def schedstat_total(pid, field):
    """A field of /proc/PID/task/TID/schedstat summed over the threads: 0 the processor time in ns,
    2 the times a thread was put on a processor (a wake-up each, for threads that sleep between)."""
    total = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                total += int(f.read().split()[field])
        except FileNotFoundError:
            continue
    return total


def cpu_ns(pid):
    return schedstat_total(pid, 0)


def wake_ups(pid):
    return schedstat_total(pid, 2)


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def memory_kb(pid):
    values = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                values[key] = int(rest.split()[0])
    return values


def idle(roaches, workdir, seconds):
    env = base_environment(workdir)
    configurations = {
        "waiting (roaches 999), sound off": ("999", dict(env, SHELL="/bin/sh")),
        "walking, sound off": ("0", dict(env, SHELL="/bin/sh")),
        "walking as sixel, sound off": ("0", dict(env, SHELL="/bin/sh", PRANKS_GRAPHICS="sixel")),
        "walking as kitty, sound off": ("0", dict(env, SHELL="/bin/sh", PRANKS_GRAPHICS="kitty")),
        "walking, sound on": ("0", dict(env, SHELL="/bin/sh", PRANKS_SOUND="on")),
        "walking, sound on, SDL_AUDIODRIVER=dummy": ("0", dict(env, SHELL="/bin/sh", PRANKS_SOUND="on",
                                                               SDL_AUDIODRIVER="dummy")),
    }
    print(f"idle: roaches in {COLUMNS} x {ROWS}, nothing else happening, over {seconds:.0f} s")
    walking_wake_ups = None
    for name, (delay, environment) in configurations.items():
        pid, fd = start([roaches, delay], environment)
        read_for(fd, 6.0)  # the banner, the prompt, the cockroaches out after at most 63 ticks
        ticks, ns, wakes = cpu_ticks(pid), cpu_ns(pid), wake_ups(pid)
        shown = len(read_for(fd, seconds))
        ticks, ns, wakes = cpu_ticks(pid) - ticks, cpu_ns(pid) - ns, wake_ups(pid) - wakes
        memory = memory_kb(pid)
        os.write(fd, b"exit\n")
        drain_until_exit(pid, fd)
        os.close(fd)
        per_tick = 100.0 * ticks / os.sysconf("SC_CLK_TCK") / seconds
        if name == "walking, sound off":
            walking_wake_ups = wakes / seconds
        print(f"  {name:42s} {100.0 * ns / 1e9 / seconds:5.3f} % of a core ({per_tick:.2f} % in clock ticks), "
              f"{wakes / seconds:.1f} wake-ups/s, {shown / seconds / 1000:.1f} kB/s drawn, VmRSS {memory['VmRSS'] / 1024:.1f} MB "
              f"(peak {memory['VmHWM'] / 1024:.1f} MB)")
    tick_floor(roaches, workdir, seconds, walking_wake_ups)
    tmux_animation(workdir, seconds)


def tick_floor(roaches, workdir, seconds, walking_wake_ups):
    """The share of a core of bench/tick_floor, which only wakes and writes 60 bytes, at the timer's rate
    and at the rate roaches woke while walking: the least that drawing at those rates costs here."""
    floor = os.path.join(os.path.dirname(os.path.dirname(roaches)), "bench", "tick_floor")
    if not os.path.exists(floor):
        print(f"  (no {os.path.relpath(floor)}: the floor is left out)")
        return
    rates = [1193182 / 65536] + ([walking_wake_ups] if walking_wake_ups else [])
    for rate in rates:
        pid, fd = start([floor, f"{rate:.2f}", "60"], base_environment(workdir))
        read_for(fd, 1.0)
        ns, wakes = cpu_ns(pid), wake_ups(pid)
        read_for(fd, seconds)
        ns, wakes = cpu_ns(pid) - ns, wake_ups(pid) - wakes
        os.write(fd, b"\n")
        drain_until_exit(pid, fd)
        os.close(fd)
        print(f"  {f'tick_floor: a wake-up and 60 B, {rate:.1f}/s':42s} {100.0 * ns / 1e9 / seconds:5.3f} % of a core, "
              f"{wakes / seconds:.1f} wake-ups/s")


# A program that moves a word along a row at the timer's 18.2 ticks a second, as the cockroaches step:
# what an attached tmux costs for drawing that much.
MOVER = """import os, time
tick = 65536 / 1193182
due = time.monotonic()
n = 0
while True:
    n += 1
    os.write(1, b"\\0337\\033[10;%dH  @@  \\0338" % (n % 70 + 1))
    due += tick
    time.sleep(max(0.0, due - time.monotonic()))
"""


def tmux_animation(workdir, seconds):
    """The share of a core of tmux's server and client while a program inside moves a word at 18.2 Hz."""
    mover = os.path.join(workdir, "mover.py")
    with open(mover, "w") as f:
        f.write(MOVER)
    socket = f"bench-{os.getpid()}"
    pid, fd = start(["tmux", "-L", socket, "-f", tmux_config(workdir), "new-session", "-x", str(COLUMNS), "-y",
                     str(ROWS), f"python3 {mover}"], base_environment(workdir))
    read_for(fd, 3.0)
    server = int(subprocess.check_output(["tmux", "-L", socket, "display", "-p", "#{pid}"]).decode())
    ns = cpu_ns(server) + cpu_ns(pid)
    shown = len(read_for(fd, seconds))
    ns = cpu_ns(server) + cpu_ns(pid) - ns
    subprocess.run(["tmux", "-L", socket, "kill-server"], check=False)
    drain_until_exit(pid, fd)
    os.close(fd)
    print(f"  {'tmux, a word moved 18.2 times a second':42s} {100.0 * ns / 1e9 / seconds:5.3f} % of a core, "
          f"{shown / seconds / 1000:.1f} kB/s drawn")


def settle_after_interrupt(fd):
    """Ctrl-C, then the time to the last output before QUIET_S of quiet, once the prompt came."""
    os.write(fd, b"\x03")
    sent = time.monotonic()
    seen = b""
    prompt_at = None
    last_output = sent
    while True:
        # Ten seconds without the prompt settling, quiet or not, is no answer.
        if time.monotonic() - sent > 10:
            return float("nan")
        ready, _, _ = select.select([fd], [], [], QUIET_S)
        if not ready:
            if prompt_at is not None:
                return last_output - sent
            continue
        try:
            data = os.read(fd, 1 << 16)
        except OSError:
            return float("nan")
        last_output = time.monotonic()
        seen = (seen + data)[-4096:]
        if prompt_at is None and PROMPT.strip().encode() in seen:
            prompt_at = last_output


def shell_ways(roaches, workdir):
    """/bin/sh through roaches, through an attached tmux client and straight in the harness: the
    environment and the command line of each."""
    config = tmux_config(workdir)
    env = dict(base_environment(workdir), SHELL="/bin/sh")
    return env, {
        "roaches": [roaches, "600"],
        "tmux": ["tmux", "-L", f"bench-{os.getpid()}", "-f", config, "new-session", "-x", str(COLUMNS), "-y",
                 str(ROWS), "/bin/sh"],
        "straight": ["/bin/sh"],
    }


def interrupt(roaches, workdir):
    env, ways = shell_ways(roaches, workdir)
    print(f"interrupt: `yes` for 2 s in {COLUMNS} x {ROWS}, then Ctrl-C; the time to the settled prompt")
    for name, argv in ways.items():
        times = []
        for _ in range(RUNS):
            pid, fd = start(argv, env)
            read_for(fd, 1.0)
            os.write(fd, b"yes\n")
            read_for(fd, 2.0)
            times.append(settle_after_interrupt(fd))
            os.write(fd, b"exit\n")
            read_for(fd, 0.5)
            hang_up(pid, fd)
        print(f"  {name:9s} " + "  ".join(f"{t * 1000:6.0f} ms" for t in times))


def unended_sequence(held):
    """Where the escape sequence that `held` ends in starts, if it has not ended; else its length."""
    last = held.rfind(b"\x1b")
    return last if last >= 0 and not ESCAPE.match(held, last) else len(held)


def key_to_echo(fd, key):
    """Writes `key`, and the seconds until it shows in the output."""
    sent = time.monotonic()
    os.write(fd, key)
    rest = b""
    while time.monotonic() - sent < 10:
        ready, _, _ = select.select([fd], [], [], 1.0)
        if not ready:
            continue
        try:
            data = os.read(fd, 1 << 16)
        except OSError:
            break
        held = rest + data
        cut = unended_sequence(held)
        # The floods write no key: only output with one in it is taken apart, or the harness would lag.
        if key in held[:cut] and key in ESCAPE.sub(b"", held[:cut]):
            return time.monotonic() - sent
        rest = held[cut:]
    return float("nan")


def echo(roaches, workdir):
    env, ways = shell_ways(roaches, workdir)
    scripts = {}
    for name, text in (("flood", FLOOD_WRITER), ("echoer", KEY_ECHOER)):
        scripts[name] = os.path.join(workdir, f"{name}.py")
        with open(scripts[name], "w") as f:
            f.write(text)
    print(f"echo: key to echo in {COLUMNS} x {ROWS} under a flood, {ECHOES} keys a way")
    for flood in ("status", "scrolling"):
        for name, argv in ways.items():
            pid, fd = start(argv, env)
            read_for(fd, 1.0)
            command = f"python3 {scripts['flood']} {flood} {ROWS} & python3 {scripts['echoer']} {ROWS}\n"
            os.write(fd, command.encode())
            read_for(fd, 1.0)
            times = []
            for n in range(ECHOES):
                times.append(key_to_echo(fd, ECHO_KEYS[n % len(ECHO_KEYS)].encode()))
                read_for(fd, 0.05 + random.random() * 0.01)  # a random phase of the frames
            os.write(fd, b"\x04")
            read_for(fd, 0.2)
            os.write(fd, b"kill %1; exit\n")
            read_for(fd, 0.5)
            hang_up(pid, fd)
            print(f"  {flood:9s} {name:9s} median {statistics.median(times) * 1000:6.1f} ms  "
                  f"worst {max(times) * 1000:6.1f} ms")


def main():
    roaches = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/release/main/roaches")
    what = sys.argv[2] if len(sys.argv) > 2 else "all"
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 30.0
    if len(sys.argv) > 4:
        global COLUMNS, ROWS
        COLUMNS, ROWS = (int(n) for n in sys.argv[4].split("x"))
    if shutil.which("tmux") is None:
        print("tmux is needed for the side-by-side figures", file=sys.stderr)
        return 2
    with tempfile.TemporaryDirectory(prefix="roaches-bench-") as workdir:
        if what in ("throughput", "all"):
            throughput(roaches, workdir)
        if what in ("idle", "all"):
            idle(roaches, workdir, seconds)
        if what in ("interrupt", "all"):
            interrupt(roaches, workdir)
        if what in ("echo", "all"):
            echo(roaches, workdir)
    return 0


if __name__ == "__main__":
    sys.exit(main())
