#!/usr/bin/env python3
"""version_resource.py BINARY KEY=VALUE...

Checks the strings of a Windows binary's version resource: each KEY (FileVersion,
OriginalFilename, ...) must hold VALUE. Prints what it found; exits 1 on the first mismatch."""
import sys


def resource_string(data, key):
    # A String of the version resource: its key in UTF-16 and its NUL, padding to a 4-byte
    # boundary, then the value in UTF-16 and its NUL.
    needle = (key + "\0").encode("utf-16-le")
    at = data.find(needle)
    if at < 0:
        return None
    at += len(needle)
    at += -at % 4
    end = at
    while data[end:end + 2] != b"\0\0":
        end += 2
    return data[at:end].decode("utf-16-le")


def main():
    binary, wanted = sys.argv[1], sys.argv[2:]
    data = open(binary, "rb").read()
    status = 0
    for pair in wanted:
        key, expected = pair.split("=", 1)
        found = resource_string(data, key)
        print(f"{key}: {found!r}")
        if found != expected:
            print(f"  expected {expected!r}", file=sys.stderr)
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
