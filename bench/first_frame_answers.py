#!/usr/bin/env python3
"""First frame of fakeide and picshow with the device attributes (DA1) that real terminals answer.

Usage: bench/first_frame_answers.py [build/release/main] [runs]

Each terminal's DA1 answer, as it sends it, goes back to the program with the text area size; the clock
stops at fakeide's status line, and at the end of picshow's first frame (its synchronized update). An
answer the program failed to take would show as the 100 ms question timeout.
"""
import os
import statistics
import sys

import first_frame

DA1_ANSWERS = {
    "xterm (vt420)": b"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",
    "xterm -ti vt340": b"\x1b[?63;1;2;3;4;6;9;15;16;22;29c",
    "xterm -ti vt220": b"\x1b[?62;1;2;6;9;15;22c",
    "xterm -ti vt100": b"\x1b[?1;2c",
    "VTE (GNOME Terminal)": b"\x1b[?65;1;9c",
    "Konsole": b"\x1b[?62;22c",
    "kitty": b"\x1b[?62;c",
    "foot": b"\x1b[?62;4;22c",
    "WezTerm": b"\x1b[?65;4;6;18;22c",
    "mlterm": b"\x1b[?63;1;2;3;4;7;29c",
    "tmux": b"\x1b[?1;2c",
    "screen": b"\x1b[?1;2c",
    "Linux console": b"\x1b[?6c",
}
FRAME_END = b"\x1b[?2026l"


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "build/release/main"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    programs = {"fakeide": first_frame.FRAME_MARK, "picshow": FRAME_END}
    print(f"first frame, median of {runs} runs, in ms")
    print(f"  {'terminal':24s}" + "".join(f"{name:>10s}" for name in programs))
    for terminal, answer in DA1_ANSWERS.items():
        first_frame.ANSWERS[b"\x1b[c"] = answer
        medians = []
        for name, mark in programs.items():
            first_frame.FRAME_MARK = mark
            times = [first_frame.one_run([os.path.join(folder, name)], first_frame.SOUND_OFF)[0]
                     for _ in range(runs)]
            medians.append(statistics.median(times))
        print(f"  {terminal:24s}" + "".join(f"{m:10.1f}" for m in medians))


if __name__ == "__main__":
    main()
