#!/usr/bin/env python3
"""check_watched_imports.py SOURCE_DIR MODULE IMPORTS_TOOL

Whether the imports_watched_calls sample imports every function that a watch of channel-host's
patches or stands in for, as the watches' own tables name them: on Windows (a .dll, its imports
read with llvm-readobj) those of the real-time, heap and thread watches; natively (a .so, its
undefined symbols read with nm) the blocking functions channel-host defines. A function added
to a table and not to the sample fails here, named."""
import re
import subprocess
import sys

WINDOWS_TABLES = {
    "channel-host/harness/realtime/realtime_watch_windows.cpp": ["SystemFunctions", "RuntimeFunctions"],
    "channel-host/harness/heap/module_heap_windows.cpp": ["RuntimeFunctionNames", "HeapFunctionNames"],
    "channel-host/harness/lifetime/thread_watch_windows.cpp": ["Imports"],
}
POSIX_CALLS = "channel-host/harness/realtime/blocking_calls_posix.cpp"
# Watched, yet exported by no library a module can load under Wine: no module imports it there.
NOT_UNDER_WINE = {"??3@YAXPAXI@Z": "the sized operator delete, which no C runtime of Wine's has"}


def read(path):
    with open(path, encoding="utf-8") as source:
        return source.read()


def windows_functions(source_dir):
    names = set()
    for path, arrays in WINDOWS_TABLES.items():
        text = read(f"{source_dir}/{path}")
        for array in arrays:
            table = re.search(r"\b%s(?:\[[^\]]*\])+\s*=\s*\{(.*?)\n\};" % array, text, re.S)
            if not table:
                sys.exit(f"{path}: no table {array}")
            names |= {name for name in re.findall(r'"([^"]*)"', table.group(1))
                      if name and not name.lower().endswith(".dll")}
    return names


def posix_functions(source_dir):
    text = read(f"{source_dir}/{POSIX_CALLS}")
    names = set(re.findall(r"^BLOCKING\([^,]+,\s*(\w+),", text, re.M))
    names |= set(re.findall(r"^BLOCKING_(?:FORMATTED|OPEN)\((\w+),", text, re.M))
    return names


def dll_imports(module, readobj):
    listing = subprocess.run([readobj, "--coff-imports", module], check=True,
                             capture_output=True, text=True).stdout
    return set(re.findall(r"^\s*Symbol: (\S+)", listing, re.M))


def so_imports(module, nm):
    listing = subprocess.run([nm, "-D", "--undefined-only", module], check=True,
                             capture_output=True, text=True).stdout
    return {line.split()[-1].split("@")[0] for line in listing.splitlines() if line.strip()}


def main():
    source_dir, module, tool = sys.argv[1:4]
    windows = module.lower().endswith(".dll")
    watched = windows_functions(source_dir) if windows else posix_functions(source_dir)
    imported = dll_imports(module, tool) if windows else so_imports(module, tool)
    if len(watched) < 20:
        sys.exit(f"only {len(watched)} watched functions read from the watches' tables")
    missing = sorted(name for name in watched - imported if name not in NOT_UNDER_WINE)
    if missing:
        sys.exit(f"{module} does not import {len(missing)} watched function(s): {', '.join(missing)}")
    print(f"{module} imports all {len(watched & imported)} watched functions")


main()
