#!/usr/bin/python3
"""Compares a built module's export and import tables with the reviewed lists.

Usage: check_tables.py REVIEWED_LIST MODULE
MODULE is tolm.dll or zgxhost.exe (a PE file, read with Debian's python3-pefile) or libtolm.so
(an ELF file, read with binutils' readelf); its file name selects the sections of
REVIEWED_LIST that apply.
Exit status: 0 the tables match, 1 they differ (each difference named), 2 bad usage or input.
"""

import os
import re
import subprocess
import sys

ANY_FUNCTION = "*"


class BadInput(Exception):
    pass


def read_reviewed(path):
    """{(file, "exports"): [lines]} and {(file, "imports", library): [lines]}, in file order."""
    sections = {}
    current = None
    with open(path, encoding="utf-8") as text:
        for number, line in enumerate(text, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            header = re.fullmatch(r"\[(\S+) (exports|imports (\S+))\]", line)
            if header:
                current = (header[1], "exports") if header[3] is None else (header[1], "imports", header[3])
                if current in sections:
                    raise BadInput(f"{path}:{number}: section {line} appears twice; merge the two")
                sections[current] = []
            elif current is None:
                raise BadInput(f"{path}:{number}: '{line}' stands before any section; "
                               "start with a [FILE exports] or [FILE imports LIBRARY] line")
            else:
                sections[current].append(line)
    return sections


def pe_tables(path):
    try:
        import pefile
    except ImportError:
        raise BadInput("reading a DLL needs Debian's python3-pefile: run tools/install-deps.sh as root")
    pe = pefile.PE(path, fast_load=True)
    wanted = [pefile.DIRECTORY_ENTRY[name] for name in
              ("IMAGE_DIRECTORY_ENTRY_EXPORT", "IMAGE_DIRECTORY_ENTRY_IMPORT", "IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT")]
    pe.parse_data_directories(directories=wanted)
    exports = []
    if hasattr(pe, "DIRECTORY_ENTRY_EXPORT"):
        for symbol in pe.DIRECTORY_ENTRY_EXPORT.symbols:
            name = symbol.name.decode() if symbol.name else "(no name)"
            exports.append(f"{symbol.ordinal} {name}")
    imports = {}
    for attribute in ("DIRECTORY_ENTRY_IMPORT", "DIRECTORY_ENTRY_DELAY_IMPORT"):
        for library in getattr(pe, attribute, []):
            functions = imports.setdefault(library.dll.decode(), [])
            for function in library.imports:
                functions.append(function.name.decode() if function.name else f"#{function.ordinal}")
    return exports, imports


def elf_exports(path):
    """The names that the file's dynamic symbol table defines for other modules to bind to."""
    try:
        listing = subprocess.run(["readelf", "--dyn-syms", "--wide", path], check=True, capture_output=True,
                                 text=True).stdout
    except FileNotFoundError:
        raise BadInput("reading a .so needs readelf from binutils: run tools/install-deps.sh as root")
    exports = []
    for line in listing.splitlines():
        fields = line.split()
        if len(fields) < 8 or not fields[0].rstrip(":").isdigit():
            continue
        kind, binding, visibility, section, name = fields[3], fields[4], fields[5], fields[6], fields[7]
        if section == "UND" or kind in ("SECTION", "FILE") or binding == "LOCAL":
            continue
        if visibility not in ("DEFAULT", "PROTECTED"):
            continue
        exports.append(name.split("@")[0])
    return exports


def compare(what, actual, reviewed, section):
    """Differences between a built table and its reviewed lines, one message each."""
    problems = []
    for entry in actual:
        if entry not in reviewed:
            problems.append(f"{what}: {entry!r} is not listed in {section}")
    for entry in reviewed:
        if entry not in actual:
            problems.append(f"{section} lists {entry!r}, missing from {what}")
    return problems


def check(reviewed_path, module_path):
    sections = read_reviewed(reviewed_path)
    module = os.path.basename(module_path)
    exports_key = (module, "exports")
    if exports_key not in sections:
        raise BadInput(f"{reviewed_path} has no [{module} exports] section; add the reviewed exports of {module}")
    with open(module_path, "rb") as binary:
        magic = binary.read(4)

    if magic[:2] == b"MZ":
        exports, imports = pe_tables(module_path)
        problems = compare(f"{module}'s export table", exports, sections[exports_key], f"[{module} exports]")
        reviewed_libraries = {key[2]: lines for key, lines in sections.items()
                              if key[0] == module and key[1] == "imports"}
        for library, functions in imports.items():
            if library not in reviewed_libraries:
                problems.append(f"{module} imports from {library}, which has no [{module} imports {library}] section")
                continue
            reviewed = reviewed_libraries[library]
            if reviewed != [ANY_FUNCTION]:
                problems += compare(f"{module}'s imports from {library}", functions, reviewed,
                                    f"[{module} imports {library}]")
        for library in reviewed_libraries:
            if library not in imports:
                problems.append(f"[{module} imports {library}] is listed, but {module} imports nothing from {library}")
    elif magic == b"\x7fELF":
        problems = compare(f"{module}'s dynamic symbols", elf_exports(module_path), sections[exports_key],
                           f"[{module} exports]")
    else:
        raise BadInput(f"{module_path} is neither a PE nor an ELF file; "
                       "pass the built tolm.dll, libtolm.so or zgxhost.exe")
    return problems


def main(arguments):
    if len(arguments) != 2:
        print("usage: check_tables.py REVIEWED_LIST MODULE", file=sys.stderr)
        return 2
    reviewed_path, module_path = arguments
    try:
        problems = check(reviewed_path, module_path)
    except (BadInput, OSError) as error:
        print(f"error: {error}", file=sys.stderr)
        return 2
    for problem in problems:
        print(f"error: {problem}", file=sys.stderr)
    if problems:
        print(f"Review each difference; if it is intended, update {reviewed_path} to match.", file=sys.stderr)
        return 1
    print(f"{os.path.basename(module_path)}: export and import tables as reviewed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
