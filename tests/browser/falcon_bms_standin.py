"""Falcon BMS as the program sees it on Linux, for the browser tests: a process whose first
argument is a Windows path ending in "Falcon BMS.exe" (the test starts it under that name), the
bridge file that vantrel-bms-bridge.exe would keep rewriting with the DED, and the simulator's
window, which holds the keyboard focus and prints every key it gets: "+KP_Enter" when pressed,
"-KP_Enter" when released. Prints "ready" once the window has the focus.

    falcon_bms_standin.py <bridge file> <DED as JSON: {"text": [5 lines], "inverse": [5 lines]}>

The lines are bytes 0-255 as characters; an inverse line marks inverted cells with byte 2.
"""
import json
import os
import struct
import sys
import tkinter

# The bridge file's record (src/core/protocol/BmsBridgeFormat.h).
DED_BYTES = 130
LINE = 26


def block(lines):
    data = bytearray(b" " * DED_BYTES)
    for n, line in enumerate(lines[:5]):
        raw = line.encode("latin-1")[:LINE]
        data[LINE * n:LINE * n + len(raw)] = raw
    return bytes(data)


def main():
    path, ded = sys.argv[1], json.loads(sys.argv[2])
    text, marks = block(ded["text"]), block(ded["inverse"])
    window = tkinter.Tk(className="falcon")
    window.geometry("320x200+0+0")
    sequence = 0

    def publish():
        # Written whole and renamed into place, as a reader must never see half a record.
        nonlocal sequence
        sequence += 1
        record = struct.pack(f"<4sIII{DED_BYTES}s{DED_BYTES}sI", b"VBMS", 1, sequence, 1, text, marks, sequence)
        with open(path + ".new", "wb") as f:
            f.write(record)
        os.replace(path + ".new", path)
        window.after(100, publish)

    def key(sign):
        return lambda event: print(sign + event.keysym, flush=True)

    window.bind("<KeyPress>", key("+"))
    window.bind("<KeyRelease>", key("-"))
    publish()
    window.wait_visibility()
    window.focus_force()
    window.update()
    print("ready", flush=True)
    window.mainloop()


if __name__ == "__main__":
    main()
