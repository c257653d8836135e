#!/usr/bin/env python3
"""icp-sim: a stand-in for the ICP device (the five-line LCD with its keys and wheels) on a
pseudo-terminal, so that the program's serial side runs without the board.

It opens a pseudo-terminal, prints "PTY <path>" as its first line (point the program's Serial
setting at "ICP emulator (<path>)"), asks for the whole LCD with "@4LCD6" at the device's rate,
shows the five 24-character lines, and sends key and wheel messages typed on standard input or
read from a script.

Commands (typed, or one per line of a script; '#' starts a comment):
  key N           press and release key N (0-99)
  press N         key N down              release N   key N up
  wheel N POS     wheel N to position POS (0-99)
  raw TEXT        send TEXT as it stands, in one write (\\n, \\r and \\xHH are understood)
  sleep SECONDS   wait (scripts)
  quit            end
"""
import argparse
import os
import select
import sys
import termios
import time
import tty

LINES = 5
COLUMNS = 24


def lcd_text(line: bytes) -> str:
    """The LCD font back to text: inverse glyphs sit 0x80 above normal ones (an inverse letter is
    its lower case); '@' is the up/down arrow and '^' the degree sign."""
    out = []
    for b in line:
        inverse = b >= 0x80 or 0x61 <= b <= 0x7A
        c = b - 0x80 if b >= 0x80 else b
        if 0x61 <= c <= 0x7A:
            c -= 0x20
        ch = {0x40: "\u2195", 0x5E: "\u00b0"}.get(c, chr(c) if 0x20 <= c < 0x7F else " ")
        out.append(f"\x1b[7m{ch}\x1b[0m" if inverse else ch)
    return "".join(out)


def plain_text(line: bytes) -> str:
    return "".join(chr(b) if 0x20 <= b < 0x7F else f"\\x{b:02X}" for b in line)


def unescape(text: str) -> bytes:
    return text.encode("latin-1").decode("unicode_escape").encode("latin-1")


class Device:
    def __init__(self, args):
        self.master, slave = os.openpty()
        tty.setraw(self.master)
        tty.setraw(slave)
        self.path = os.ttyname(slave)
        # The slave stays open here too, so the terminal survives the program closing it.
        self.slave = slave
        self.args = args
        self.pending = b""
        self.lines = [b" " * COLUMNS] * LINES
        self.shown = None
        self.out = sys.stderr if args.lcd_to_stderr else sys.stdout
        self.log = open(args.lcd_log, "a", buffering=1) if args.lcd_log else None
        self.redraw = self.out.isatty() and not args.plain
        self.drawn = False

    def send(self, data: bytes):
        try:
            os.write(self.master, data)
        except OSError:
            pass

    def command(self, line: str) -> bool:
        parts = line.split("#", 1)[0].split(None, 1)
        if not parts:
            return True
        word, rest = parts[0], (parts[1] if len(parts) > 1 else "")
        nums = rest.split()
        if word == "key":
            n = int(nums[0])
            self.send(b"$6[%02d,1]" % n)
            time.sleep(self.args.key_hold)
            self.send(b"$6[%02d,0]" % n)
        elif word == "press":
            self.send(b"$6[%02d,1]" % int(nums[0]))
        elif word == "release":
            self.send(b"$6[%02d,0]" % int(nums[0]))
        elif word == "wheel":
            self.send(b"#6[%02d,%02d" % (int(nums[0]), int(nums[1])))
        elif word == "raw":
            self.send(unescape(rest))
        elif word == "sleep":
            self.wait(float(nums[0]))
        elif word == "quit":
            return False
        else:
            print(f"icp-sim: unknown command {word!r}", file=sys.stderr)
        return True

    def receive(self):
        try:
            data = os.read(self.master, 4096)
        except OSError:
            return
        self.pending += data
        # Replies are bare 24-byte lines, the five of a "@4LCD6" in order.
        while len(self.pending) >= COLUMNS * LINES:
            block, self.pending = self.pending[: COLUMNS * LINES], self.pending[COLUMNS * LINES :]
            self.lines = [block[i * COLUMNS : (i + 1) * COLUMNS] for i in range(LINES)]
            self.show()

    def show(self):
        if self.lines == self.shown:
            return
        self.shown = list(self.lines)
        if self.log:
            for i, line in enumerate(self.lines):
                self.log.write(f"LCD {i} {plain_text(line)}\n")
        if self.args.quiet:
            return
        if self.redraw:
            if self.drawn:
                self.out.write(f"\x1b[{LINES + 2}A")
            self.out.write("+" + "-" * COLUMNS + "+\n")
            for line in self.lines:
                self.out.write("|" + lcd_text(line) + "|\n")
            self.out.write("+" + "-" * COLUMNS + "+\n")
            self.drawn = True
        else:
            for i, line in enumerate(self.lines):
                self.out.write(f"LCD {i} {plain_text(line)}\n")
        self.out.flush()

    def wait(self, seconds: float, stdin=None) -> bool:
        """Polls the LCD for `seconds` (forever when None); typed commands are run as they come."""
        end = None if seconds is None else time.monotonic() + seconds
        while True:
            now = time.monotonic()
            if end is not None and now >= end:
                return True
            if now >= self.next_poll:
                self.send(b"@4LCD6")
                self.next_poll = now + self.args.interval
            timeout = self.next_poll - now
            if end is not None:
                timeout = min(timeout, end - now)
            fds = [self.master] + ([stdin] if stdin is not None else [])
            ready, _, _ = select.select(fds, [], [], max(timeout, 0))
            if self.master in ready:
                self.receive()
            if stdin is not None and stdin in ready:
                line = sys.stdin.readline()
                if not line or not self.command(line.strip()):
                    return False

    next_poll = 0.0


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--interval", type=float, default=0.1, help="seconds between LCD requests (default 0.1)")
    p.add_argument("--script", help="a file of commands to run, then keep polling")
    p.add_argument("--repeat", action="store_true", help="run the script over and over")
    p.add_argument("--exit-after-script", action="store_true", help="end when the script is done")
    p.add_argument("--key-hold", type=float, default=0.05, help="seconds a key stays down (default 0.05)")
    p.add_argument("--lcd-log", help="append every new LCD to this file as 'LCD <n> <text>' lines")
    p.add_argument("--lcd-to-stderr", action="store_true", help="show the LCD on standard error")
    p.add_argument("--plain", action="store_true", help="print changed LCDs as lines, never redraw")
    p.add_argument("--quiet", action="store_true", help="do not show the LCD")
    p.add_argument("--no-input", action="store_true", help="ignore standard input")
    args = p.parse_args()

    device = Device(args)
    print(f"PTY {device.path}", flush=True)
    stdin = None if args.no_input or sys.stdin is None or sys.stdin.closed else sys.stdin.fileno()
    try:
        if args.script:
            with open(args.script) as f:
                script = [line.strip() for line in f]
            while True:
                for line in script:
                    if not device.command(line):
                        return 0
                    device.wait(0)
                if not args.repeat:
                    break
            if args.exit_after_script:
                return 0
        device.wait(None, stdin)
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
