"""Writes the files under a folder into a zip archive that depends on nothing but their contents.

Usage: write_zip.py FOLDER ARCHIVE

Members go in sorted order, each with the same date and a mode of 0755 (programs) or 0644, so
that two builds of the same sources give byte-identical archives.
"""
import os
import sys
import zipfile

FIXED_DATE = (1980, 1, 1, 0, 0, 0)  # the earliest a zip entry can hold


def member_paths(folder):
    for root, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            yield os.path.relpath(path, folder).replace(os.sep, "/"), path


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: write_zip.py FOLDER ARCHIVE")
    folder, archive = sys.argv[1], sys.argv[2]
    members = sorted(member_paths(folder))
    if not members:
        sys.exit(f"write_zip.py: {folder} holds no files; install into it first")
    partial = archive + ".partial"
    with zipfile.ZipFile(partial, "w") as out:
        for name, path in members:
            entry = zipfile.ZipInfo(name, FIXED_DATE)
            entry.create_system = 3  # Unix, so that the mode below is read
            mode = 0o755 if os.access(path, os.X_OK) else 0o644
            entry.external_attr = (0o100000 | mode) << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as source:
                out.writestr(entry, source.read(), compresslevel=9)
    os.replace(partial, archive)


if __name__ == "__main__":
    main()
