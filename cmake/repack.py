#!/usr/bin/env python3
"""repack.py STAGED_FOLDER PACKAGE EPOCH TOP

Packs the files of STAGED_FOLDER into PACKAGE (.zip or .tar.gz), under the one folder TOP, so that
the package unpacks into a folder of its own, and so that the same files give the same bytes:
entries in sorted order, every one with the time EPOCH, the permission bits of the file and
nothing else of it (no owner, no access or change times)."""
import gzip
import io
import os
import sys
import tarfile
import time
import zipfile


def entries(folder, top):
    found = []
    for root, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            found.append((top + "/" + os.path.relpath(path, folder).replace(os.sep, "/"), path))
    return sorted(found)


def pack_zip(folder, package, epoch, top):
    stamp = time.gmtime(max(epoch, 315532800))[:6]  # a ZIP holds no time before 1980
    with zipfile.ZipFile(package, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, path in entries(folder, top):
            info = zipfile.ZipInfo(name, stamp)
            info.external_attr = (os.stat(path).st_mode & 0o777 | 0o100000) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as data:
                archive.writestr(info, data.read())


def pack_tar_gz(folder, package, epoch, top):
    buffer = io.BytesIO()
    with tarfile.open(fileobj=buffer, mode="w", format=tarfile.GNU_FORMAT) as archive:
        for name, path in entries(folder, top):
            info = archive.gettarinfo(path, name)
            info.mtime, info.uid, info.gid, info.uname, info.gname = epoch, 0, 0, "", ""
            with open(path, "rb") as data:
                archive.addfile(info, data)
    with open(package, "wb") as out:
        with gzip.GzipFile(fileobj=out, mode="wb", mtime=epoch, filename="") as compressed:
            compressed.write(buffer.getvalue())


def main():
    folder, package, epoch, top = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
    if package.endswith(".zip"):
        pack_zip(folder, package, epoch, top)
    elif package.endswith(".tar.gz"):
        pack_tar_gz(folder, package, epoch, top)
    else:
        sys.exit(f"repack.py: {package}: neither .zip nor .tar.gz")


if __name__ == "__main__":
    main()
