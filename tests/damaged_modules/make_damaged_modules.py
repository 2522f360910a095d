#!/usr/bin/env python3
"""make_damaged_modules.py MODULE OUTDIR

Writes damaged and hostile copies of a built module file (an ELF .so or a PE .dll, told apart by
their first bytes) into OUTDIR, and OUTDIR/table.json: one row per file with what `info` and
`validate --only entry-points,binary-interface` must do with it (exit status, a line of their
output) within a time and a memory bound. Nothing here is committed as a binary: the files are
made from the module of the build under test, every time. Some of them make the platform's
loader fault or wait (a truncated .so in dlopen, a FIFO, a DLL with tables outside its image in
Wine's loader): that happens only in a process the verb started, and is reported as its line.
"""
import json
import os
import re
import struct
import sys

# Far above any real module: the readers refuse files that give more.
MAX_NAMES = 1 << 16

NOT_LOADED = r"not a loadable channel module|not a channel module"
LOADER_FAILED = NOT_LOADED + r"|the loader (crashed|ran out of memory|failed) on this file"


def row(name, info=None, validate=None, json_output=False, path=None):
    """info/validate: (statuses, regex) or None for "any status of 0, 1 or 2, one line"."""
    return {
        "name": name,
        "path": name if path is None else path,
        "info": info,
        "validate": validate,
        "json": json_output,
    }


def reader_fault(reason):
    """A fault only the file reader sees: binary-interface fails with the reader's reason."""
    return ([1, 2], r"binary-interface +FAIL +observed: .*(%s)" % reason)


# ---------------------------------------------------------------------------------------------
# ELF


def elf_rows(module, out):
    rows = []
    size = len(module)
    (shoff,) = struct.unpack_from("<Q", module, 0x28)
    shentsize, shnum = struct.unpack_from("<HH", module, 0x3A)

    def sections():
        for i in range(shnum):
            yield i, struct.unpack_from("<IIQQQQIIQQ", module, shoff + i * shentsize)

    dynsym = next(i for i, s in sections() if s[1] == 11)  # SHT_DYNSYM
    dynstr = struct.unpack_from("<IIQQQQIIQQ", module, shoff + dynsym * shentsize)[6]

    def write(name, data):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)

    # Truncated: the section table is at the end, so the reader always sees it missing; dlopen
    # faults on some of these lengths.
    for length in (0, 32, 64):
        write("truncated-%d.so" % length, module[:length])
        rows.append(row("truncated-%d.so" % length, info=([2], NOT_LOADED),
                        validate=reader_fault("not an ELF shared object|ELF header does not fit|"
                                              "section table does not fit")))
    for length in (600, 4096, 16000):
        write("truncated-%d.so" % length, module[:length])
        rows.append(row("truncated-%d.so" % length, info=([2], NOT_LOADED),
                        validate=reader_fault("section table does not fit")))
    length = size - 64
    write("truncated-end.so", module[:length])
    rows.append(row("truncated-end.so", validate=reader_fault("section table does not fit")))

    # The section table pointing outside the file.
    damaged = bytearray(module)
    struct.pack_into("<Q", damaged, 0x28, 0xFFFFFFFF0)
    write("section-table-outside.so", damaged)
    rows.append(row("section-table-outside.so",
                    validate=reader_fault("section table does not fit")))

    # The dynamic string table cut short: the names no longer end in it.
    damaged = bytearray(module)
    struct.pack_into("<Q", damaged, shoff + dynstr * shentsize + 0x20, 4)
    write("names-without-end.so", damaged)
    rows.append(row("names-without-end.so", validate=reader_fault("has no end in its string table")))

    # Many dynamic symbol tables over the same symbols.
    table = module[shoff:shoff + shnum * shentsize]
    copy = module[shoff + dynsym * shentsize:shoff + (dynsym + 1) * shentsize]
    entries = struct.unpack_from("<Q", copy, 0x20)[0] // 24
    copies = min(65535 - shnum, MAX_NAMES // max(entries, 1) * 4)
    damaged = bytearray(module) + table + copy * copies
    struct.pack_into("<Q", damaged, 0x28, size)
    struct.pack_into("<H", damaged, 0x3C, shnum + copies)
    write("many-symbol-tables.so", damaged)
    rows.append(row("many-symbol-tables.so",
                    validate=reader_fault("more than %d dynamic symbols: not a real module"
                                          % MAX_NAMES)))

    # A section table of 65535 empty sections.
    damaged = bytearray(module) + bytes(65535 * shentsize)
    struct.pack_into("<Q", damaged, 0x28, size)
    struct.pack_into("<H", damaged, 0x3C, 65535)
    write("many-sections.so", damaged)
    rows.append(row("many-sections.so", validate=reader_fault("GetType is not exported")))

    # A FIFO named as a module: nothing may wait on it.
    fifo = os.path.join(out, "fifo.so")
    os.mkfifo(fifo)
    rows.append(row("fifo.so", info=([2], "FIFO"), validate=([2], "FIFO")))

    rows.extend(common_rows(module, out, ".so"))
    return rows


# ---------------------------------------------------------------------------------------------
# PE


class Pe:
    def __init__(self, data):
        self.data = bytearray(data)
        self.pe = struct.unpack_from("<I", self.data, 0x3C)[0]
        self.opt = self.pe + 24
        self.count = struct.unpack_from("<H", self.data, self.pe + 6)[0]
        self.table = self.opt + struct.unpack_from("<H", self.data, self.pe + 20)[0]

    def u32(self, at):
        return struct.unpack_from("<I", self.data, at)[0]

    def put32(self, at, value):
        struct.pack_into("<I", self.data, at, value)

    def directory(self, index):
        return self.opt + 96 + 8 * index

    def sections(self):
        for i in range(self.count):
            at = self.table + 40 * i
            yield struct.unpack_from("<IIII", self.data, at + 8)  # vsize, va, raw size, raw at

    def offset(self, rva):
        for vsize, va, raw_size, raw in self.sections():
            if va <= rva < va + raw_size:
                return raw + rva - va
        raise ValueError("no section holds 0x%x" % rva)

    def add_section(self, payload):
        """Appends a section holding `payload`; its address."""
        section_alignment, file_alignment = struct.unpack_from("<II", self.data, self.opt + 32)
        headers_end = self.u32(self.opt + 60)
        at = self.table + 40 * self.count
        assert at + 40 <= headers_end, "no room for a section header"

        def align(value, to):
            return (value + to - 1) // to * to

        va = align(max(va + vsize for vsize, va, _, _ in self.sections()), section_alignment)
        raw = align(len(self.data), file_alignment)
        raw_size = align(len(payload), file_alignment)
        self.data += bytes(raw - len(self.data)) + payload + bytes(raw_size - len(payload))
        struct.pack_into("<8sIIIIIIHHI", self.data, at, b".damage", len(payload), va, raw_size,
                         raw, 0, 0, 0, 0, 0x40000040)
        self.count += 1
        struct.pack_into("<H", self.data, self.pe + 6, self.count)
        self.put32(self.opt + 56, align(va + len(payload), section_alignment))
        return va


def pe_rows(module, out):
    rows = []

    def write(name, data):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)

    for length in (0, 64, 512, 1024, 4096, len(module) // 2):
        name = "truncated-%d.dll" % length
        write(name, module[:length])
        rows.append(row(name, info=([2], NOT_LOADED + r"|not a regular|cannot"),
                        validate=reader_fault("does not fit|no MZ header|no PE header|points "
                                              "outside|does not end|have no end")))

    pe = Pe(module)
    exports = pe.offset(pe.u32(pe.directory(0)))
    imports = pe.offset(pe.u32(pe.directory(1)))

    # A word of the file pointing outside the image: Wine's loader faults on each.
    outside = 0x7FFF0000
    for name, at, reason in (
            ("export-directory-outside.dll", pe.directory(0), "export directory points outside"),
            ("import-directory-outside.dll", pe.directory(1), "import directory points outside"),
            ("export-names-outside.dll", exports + 32, "export name table points outside"),
            ("library-name-outside.dll", imports + 12,
             "library name of an import descriptor does not end")):
        damaged = Pe(module)
        damaged.put32(at, outside)
        write(name, damaged.data)
        rows.append(row(name, info=([2], LOADER_FAILED), validate=reader_fault(reason)))

    damaged = Pe(module)
    first_name = damaged.offset(damaged.u32(damaged.offset(damaged.u32(exports + 32))))
    section_end = next(raw + raw_size for _, va, raw_size, raw in damaged.sections()
                       if raw <= first_name < raw + raw_size)
    damaged.data[first_name:section_end] = b"A" * (section_end - first_name)
    write("export-name-without-end.dll", damaged.data)
    rows.append(row("export-name-without-end.dll", info=([2], LOADER_FAILED),
                    validate=reader_fault("export name 0 does not end in its section")))

    # Import descriptors that all share the first one's name table.
    damaged = Pe(module)
    first = bytes(damaged.data[imports:imports + 20])
    va = damaged.add_section(first * 20000 + bytes(20))
    damaged.put32(damaged.directory(1), va)
    damaged.put32(damaged.directory(1) + 4, 20 * 20001)
    write("descriptors-share-names.dll", damaged.data)
    rows.append(row("descriptors-share-names.dll",
                    validate=reader_fault("more than %d imported names: not a real module"
                                          % MAX_NAMES)))

    # One descriptor whose name table is far longer than any module's.
    damaged = Pe(module)
    hint_name = damaged.u32(damaged.offset(damaged.u32(imports)))  # its first name
    thunks = struct.pack("<I", hint_name) * (MAX_NAMES + 8) + bytes(4)
    va = damaged.add_section(thunks)
    damaged.put32(imports, va)
    write("many-imported-names.dll", damaged.data)
    rows.append(row("many-imported-names.dll",
                    validate=reader_fault("more than %d imported names: not a real module"
                                          % MAX_NAMES)))

    # An export table of more names than any module has.
    damaged = Pe(module)
    struct.pack_into("<I", damaged.data, exports + 24, 0x7FFFFFFF)
    write("many-export-names.dll", damaged.data)
    rows.append(row("many-export-names.dll", info=([2], LOADER_FAILED),
                    validate=reader_fault("more than %d exported names: not a real module"
                                          % MAX_NAMES)))

    # 65535 sections: the table runs over the file's own data and then zeros.
    damaged = Pe(module)
    damaged.data += bytes(65535 * 40)
    struct.pack_into("<H", damaged.data, damaged.pe + 6, 65535)
    write("many-sections.dll", damaged.data)
    rows.append(row("many-sections.dll", validate=([1, 2], r"binary-interface +(FAIL|pass)")))

    # Any name the system allows.
    name = "ünïcødé-模块.dll"
    write(name, module)
    rows.append(row(name, info=([0], "^module +.*ünïcødé-模块\\.dll$"),
                    validate=([0], r"binary-interface +pass")))

    rows.extend(common_rows(module, out, ".dll"))
    return rows


# ---------------------------------------------------------------------------------------------
# Both


def common_rows(module, out, suffix):
    rows = []
    # A path far longer than the system takes: shown whole, and the reason ends the line.
    long_path = "/".join(["a-folder-with-a-long-name-%03d" % i for i in range(160)])
    whole = r"^channel-host: %s/module%s: is %d bytes long, longer than any path the system takes" % (
        re.escape(long_path), re.escape(suffix), len(long_path) + len("/module" + suffix))
    rows.append(row("long-path", path=long_path + "/module" + suffix, info=([2], whole),
                    validate=([2], whole)))
    # A name that is not UTF-8: shown escaped, and the JSON still valid.
    name = b"not-utf8-\xff\xfe" + suffix.encode()
    if suffix == ".so":
        with open(os.path.join(out.encode(), name), "wb") as f:
            f.write(module)
        not_utf8 = row("not-utf8", info=([0], r"^module +.*not-utf8-\\xff\\xfe"), json_output=True,
                       validate=([0], r'"module": ".*not-utf8-\\\\xff\\\\xfe'))
        not_utf8["path_hex"] = name.hex()  # JSON holds no bytes that are not UTF-8
        rows.append(not_utf8)
    rows.append(row("empty-path", path="", info=([2], "the path is empty"),
                    validate=([1, 2], "the path is empty")))
    return rows


def main():
    module_path, out = sys.argv[1], sys.argv[2]
    with open(module_path, "rb") as f:
        module = f.read()
    os.makedirs(out, exist_ok=True)
    for name in os.listdir(out):
        os.remove(os.path.join(out, name))
    if module[:4] == b"\x7fELF":
        rows = elf_rows(module, out)
    elif module[:2] == b"MZ":
        rows = pe_rows(module, out)
    else:
        sys.exit("%s: neither an ELF nor a PE file" % module_path)
    with open(os.path.join(out, "table.json"), "w", encoding="utf-8") as f:
        json.dump(rows, f, ensure_ascii=False, indent=1)


if __name__ == "__main__":
    main()
