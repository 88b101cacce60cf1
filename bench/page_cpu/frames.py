#!/usr/bin/env python3
"""Frames that reach the program's window, from an strace of its mmap calls.

  frames.py TRACE SECONDS

Where the page is drawn without compositing, the web process hands each frame
to the program as a fresh shared-memory bitmap of the frame's dirty region,
which the program maps once (4 bytes a pixel). Prints the frames per second
and the bitmaps' mean and largest size in pixels.
"""
import re
import sys

SHARED_MAP = re.compile(r"mmap\(NULL, (\d+), PROT_READ(?:\|PROT_WRITE)?, MAP_SHARED, \d+, 0\)")


def main(path, seconds):
    sizes = []
    with open(path, encoding="utf-8", errors="replace") as trace:
        for line in trace:
            found = SHARED_MAP.search(line)
            if found:
                sizes.append(int(found.group(1)) // 4)
    if not sizes:
        print(f"0 frames per second over {seconds:g} s")
        return
    print(f"{len(sizes) / seconds:.1f} frames per second over {seconds:g} s, "
          f"each a bitmap of {sum(sizes) / len(sizes):,.0f} px on average, {max(sizes):,} px at most")


if __name__ == "__main__":
    main(sys.argv[1], float(sys.argv[2]))
