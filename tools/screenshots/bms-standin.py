#!/usr/bin/python3
"""Falcon BMS for the web client's screenshots: started with a Windows path as its first argument
ending in "Falcon BMS.exe", as Wine starts the simulator, it writes the file the bridge writes
(src/core/protocol/BmsBridgeFormat.h) every 100 ms with a DED whose clock runs.
Usage: bms-standin.py FILE (run by web-client.py inside the screenshots' namespaces)."""
import os
import struct
import sys
import time

# The CNI page: UHF and VHF, the steerpoint (its number inverse) and the time.
ROWS = ["UHF  292.30   STPT \"  8  ",
        "",
        "VHF  127.00   {time}  ",
        "",
        "M1 3 C 2 7     MAN T 75X"]
INVERSE = {0: range(22, 23)}


def record(sequence):
    # 24 characters a line show; the last two of each line's 26 stay blank.
    text = b"".join(row.format(time=time.strftime("%H:%M:%S", time.gmtime()))[:24].ljust(26).encode("ascii")
                    for row in ROWS)
    marks = bytearray(b" " * 130)
    for row, columns in INVERSE.items():
        for column in columns:
            marks[row * 26 + column] = 2
    return b"VBMS" + struct.pack("<III", 1, sequence, 1) + text + bytes(marks) + struct.pack("<I", sequence)


def main():
    path = sys.argv[1]
    sequence = 0
    while True:
        sequence += 1
        # Written to a neighbour and moved over the file: a reader never sees half a record.
        with open(path + ".new", "wb") as f:
            f.write(record(sequence))
        os.replace(path + ".new", path)
        time.sleep(0.1)


if __name__ == "__main__":
    main()
