#!/usr/bin/env python3
"""Writes the stand-in firmware image the editor carries.

The device's real image is the maker's and is not part of this repository. The
stand-in has the same form: one SysEx message of 113,211 bytes, the maker's
header F0 00 0F 3A 7A 19, 7-bit payload bytes, F7. Its payload is a fixed
pseudo-random stream, so every build carries the same bytes.

    make-firmware-image.py OUTPUT
"""
import hashlib
import sys

SIZE = 113211
HEAD = bytes([0xF0, 0x00, 0x0F, 0x3A, 0x7A, 0x19])
MARK = b"Velkora stand-in firmware image 2.0.3, not for a device"


def image() -> bytes:
    payload_size = SIZE - len(HEAD) - 1
    payload = bytearray(MARK)
    counter = 0
    while len(payload) < payload_size:
        block = hashlib.sha256(b"velkora-2.0.3-%d" % counter).digest()
        payload.extend(b & 0x7F for b in block)
        counter += 1
    return HEAD + bytes(payload[:payload_size]) + b"\xF7"


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    data = image()
    assert len(data) == SIZE and all(b < 0x80 for b in data[1:-1])
    with open(sys.argv[1], "wb") as out:
        out.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
