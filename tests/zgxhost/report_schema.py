#!/usr/bin/python3
"""Checks what zgxhost --json wrote against the schema in the repository: exactly one JSON
document, valid under tools/zgxhost/report/session-report.schema.json.

As a module: problems(text) gives the problems as sentences, none when the text is valid.
As a program: report_schema.py < OUTPUT prints them and exits 1 when there are any.
"""
import json
import os
import sys

import jsonschema

SCHEMA_PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "zgxhost", "report",
                           "session-report.schema.json")
with open(SCHEMA_PATH, encoding="utf-8") as schema_file:
    SCHEMA = json.load(schema_file)
jsonschema.Draft202012Validator.check_schema(SCHEMA)
VALIDATOR = jsonschema.Draft202012Validator(SCHEMA)


def problems(text):
    try:
        document = json.loads(text)  # one document and nothing after it
    except json.JSONDecodeError as error:
        return [f"not one JSON document: {error}"]
    found = []
    for error in VALIDATOR.iter_errors(document):
        # Under oneOf, the deepest error of the branch that fits best names the real fault.
        best = jsonschema.exceptions.best_match([error])
        where = "/".join(str(part) for part in best.absolute_path) or "(the document)"
        found.append(f"against the schema, at {where}: {best.message[:300]}")
    return found

if __name__ == "__main__":
    found = problems(sys.stdin.read().replace("\r\n", "\n"))
    for problem in found:
        print(problem)
    sys.exit(1 if found else 0)
