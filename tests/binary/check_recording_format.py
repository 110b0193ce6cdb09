#!/usr/bin/python3
"""Compares the recording format's description with the code's tables, so that neither drifts.

Usage: check_recording_format.py RECORDING_FORMAT_H RECORDING_FORMAT_MD
Checked: each record's fixed part (offsets and sizes of the struct's members against the
record's table), the record kinds in the headings, the value kinds, and the item table (kind,
name, and the fields in order, which each row's field column starts with).
Exit status: 0 they agree, 1 they differ (each difference named), 2 bad usage or input.
"""

import re
import sys

SIZES = {"std::uint8_t": 1, "std::uint16_t": 2, "std::uint32_t": 4, "Value": 12}
# The markdown section that describes each struct, and which of the section's tables.
RECORDS = {"The file": ("Frame", 1), "Header record": ("HeaderRecord", 0), "Call record": ("CallRecord", 0),
           "Values": ("Value", 0), "End record": ("EndRecord", 0)}


class BadInput(Exception):
    pass


def field_words(field_type, member):
    """How the item table's field column names one field of the item list."""
    return {"Value": "value" if member == "value" else f"value {member}", "U32": f"u32 {member}",
            "Side": "u32 side", "Heap": "u32 heap", "Function": "u32 function", "Bytes": "u32 n, n bytes", "Text": "u32 n, n bytes of text",
            "Line": "text to the item's end", "Digests": "u32 n, n digests"}[field_type]


def code_tables(text):
    structs = {}
    for name, body in re.findall(r"struct (\w+) \{(.*?)\};", text, re.S):
        members = re.findall(r"^\s*([\w:]+) (\w+);", body, re.M)
        if members and all(t in SIZES for t, _ in members):
            offset, layout = 0, []
            for member_type, member in members:
                layout.append((offset, SIZES[member_type], member))
                offset += SIZES[member_type]
            structs[name] = layout
    record_kinds = re.search(r"enum class RecordKind[^{]*\{([^}]*)\}", text)
    if not record_kinds:
        raise BadInput("no RecordKind enum in the header")
    kinds = {name: int(number) for name, number in re.findall(r"(\w+) = (\d+)", record_kinds[1])}
    value_names = re.search(r"kValueKindNames\[\] = \{([^}]*)\}", text)
    if not value_names:
        raise BadInput("no kValueKindNames in the header")
    macro = re.search(r"#define TOLM_RECORDING_ITEMS\(X, F\)((?:.*\\\n)*.*)", text)
    if not macro:
        raise BadInput("no TOLM_RECORDING_ITEMS list in the header")
    items = []
    for number, name, fields in re.findall(r'X\((\d+), \w+, "([^"]+)",((?:\s*\\?\s*F\([^)]*\))+)\)', macro[1]):
        items.append((int(number), name, [field_words(t, m) for t, m, _ in re.findall(r"F\((\w+), (\w+), (\w+)\)",
                                                                                     fields)]))
    if not items:
        raise BadInput("the TOLM_RECORDING_ITEMS list has no lines that this check reads")
    return structs, kinds, re.findall(r'"([^"]+)"', value_names[1]), items


def markdown_sections(text):
    """{heading: [table rows as lists of cells]} for each ## or ### heading, tables in order."""
    sections, heading = {}, None
    for line in text.splitlines():
        title = re.match(r"#{2,3} (.*)", line)
        if title:
            heading = title[1].strip()
            sections[heading] = [[]]
        elif heading and line.startswith("|"):
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if not all(re.fullmatch(r"-+", c) for c in cells):
                sections[heading][-1].append(cells)
        elif heading and sections[heading][-1]:
            sections[heading].append([])
    return {h: [t[1:] for t in tables if t] for h, tables in sections.items()}


def main(header_path, markdown_path):
    with open(header_path, encoding="utf-8") as f:
        structs, record_kinds, value_names, items = code_tables(f.read())
    with open(markdown_path, encoding="utf-8") as f:
        sections = markdown_sections(f.read())
    differences = []
    for heading, tables in sections.items():
        kind = re.fullmatch(r"(.*) record \(kind (\d+)\)", heading)
        if kind and record_kinds.get(kind[1].capitalize()) != int(kind[2]):
            differences.append(f"'{heading}': the code's RecordKind::{kind[1].capitalize()} is "
                               f"{record_kinds.get(kind[1].capitalize())}")
    for section, (struct, table) in RECORDS.items():
        heading = next((h for h in sections if h == section or h.startswith(section + " (")), None)
        if heading is None or len(sections[heading]) <= table:
            differences.append(f"the markdown has no table for {struct} under '{section}'")
            continue
        rows = [(int(r[0]), int(r[1])) for r in sections[heading][table] if r[0].isdigit() and r[1].isdigit()]
        layout = [(offset, size) for offset, size, _ in structs.get(struct, [])]
        if rows != layout:
            differences.append(f"'{heading}': the table's offsets and sizes {rows} are not {struct}'s {layout}")
    value_rows = [(int(r[0]), r[1]) for r in sections.get("Values", [[], []])[1]]
    if value_rows != list(enumerate(value_names)):
        differences.append(f"'Values': the kinds {value_rows} are not kValueKindNames {value_names}")
    item_rows = {int(r[0]): r for r in sections.get("Items", [[]])[0] if r[0].isdigit()}
    for number, name, fields in items:
        row = item_rows.pop(number, None)
        if row is None:
            differences.append(f"item kind {number} ({name}) is not in the markdown's item table")
            continue
        if row[1] != name:
            differences.append(f"item kind {number} is '{name}' in the code, '{row[1]}' in the markdown")
        words = ", ".join(fields)
        if not (row[2] == words or row[2].startswith(words + ":")):
            differences.append(f"item kind {number} ({name}): its fields are '{words}', the markdown says "
                               f"'{row[2]}'")
    for number, row in item_rows.items():
        differences.append(f"item kind {number} ({row[1]}) is in the markdown but not in TOLM_RECORDING_ITEMS")
    for difference in differences:
        print(difference)
    if differences:
        print(f"{markdown_path} and {header_path} differ: make them tell the same format")
    return 1 if differences else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        sys.exit(2)
    try:
        sys.exit(main(sys.argv[1], sys.argv[2]))
    except (OSError, BadInput) as error:
        print(f"check_recording_format.py: {error}", file=sys.stderr)
        sys.exit(2)
