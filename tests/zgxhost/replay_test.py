#!/usr/bin/env python3
"""Recording and replay through the binary interface: sessions recorded with the tracing build
and replayed against tolm with no difference; two recordings of one session equal after
identities; the sizes of the host blocks freed, and a pointer far into a block before it is read;
modules that differ in one thing each (an extra allocation, a swapped pair of triangles and a
missing free among them), named exactly, with what follows grouped under it; modules that crash,
break, hang, exit or print in a replayed call, each named as the module's fault in that call;
a replay's progress line on a terminal and nowhere else;
recordings cut at every byte
of their last records, of a newer major version or of random bytes, read without a crash or a
hang; objects whose words the host sets itself (its own blocks, another object's block, words
set before and after the build) replayed with no difference. info, diff, dump --json with its
filters, and help VERB on the same recordings. Every --json document is checked against its
schema.

Usage: replay_test.py ZGXHOST RECORDED_SESSION TRACED_MODULE MODULE SCHEMA
The altered modules come in the environment: CAMERA_BIT, FREE_ORDER, CONSTANT_ANSWER,
MISSING_HOST_CALL, CRASH_IN_SLOT, EXTRA_DEBUGGER_TEXT, EXTRA_ALLOCATION, SWAPPED_TRIANGLES,
MISSING_FREE, MISBEHAVING.
"""
import json
import os
import pty
import random
import re
import signal
import subprocess
import sys
import tempfile

import jsonschema

zgxhost, recorded_session, traced, module, schema_path = sys.argv[1:6]
schema = json.load(open(schema_path))
failures = []
work = tempfile.mkdtemp(prefix="replay-test-")


def fail(what):
    print("FAIL:", what)
    failures.append(what)


def run(*arguments, env=None):
    done = subprocess.run([zgxhost, *arguments], capture_output=True, text=True, timeout=600, env=env)
    return done.returncode, done.stdout, done.stderr


def verb_json(verb_schema, *arguments):
    """A verb's --json document, checked against its schema and its exit status."""
    status, out, err = run(*arguments, "--json")
    try:
        document = json.loads(out)
        jsonschema.validate(document, verb_schema)
    except (ValueError, jsonschema.ValidationError) as error:
        fail(f"{arguments}: not a valid document ({error}): {out[:300]} {err[:300]}")
        return status, None
    if document["status"] != status:
        fail(f"{arguments}: the document says status {document['status']}, zgxhost exited {status}")
    return status, document


def replay_json(recording, *options):
    return verb_json(schema, "replay", recording, *options)


def record(name, *session):
    path = os.path.join(work, name + ".tolmrec")
    env = dict(os.environ, TOLM_RECORD=path)
    done = subprocess.run(list(session), capture_output=True, text=True, timeout=600, env=env)
    return path, done.returncode


def dumped_calls(recording):
    """The calls that dump's first line counts."""
    return int(re.search(r", (\d+) whole calls", run("dump", recording)[1]).group(1))


print("zgxhost's own session, recorded with --record, replayed against tolm")
own = os.path.join(work, "own.tolmrec")
status, _, err = run("--record", own, "--mesh", "/usr/share/assimp/models/OBJ/spider.obj", "--quiet")
if status != 0:
    fail(f"zgxhost --record exited {status}: {err}")
status, out, err = run("replay", own)
if status != 0 or not re.search(r"^\d+ calls replayed.*, no difference$", out, re.M):
    fail(f"replay of zgxhost's session against tolm: status {status}: {out[-500:]} {err[-500:]}")

print("two recordings of the same session are equal after identities; the report names the recording")
again = os.path.join(work, "again.tolmrec")
status, out, err = run("--record", again, "--mesh", "/usr/share/assimp/models/OBJ/spider.obj", "--json")
if status != 0 or json.loads(out).get("recording") != again:
    fail(f"the report of --record does not name its recording: {status} {out[:300]} {err[-300:]}")
status, out, err = run("--record", again)
if status != 0 or f"\nrecording   {again}\n" not in out:
    fail(f"the text report of --record does not name its recording: {status} {out[:400]}")
run("--record", again, "--mesh", "/usr/share/assimp/models/OBJ/spider.obj", "--quiet")
dumps = [run("dump", path)[1].split("\n", 1)[1] for path in (own, again)]
if dumps[0] != dumps[1]:
    fail("two recordings of one session differ after identities")

print("--record with a module that cannot record: exit 2 naming the tracing build, and no recording")
plain = os.path.join(work, "plain.tolmrec")
for options in ((), ("--json",)):
    status, out, err = run("--record", plain, "--module", module, *options)
    if status != 2 or os.path.exists(plain) or "only the tracing build records" not in err:
        fail(f"--record {options} with {module}: status {status}, {err[-300:]}")
    elif options and json.loads(out)["failure"]["status"] != 2:
        fail(f"--record --json with {module}: not a failure document: {out[:300]}")
# A recording already at the path is not taken for one that the module wrote.
open(plain, "wb").write(open(own, "rb").read())
status, _, err = run("--record", plain, "--module", module, "--quiet")
if status != 2 or open(plain, "rb").read() != open(own, "rb").read():
    fail(f"--record over an earlier recording with {module}: status {status}, {err[-300:]}")

sessions = {}
for name in ("every-slot", "hierarchy"):
    print(f"the {name} session, recorded and replayed against tolm and against the tracing build")
    path, code = record(name, recorded_session, traced, name)
    sessions[name] = path
    if code != 0:
        fail(f"the {name} session exited {code}")
    # The hierarchy's replay is long under the sanitizers: against tolm only.
    for against in (module, traced) if name == "every-slot" else (module,):
        status, verdict = replay_json(path, "--module", against)
        if status != 0 or verdict is None or verdict["differences"]:
            fail(f"{name} against {against}: status {status}, {verdict and verdict['differences'][:3]}")

print("the replay process run alone reads the recording itself; facts that zgxhost did not write are its own fault")
alone = os.path.join(work, "alone.outcome")
status, _, err = run("replay-child", sessions["every-slot"], "--module", module, "--outcome", alone)
if status != 0:
    fail(f"replay-child without facts: status {status}, {err[-300:]}")
damaged = os.path.join(work, "damaged.facts")
with open(damaged, "wb") as facts:
    facts.write(b"zgxfact1" + bytes(24))
status, _, err = run("replay-child", sessions["every-slot"], "--module", module, "--outcome", alone, "--facts", damaged)
if status != 4:
    fail(f"replay-child given damaged facts: status {status}, {err[-300:]}")

print("objects whose words the host sets itself, in orders zgxhost's session never uses, replay exactly")
rows = subprocess.run([recorded_session, traced, "host-words"], capture_output=True, text=True,
                      timeout=60).stdout.split()
if len(rows) < 2:
    fail(f"recorded_session lists no host-words rows: {rows}")
for row in rows:
    path, code = record("host-words-" + row, recorded_session, traced, "host-words", row)
    if code != 0:
        fail(f"the host-words session {row} exited {code}")
    for against in (module, traced):
        status, verdict = replay_json(path, "--module", against)
        if status != 0 or verdict is None or verdict["differences"]:
            fail(f"host-words {row} against {against}: status {status}, {verdict and verdict['differences'][:3]}")
# What the module built and wrote itself is never in the recording, so a replay cannot rebuild
# over it: a block it built is never read back from the file.
for name, path in (("every-slot", sessions["every-slot"]),
                   ("block-of-another-object", os.path.join(work, "host-words-block-of-another-object.tolmrec"))):
    reads = [line for line in run("dump", path)[1].splitlines() if line.startswith("    read block")]
    if reads:
        fail(f"{name}: the recording reads back bytes of a block the module built: {reads[:3]}")
# The host's own block is read where it lies: its count, its array and its reference count.
own_block = run("dump", os.path.join(work, "host-words-own-block.tolmrec"))[1]
if "144 bytes" not in own_block or own_block.count("read object 1+28") != 3:
    fail(f"the host's own block is not recorded as the module read it: {own_block[:1500]}")

print("a replay against the tracing build with TOLM_RECORD naming the recording leaves it as it was")
every_slot = sessions["every-slot"]
before = open(every_slot, "rb").read()
status, out, err = run("replay", every_slot, "--module", traced, "--against", traced,
                       env=dict(os.environ, TOLM_RECORD=every_slot))
if status != 0 or open(every_slot, "rb").read() != before:
    fail(f"replay with TOLM_RECORD naming the recording: status {status}, {out[-300:]} {err[-300:]}")

print("a session whose allocations were refused replays with the same allocations failing again")
refused, code = record("refused", recorded_session, traced, "failed-allocation")
if code != 0 or run("dump", refused)[1].count(": failed\n") != 2:
    fail(f"the session with refused allocations: exit {code}, {run('dump', refused)[1][-800:]}")
for against in (module, traced):
    status, verdict = replay_json(refused, "--module", against)
    if status != 0 or verdict is None or verdict["differences"] or verdict["callsReplayed"] != dumped_calls(refused):
        fail(f"refused allocations against {against}: status {status}, {verdict}")

print("a release's frees carry each host block's size as the heap gave it, read or not")
release = run("dump", sessions["every-slot"])[1].split(" DoCommand(1, null)")[1].split("\n#")[0].splitlines()
sizes = []
for before, line in zip(release, release[1:]):
    if line.endswith(" to the process heap"):
        block = line.strip().removeprefix("freed ").removesuffix(" to the process heap")
        if not before.strip().startswith(f"block size of {block}: "):
            fail(f"the free of {block} on the process heap has no size before it: {before!r}")
            continue
        sizes.append(int(before.rsplit(": ", 1)[1].split()[0]))
# Two aux entries, two SPO entries, then each node's members, its two buffers and the node, and the record.
if sizes != [20, 20, 8, 8, 32, 24, 24, 108, 32, 24, 24, 108, 24]:
    fail(f"the sizes of the release's frees: {sizes}")

print("a host block longer than 128 bytes, given by its middle before it is read: one block, at its offsets")
far, code = record("far-inside", recorded_session, traced, "far-inside")
status, verdict = replay_json(far)
if code != 0 or status != 0 or verdict is None or verdict["differences"]:
    fail(f"far-inside: session {code}, replay {status}, {verdict and verdict['differences'][:3]}")
dump = run("dump", far)[1]
array = dump.split(": 1200 bytes")[0].rsplit("read ", 1)[-1]
for offset in (300, 800):
    if f"GetSettingsBlock({array}+{offset})" not in dump or f"gave back {array}+{offset}: 40 bytes" not in dump:
        fail(f"far-inside: the settings are not {array}+{offset} in the dump: {dump[:1500]}")
if f"read {array}+1000: 64 bytes" not in dump:
    fail(f"far-inside: the camera record is not read as {array}+1000 in the dump: {dump[-1500:]}")

print("a host that crashes part way: its whole calls replay, and the recording says it is incomplete")
crashed, code = record("crash", recorded_session, traced, "crash")
status, verdict = replay_json(crashed)
if code == 0 or status != 0 or verdict is None or verdict["recordingComplete"] or verdict["callsReplayed"] != 4:
    fail(f"crashed host's recording: session {code}, replay {status}, {verdict}")

print("a host killed after many calls, some of them large builds: every call that ended replays")
killed = os.path.join(work, "killed.tolmrec")
done = subprocess.run([recorded_session, traced, "crash", "1000"], capture_output=True, text=True, timeout=600,
                      env=dict(os.environ, TOLM_RECORD=killed))
made = int(done.stdout.split()[0]) if re.fullmatch(r"\d+ calls\n", done.stdout) else None
status, verdict = replay_json(killed)
if done.returncode != -signal.SIGKILL or made is None or status != 0 or verdict is None:
    fail(f"the killed host: exit {done.returncode}, said {done.stdout!r}, replay {status}, {verdict}")
else:
    # The file goes on past its records in the room that the recorder had reserved.
    # The count is the recording's: the calls that the module made itself inside another too.
    made += run("dump", killed)[1].count("[made by the module inside the next call]")
    if (verdict["recordingComplete"] or verdict["callsReplayed"] != made or verdict["differences"] or
            not verdict["recordingCutAt"] or verdict["recordingCutAt"] >= os.path.getsize(killed)):
        fail(f"the killed host made {made} calls: {verdict}, the file {os.path.getsize(killed)} bytes")

def leb128(data, at):
    """The LEB128 number at `at` and the offset after it; None past the data."""
    value, shift = 0, 0
    while at < len(data):
        value |= (data[at] & 0x7F) << shift
        shift += 7
        at += 1
        if data[at - 1] < 0x80:
            return value, at
    return None, at


def leb(value):
    """The LEB128 bytes of a number."""
    out = bytearray()
    while value >= 0x80:
        out.append(value & 0x7F | 0x80)
        value >>= 7
    return bytes(out + bytes([value]))


def value_end(data, at):
    """The offset after the format 2.0 value at `at`: its tag, its ordinal unless null, its offset."""
    tag, at = data[at], at + 1
    if tag & 7 != 1:
        at = leb128(data, at)[1]
    if tag & 8:
        at = leb128(data, at)[1]
    return at


def calls_of(data):
    """Each call record of a format 2.0 recording: its offset, the offsets of its sequence step,
    interface byte, slot and target, its slot and interface, and its items as (offset, kind,
    payload offset, length)."""
    found = []
    for at, kind, size in records_of(data):
        if kind != 2:
            continue
        payload = leb128(data, at + 1)[1]
        interface = leb128(data, payload)[1]
        slot, target = leb128(data, interface + 1)
        items, item = [], value_end(data, target)
        while item < at + size:
            length, item_payload = leb128(data, item + 1)
            items.append((item, data[item], item_payload, length))
            item = item_payload + length
        found.append({"at": at, "step": payload, "interface": interface, "where": data[interface] & 15,
                      "slot_at": interface + 1, "slot": slot, "target": target, "items": items, "end": at + size})
    return found


def records_of(data):
    """(offset, kind, bytes) of each whole record after the magic: the header framed by two
    words, the records after it (format 2.0) by a kind byte and a LEB128 length."""
    found, at = [], 8
    if at + 8 <= len(data):
        length = int.from_bytes(data[at + 4:at + 8], "little")
        found.append((at, 1, 8 + length))
        at += 8 + length
    while at + 2 <= len(data):
        if data[at] == 0:  # the recorder's unwritten room
            found.append((at, 0, 0))
            break
        length, payload = leb128(data, at + 1)
        if length is None or payload + length > len(data):
            break
        found.append((at, data[at], payload + length - at))
        at = payload + length
    return found


print("builds whose large index arrays and block data the recording takes from where they lie")
large = os.path.join(work, "large.tolmrec")
done = subprocess.run([recorded_session, traced, "large-build"], capture_output=True, text=True, timeout=600,
                      env=dict(os.environ, TOLM_RECORD=large))
status, verdict = replay_json(large)
if done.returncode != 0 or done.stdout or status != 0 or verdict is None or not verdict["recordingComplete"]:
    fail(f"the large-build session: exit {done.returncode}, {done.stdout!r}, replay {status}, {verdict}")

print("large builds in format 2.0: block data kept as page digests, the vertices copied as entries")
dumped_large = [json.loads(line) for line in run("dump", large, "--json")[1].splitlines()]
large_line_schema = json.load(open(os.path.join(os.path.dirname(schema_path), "dump-line.schema.json")))
for line in dumped_large:
    try:
        jsonschema.validate(line, large_line_schema)
    except jsonschema.ValidationError as error:
        fail(f"dump --json of the large builds: {error.message}")
        break
large_kinds = {(item["kind"], item["where"].rstrip("0123456789+").strip()) for line in dumped_large
               if line["line"] == "call" for item in line["items"] if "where" in item}
if not {("written digest", "block data"), ("entries", "host block")} <= large_kinds or (
        "written", "block data") in large_kinds:
    fail(f"the large builds' items: {sorted(large_kinds)}")
status, verdict = replay_json(large, "--module", os.environ["SWAPPED_TRIANGLES"])
first = verdict["differences"][0] if verdict and verdict["differences"] else {}
if (status != 1 or len(verdict["differences"]) != 1 or first["slot"] != "driver slot 79 BuildVertexBlock" or
        first["field"] != "gave back block data 1, triangle 0 (bytes at +0)" or
        not re.fullmatch("[0-9a-f]{72}", first["recorded"]) or not re.fullmatch("[0-9a-f]{72}", first["got"]) or
        first["recorded"] == first["got"] or
        "object slot 11 DoCommand" not in [follower["slot"] for follower in first["following"]]):
    fail(f"two triangles swapped in a digested block: status {status}, {json.dumps(verdict)[:800] if verdict else None}")
large_data = open(large, "rb").read()
large_build = next(call for call in calls_of(large_data) if call["where"] == 1 and call["slot"] == 79)
ENTRIES, WRITTEN_DIGEST = 13, 12
entries_at, _, entries_payload, entries_length = next(i for i in large_build["items"] if i[1] == ENTRIES)
digest_at, _, digest_payload, _ = next(i for i in large_build["items"] if i[1] == WRITTEN_DIGEST)
crafted = os.path.join(work, "crafted-large.tolmrec")
# Entries that do not say what the build copied: the page is named, its bytes kept as a digest.
tampered = bytearray(large_data)
tampered[entries_payload + entries_length - 1] ^= 0x40
open(crafted, "wb").write(tampered)
status, verdict = replay_json(crafted)
first = verdict["differences"][0] if verdict and verdict["differences"] else {}
if (status != 1 or not re.fullmatch(r"gave back block data 1, page \d+ \(bytes at \+\d+\)", first.get("field", "")) or
        not first["recorded"].startswith("kept as digest ")):
    fail(f"entries unlike what the build copied: status {status}, {json.dumps(verdict)[:600] if verdict else None}")
stride_at = value_end(large_data, entries_payload)
size_at = leb128(large_data, stride_at)[1]
digest_bytes, digest_bytes_end = leb128(large_data, value_end(large_data, digest_payload))
more_bytes = leb(digest_bytes + 4096)
# (what, where the bytes change, the new bytes, the offset named, words of the message)
large_corruptions = [
    ("a digest count that is not the pages'", value_end(large_data, digest_payload), more_bytes, digest_at,
     "a written digest of"),
    ("entries of 7 bytes each", size_at, leb(7), entries_at, "not a whole number of entries"),
    ("entries 16 bytes apart in a group of 12", stride_at, leb(16), entries_at, "not group 0's vertices"),
]
for what, at, new, offset, words in large_corruptions:
    assert what != large_corruptions[0][0] or len(new) == digest_bytes_end - at
    open(crafted, "wb").write(large_data[:at] + new + large_data[at + len(new):])
    status, verdict = replay_json(crafted)
    error = verdict["error"] if verdict else None
    if status != 2 or error is None or error["byteOffset"] != offset or words not in error["message"]:
        fail(f"{what}: replay status {status}, {error}; byte offset {offset} and \"{words}\" expected")

print("a full disk cuts a large record short: the host goes on, the file holds the calls before it")
whole_large = open(large, "rb").read()
build_at, _, build_length = max(records_of(whole_large), key=lambda record: record[2])
small_disk = os.path.join(work, "small-disk")
os.mkdir(small_disk)
# Room for the calls before the first build and half of its record.
room = (build_at + build_length // 2) // 4096 * 4096
if subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={room}", "tmpfs", small_disk], capture_output=True).returncode:
    print("skip: a full disk needs a small tmpfs, which only root can mount")
else:
    try:
        cut_path = os.path.join(small_disk, "large.tolmrec")
        done = subprocess.run([recorded_session, traced, "large-build"], capture_output=True, text=True, timeout=600,
                              env=dict(os.environ, TOLM_RECORD=cut_path))
        cut = open(cut_path, "rb").read()
        stopped = ("Tolm.dll: recording stopped: the TOLM_RECORD file could not be written; it holds the calls before "
                   "this line and is incomplete\n")
        if done.returncode != 0 or done.stdout != stopped:
            fail(f"a full disk: the session exited {done.returncode} and said {done.stdout!r}")
        if not build_at < len(cut) < build_at + build_length:
            fail(f"a full disk: the file is {len(cut)} bytes; the build's record spans {build_at}-{build_at + build_length}")
        calls_before = len(records_of(whole_large[:build_at])) - 1
        # The calls before the cut as the whole recording has them, then where the cut is.
        whole_lines = run("dump", large)[1].splitlines()
        build_line = next(i for i, line in enumerate(whole_lines) if line.startswith(f"#{calls_before + 1} "))
        cut_lines = run("dump", cut_path)[1].splitlines()
        if cut_lines[1:] != whole_lines[1:build_line] + [
                f"the recording is cut short at byte offset {build_at}, after its last whole call"]:
            fail(f"a full disk: the file's calls are not the session's first {calls_before}: {cut_lines[-3:]}")
        status, verdict = replay_json(cut_path)
        if status != 0 or verdict is None or verdict["recordingComplete"] or verdict["callsReplayed"] != calls_before:
            fail(f"a full disk: replay {status}, {verdict}; {calls_before} whole calls before the cut")
    finally:
        subprocess.run(["umount", small_disk])

print("modules that differ in one thing each: exactly that difference, what follows from it under it")
build, block_data_copy = "driver slot 79 BuildVertexBlock", "object slot 11 DoCommand"
expected = {
    "CAMERA_BIT": (own, 1, "driver slot 24 GetViewProjection", "gave back module record 2, word at +20", []),
    "FREE_ORDER": (own, 1, "object slot 11 DoCommand", "free 1", []),
    "CONSTANT_ANSWER": (own, 1, "driver slot 15 Slot15", "answer", []),
    "MISSING_HOST_CALL": (sessions["every-slot"], 1, "driver slot 0 DoEnumDevices", "host call 1", []),
    "EXTRA_DEBUGGER_TEXT": (own, 1, "driver slot 15 Slot15", "debugger output 1", []),
    # Bound by matching, the block and its entries keep their identities: nothing else differs.
    "EXTRA_ALLOCATION": (own, 1, build, "allocation 1", []),
    # The block data that the host copies out later carries the same two triangles.
    "SWAPPED_TRIANGLES": (own, 1, build, "gave back block data 1, word at +0 (and 62 more bytes after it)",
                          [block_data_copy]),
    "MISSING_FREE": (own, 1, "object slot 11 DoCommand", "free 1", []),
}
for variable, (recording, want, slot, field, followers) in expected.items():
    status, verdict = replay_json(recording, "--module", os.environ[variable])
    differences = verdict["differences"] if verdict else []
    if (status != want or len(differences) != 1 or differences[0]["slot"] != slot or differences[0]["field"] != field
            or [follower["slot"] for follower in differences[0]["following"]] != followers):
        fail(f"{variable}: status {status}, differences {json.dumps(differences)[:600]}")
    elif variable == "EXTRA_ALLOCATION" and differences[0]["got"] != (
            "16 bytes of the process heap, a block that the recording has no identity for"):
        fail(f"{variable}: the allocation named: {differences[0]}")
    elif variable == "MISSING_FREE" and (differences[0]["recorded"], differences[0]["got"]) != ("block data 1", "none"):
        fail(f"{variable}: the free named: {differences[0]}")
    elif variable == "EXTRA_DEBUGGER_TEXT" and differences[0]["got"] != '"Tolm.dll: slot 15 says more than tolm does"':
        fail(f"{variable}: the text named: {differences[0]}")
    text_status, text, _ = run("replay", recording, "--module", os.environ[variable])
    if text_status != want or "1 difference" not in text:
        fail(f"{variable}: the text verdict: {text[-400:]}")

print("a large build that differs, its block data left in the recording's file: the same difference, on its own "
      "and with --against's two replays side by side")
swapped = os.environ["SWAPPED_TRIANGLES"]
for sides in (("--module", swapped), ("--module", module, "--against", swapped)):
    status, verdict = replay_json(large, *sides)
    differences = verdict["differences"] if verdict else []
    if (status != 1 or len(differences) != 1 or differences[0]["slot"] != build
            or differences[0]["field"] != "gave back block data 1, triangle 0 (bytes at +0)"
            or not differences[0]["recorded"].startswith("00000100") or not differences[0]["got"].startswith("01000100")
            or [(f["call"], f["slot"]) for f in differences[0]["following"]] != [(6, block_data_copy), (8, build)]):
        fail(f"large build {sides}: status {status}, differences {json.dumps(differences)[:600]}")

print("a module that misbehaves in a replayed call: exit 3 naming the call, stdout only the document")
misbehaving = os.environ["MISBEHAVING"]
library = re.escape(os.path.basename(misbehaving))
# TOLM_MISBEHAVE (none: CRASH_IN_SLOT) | call | slot | how
misbehaviours = [
    (None, 6, "driver slot 16 Slot16", rf"crashed: segmentation fault writing 0x00000000 .* at {re.escape(os.path.basename(os.environ['CRASH_IN_SLOT']))}\+0x[0-9a-f]{{8}}$"),
    ("crash-create", 1, "ZGX_CreateDriver", rf"crashed: segmentation fault writing 0x00000000 .* at {library}\+0x[0-9a-f]{{8}}$"),
    ("crash-load", 0, "loading the module", rf"crashed: segmentation fault .* at {library}\+0x[0-9a-f]{{8}}$"),
    ("breakpoint", 1, "ZGX_CreateDriver", rf"crashed: breakpoint .* at {library}\+0x[0-9a-f]{{8}}$"),
    ("exit-create", 1, "ZGX_CreateDriver", r"ended the replay process \(exit code 4\)$"),
    ("hang-create", 1, "ZGX_CreateDriver", r"hung: the call did not end within 2 s \(--timeout\)$"),
    ("stop", 1, "ZGX_CreateDriver", r"hung: the call did not end within 2 s \(--timeout\)$"),
    # Its driver answers the first call; every slot after that hangs.
    ("hang-slot", 2, r"driver slot \d+ \w+", r"hung: the call did not end within 2 s \(--timeout\)$"),
]
for mode, call, slot, how in misbehaviours:
    env = dict(os.environ, TOLM_MISBEHAVE=mode or "", ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
    target = os.environ["CRASH_IN_SLOT"] if mode is None else misbehaving
    for form in ("json", "text"):
        done = subprocess.run([zgxhost, "replay", own, "--module", target, "--timeout", "2"] +
                              (["--json"] if form == "json" else []),
                              capture_output=True, text=True, timeout=120, env=env)
        name = f"{mode or 'crash in slot 16'} ({form})"
        if done.returncode != 3:
            fail(f"{name}: exit status {done.returncode}: {done.stdout[-300:]} {done.stderr[-300:]}")
            continue
        if form == "text":
            where = "while loading the module" if call == 0 else f"in call {call} {slot}"
            if not re.search(rf"^the module {re.escape(target)} .*{where}$", done.stdout, re.M):
                fail(f"{name}: the verdict does not name the call: {done.stdout[-400:]}")
            continue
        try:
            verdict = json.loads(done.stdout)  # the whole of stdout: one document and nothing else
            jsonschema.validate(verdict, schema)
        except (ValueError, jsonschema.ValidationError) as error:
            fail(f"{name}: stdout is not one valid verdict ({error}): {done.stdout[:300]}")
            continue
        crash = verdict["crash"] or {}
        if (verdict["status"] != 3 or crash.get("module") != target or crash.get("call") != call or
                not re.fullmatch(slot, crash.get("slot", "")) or not re.match(how, crash.get("how", ""))):
            fail(f"{name}: {json.dumps(verdict['crash'])}")
        # The replay process that the module took down lost no call that had ended before.
        if verdict["callsReplayed"] != max(call - 1, 0):
            fail(f"{name}: {verdict['callsReplayed']} calls replayed before call {call}")

env = dict(os.environ, TOLM_MISBEHAVE="stdout")
done = subprocess.run([zgxhost, "replay", own, "--module", misbehaving, "--json"], capture_output=True, text=True,
                      timeout=120, env=env)
try:
    json.loads(done.stdout)
    if "the module's own words on standard output" not in done.stderr:
        fail(f"a module that prints: its words are not on the error stream: {done.stderr[-300:]}")
except ValueError:
    fail(f"a module that prints: stdout is not one document: {done.stdout[:300]}")

print("a replay longer than a second says how far it has come on a terminal, and nowhere else")
env = dict(os.environ, TOLM_MISBEHAVE="hang-slot", ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
calls = len(re.findall(r"^#\d+ ", run("dump", own)[1], re.M))
for terminal in (True, False):
    controller, stream = pty.openpty() if terminal else os.pipe()
    done = subprocess.run([zgxhost, "replay", own, "--module", misbehaving, "--timeout", "3", "--json"],
                          stdout=subprocess.PIPE, stderr=stream, timeout=120, env=env)
    os.close(stream)
    said = b""
    while True:
        try:
            piece = os.read(controller, 65536)
        except OSError:  # a closed terminal reads as an error, not as its end
            break
        if not piece:
            break
        said += piece
    os.close(controller)
    said = said.decode(errors="replace")
    shown = re.search(rf"zgxhost: replaying on {library}, call 2 of {calls}\.\.\. [12] s", said)
    if terminal and not shown:
        fail(f"a replay on a terminal: no line says how far it has come: {said[-300:]!r}")
    if not terminal and "replaying on" in said:
        fail(f"a replay with its error stream in a pipe: the progress line reached it: {said[-300:]!r}")
    if json.loads(done.stdout)["status"] != 3:
        fail(f"the replay that hangs: {done.stdout[-300:]}")

print("a replay process ended from outside: zgxhost's failure, not the module's")
env = dict(os.environ, TOLM_MISBEHAVE="hang-create")
parent = subprocess.Popen([zgxhost, "replay", own, "--module", misbehaving, "--json", "--timeout", "60"],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
children = []
for _ in range(200):
    try:
        # The replay processes are started from threads of zgxhost's: each task lists its own.
        for task in os.listdir(f"/proc/{parent.pid}/task"):
            children += open(f"/proc/{parent.pid}/task/{task}/children").read().split()
    except OSError:
        break
    if children:
        break
    subprocess.run(["sleep", "0.05"])
if children:
    subprocess.run(["sleep", "0.5"])  # into the call
    os.kill(int(children[0]), signal.SIGKILL)
out, err = parent.communicate(timeout=120)
verdict = json.loads(out) if out.strip().startswith("{") else None
if (parent.returncode != 4 or verdict is None or
        "was ended from outside zgxhost (signal 9" not in verdict["error"]["message"]):
    fail(f"a replay process killed from outside: status {parent.returncode}, {out[-400:]}")

print("--against: two modules compared with each other, each named by its file")
constant = os.environ["CONSTANT_ANSWER"]
status, verdict = replay_json(own, "--module", module, "--against", constant)
if (status != 1 or verdict is None or [d["field"] for d in verdict["differences"]] != ["answer"]
        or (verdict["recordedFrom"], verdict["gotFrom"]) != (module, constant)):
    fail(f"--against a module with another constant: status {status}, {verdict}")
status, out, _ = run("replay", own, "--module", module, "--against", constant)
if f"answer: {module} 640, {constant} 641\n" not in out:
    fail(f"--against: the text verdict does not name both modules: {out[-400:]}")
status, verdict = replay_json(own, "--module", constant)
if verdict is None or (verdict["recordedFrom"], verdict["gotFrom"]) != (own, constant):
    fail(f"the sides of a replay against the recording: {verdict}")

print("one call count: the trace summary, dump and replay count the same calls, the module's own among them")
status, out, _ = run("--module", traced, "--json")
summary = [int(count) for count in re.findall(r"^Tolm\.dll: (\d+) calls,", "".join(json.loads(out)["debuggerOutput"]), re.M)]
dump_lines = run("dump", own)[1].splitlines()
dumped = dumped_calls(own)
own_calls = [int(line[1:].split()[0]) for line in dump_lines if line.startswith("#") and "made by the module" in line]
status, out, _ = run("replay", own)
replayed = re.search(r"^(\d+) calls replayed, (\d+) of them made by the module itself", out, re.M)
if not own_calls or not replayed or summary != [dumped] or int(replayed.group(1)) != dumped or int(replayed.group(2)) != len(own_calls):
    fail(f"the counts: trace {summary}, dump {dumped} ({own_calls} the module's own), replay {out[-200:]}")
else:
    inner = own_calls[0]
    # --calls: the figure is the calls compared; a range outside the recording, or at a call that the
    # module made itself, is the caller's error.
    for calls, want_status, want_count in ((f"{inner - 1}-{inner + 1}", 0, 3), (f"{inner + 1}", 0, 1),
                                           (f"1-{dumped}", 0, dumped), (f"{inner}", 2, None),
                                           (f"1-{inner}", 2, None), (f"{dumped + 1}-", 2, None),
                                           (f"3-{dumped + 1}", 2, None)):
        status, verdict = replay_json(own, "--calls", calls)
        if status != want_status or verdict is None or (want_count is not None and verdict["callsReplayed"] != want_count):
            fail(f"--calls {calls}: status {status}, {verdict}")
        elif want_status == 2 and "--calls" not in verdict["error"]["message"]:
            fail(f"--calls {calls}: the error does not name --calls: {verdict['error']}")
    status, out, _ = run("replay", own, "--calls", f"{inner - 1}-{inner + 1}")
    if not out.endswith(f"3 calls compared (--calls {inner - 1}-{inner + 1}), 1 of them made by the module itself inside another, no difference\n"):
        fail(f"--calls: the text verdict: {out[-300:]}")

print("recordings cut at every byte of their last two records")
data = open(own, "rb").read()
whole = int(json.loads(run("replay", own, "--json")[1])["callsReplayed"])
for cut in range(max(8, len(data) - 300), len(data)):
    path = os.path.join(work, "cut.tolmrec")
    open(path, "wb").write(data[:cut])
    status, out, err = run("dump", path)
    if status not in (0, 2) or (status == 2 and "byte offset" not in err):
        fail(f"dump of the recording cut at {cut}: status {status}: {err}")
for cut in (len(data) - 5, len(data) - 150, len(data) - 290):
    open(path, "wb").write(data[:cut])
    status, verdict = replay_json(path)
    if status != 0 or verdict is None or verdict["recordingComplete"] or verdict["callsReplayed"] > whole:
        fail(f"replay of the recording cut at {cut}: status {status}, {verdict}")
    # What the recording holds and what was replayed are said in one count.
    status, out, _ = run("replay", path)
    held = re.search(r"^the recording (?:is cut short at byte offset \d+ .*, after (\d+) whole calls|has no end "
                     r"record .*: it holds (\d+) calls)", out, re.M)
    said = re.search(r"^(\d+) calls replayed", out, re.M)
    if not held or not said or not int(held.group(1) or held.group(2)) == int(said.group(1)) == verdict["callsReplayed"]:
        fail(f"the text verdict of the recording cut at {cut}: {out[-400:]}")

def items_of(data, call_at):
    """(offset, kind, length) of each item of the call record at call_at, in a 1.x recording."""
    found, at = [], call_at + 8 + 20
    end = call_at + 8 + int.from_bytes(data[call_at + 4:call_at + 8], "little")
    while at < end:
        kind, length = int.from_bytes(data[at:at + 4], "little"), int.from_bytes(data[at + 4:at + 8], "little")
        found.append((at, kind, length))
        at += 8 + length
    return found


def records_of_1x(data):
    """(offset, kind, bytes) of each whole record of a 1.x recording after the magic."""
    found, at = [], 8
    while at + 8 <= len(data):
        kind, length = int.from_bytes(data[at:at + 4], "little"), int.from_bytes(data[at + 4:at + 8], "little")
        if at + 8 + length > len(data):
            break
        found.append((at, kind, length))
        at += 8 + length
    return found


# A recording of zgxhost's session made by the recorder of format 1.1, as a host may still keep.
format_1x = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fuzz", "recording_corpus",
                         "zgxhost-session-with-block-sizes")
print("a 1.x recording replays with no difference, and dumps")
status, verdict = replay_json(format_1x)
if status != 0 or verdict is None or verdict["differences"] or not verdict["recordingComplete"]:
    fail(f"the 1.x recording: replay {status}, {verdict}")
status, out, err = run("dump", format_1x)
if status != 0 or "BuildVertexBlock" not in out:
    fail(f"the 1.x recording: dump {status}: {err}")

print("one field that no 1.x recording can hold: exit 2 with that field's byte offset")
ARGUMENT, POINTER, RESULT, HOST_CALL, ALLOCATION, FREED, DEBUG_LINE, BLOCK_SIZE = 1, 3, 4, 6, 7, 8, 9, 11
base = open(format_1x, "rb").read()
records = records_of_1x(base)
calls = [at for at, kind, _ in records if kind == 2]
items = [(call, *item) for call in calls for item in items_of(base, call)]


def first_item(kind, where=lambda call, at: True):
    return next((call, at) for call, at, item_kind, _ in items if item_kind == kind and where(call, at))


def first_target(kind):
    """The offset of the first call's target of that value kind."""
    return next(call + 8 + 8 for call in calls if int.from_bytes(base[call + 16:call + 20], "little") == kind)


def u32(value):
    return value.to_bytes(4, "little")


def later_item(kind, call, after):
    return next(at for c, at, item_kind, _ in items if c == call and item_kind == kind and at > after)


argument_call, argument = first_item(ARGUMENT, lambda call, at: base[at + 8:at + 12] == u32(0) and any(
    c == call and k == RESULT for c, _, k, _ in items))
result_call, result = first_item(RESULT, lambda call, at: any(c == call and k == DEBUG_LINE for c, _, k, _ in items))
block_size_call, block_size = first_item(BLOCK_SIZE)
freed = later_item(FREED, block_size_call, block_size)
header_end = records[1][0]
end_at = records[-1][0]
# (what, where the bytes change, the new bytes, the offset named, words of the message)
corruptions = [
    ("a call of depth 2", calls[0] + 8 + 5, b"\x02", calls[0] + 8 + 5, "depth 2"),
    ("an allocation from heap 2", first_item(ALLOCATION)[1] + 8, u32(2), first_item(ALLOCATION)[1] + 8, "heap 2"),
    ("a free to heap 7", first_item(FREED)[1] + 8, u32(7), first_item(FREED)[1] + 8, "heap 7"),
    ("host function 4", first_item(HOST_CALL)[1] + 8, u32(4), first_item(HOST_CALL)[1] + 8, "host function 4"),
    ("a pointer of side 2", first_item(POINTER)[1] + 8, u32(2), first_item(POINTER)[1] + 8, "pointer side 2"),
    ("a value of kind 8", argument + 8, u32(8), argument + 8, "unknown kind 8"),
    ("a number with an offset", argument + 16, u32(4), argument + 8, "a number with an offset"),
    ("a null with an ordinal", first_target(1) + 4, u32(1), first_target(1), "null value"),
    ("a driver of ordinal 0", first_target(2) + 4, u32(0), first_target(2), "ordinal 0"),
    ("a second result", argument, u32(RESULT), later_item(RESULT, argument_call, argument), "second result"),
    ("a second debug line", result, u32(DEBUG_LINE), later_item(DEBUG_LINE, result_call, result), "second debug line"),
    ("a block size without its free", freed, u32(99), block_size, "block size"),
    ("a header longer than its fields", 12, u32(header_end - 16 + 1), header_end, "header longer"),
    ("an end record longer than its field", end_at + 4, u32(5) + base[end_at + 8:] + b"\x00", end_at + 12,
     "end record"),
]
for what, at, new, offset, words in corruptions:
    crafted = os.path.join(work, "crafted.tolmrec")
    open(crafted, "wb").write(base[:at] + new + base[at + len(new):])
    status, verdict = replay_json(crafted)
    error = verdict["error"] if verdict else None
    if status != 2 or error is None or error["byteOffset"] != offset or words not in error["message"]:
        fail(f"{what}: replay status {status}, {error}; byte offset {offset} and \"{words}\" expected")
    status, _, err = run("dump", crafted)
    if status != 2 or f"byte offset {offset}:" not in err:
        fail(f"{what}: dump status {status}: {err}")

print("format 2.0's numbers and values: a bad one is exit 2 at its byte offset")
compact = open(sessions["every-slot"], "rb").read()
compact_calls = calls_of(compact)


def changed_call(call, at, old_bytes, new):
    """The recording with the call record's `old_bytes` at `at` replaced by `new`, its frame's
    length set to match; and where `at` is then."""
    payload = leb128(compact, call["at"] + 1)[1]
    body = compact[payload:at] + new + compact[at + old_bytes:call["end"]]
    frame = bytes([2]) + leb(len(body))
    return compact[:call["at"]] + frame + body + compact[call["end"]:], call["at"] + len(frame) + at - payload


first_call, second_call = compact_calls[0], compact_calls[1]
# The first result that is a number: its number is the item's last byte.
number_result = next((call, at, payload, length) for call in compact_calls
                     for at, kind, payload, length in call["items"] if kind == RESULT and compact[payload] == 0)
result_call, _, result_payload, result_length = number_result
past_the_item = bytearray(compact)
past_the_item[result_payload + result_length - 1] |= 0x80
# (what, the crafted bytes, the offset named, words of the message)
compact_corruptions = [
    ("a slot in six LEB128 bytes", *changed_call(first_call, first_call["slot_at"], 1, b"\x80" * 5 + b"\x00"),
     "longer than 32 bits"),
    ("a number whose last byte goes on past its item", bytes(past_the_item), result_payload + result_length,
     "ends before its fields do"),
    ("a value tag with bits of no kind", *changed_call(first_call, first_call["target"], 1,
                                                        bytes([compact[first_call["target"]] | 0x40])),
     "bits the format does not have"),
    ("a sequence step past 32 bits", *changed_call(second_call, second_call["step"], 1, leb(0xFFFFFFFF)),
     "past 32 bits"),
    ("a call of depth 2", *changed_call(first_call, first_call["interface"], 1,
                                        bytes([compact[first_call["interface"]] | 0x20])), "depth 2"),
]
for what, crafted_bytes, offset, words in compact_corruptions:
    crafted = os.path.join(work, "crafted.tolmrec")
    open(crafted, "wb").write(crafted_bytes)
    status, verdict = replay_json(crafted)
    error = verdict["error"] if verdict else None
    if status != 2 or error is None or error["byteOffset"] != offset or words not in error["message"]:
        fail(f"{what}: replay status {status}, {error}; byte offset {offset} and \"{words}\" expected")

print("a 2.0 record whose kind was never stored: the recording is cut there, whatever its length says")
unstored = compact[:compact_calls[-1]["end"]] + b"\x00" + b"\xff" * 6
crafted = os.path.join(work, "crafted.tolmrec")
open(crafted, "wb").write(unstored)
status, verdict = replay_json(crafted)
if status != 0 or verdict is None or verdict["recordingCutAt"] != compact_calls[-1]["end"]:
    fail(f"an unstored kind after the last call: status {status}, {verdict and verdict.get('error')}, "
         f"cut at {verdict and verdict.get('recordingCutAt')}, {compact_calls[-1]['end']} expected")

print("a newer major version, random bytes, a missing file")
newer = bytearray(data)
newer[8 + 8] = 3
open(path, "wb").write(newer)
status, verdict = replay_json(path)
if status != 2 or verdict is None or "newer" not in verdict["error"]["message"] or verdict["error"]["byteOffset"] != 16:
    fail(f"a newer major version: status {status}, {verdict}")
rng = random.Random(19)
for trial in range(40):
    noise = bytes(rng.randrange(256) for _ in range(rng.randrange(0, 400)))
    if trial % 2:
        noise = data[:8 + 29] + noise  # a good header, then noise
    open(path, "wb").write(noise)
    status, out, err = run("dump", path)
    if status not in (0, 2):
        fail(f"dump of random bytes (trial {trial}): status {status}: {err}")
status, verdict = replay_json(os.path.join(work, "no-such.tolmrec"))
if status != 2 or verdict is None:
    fail(f"a missing recording: status {status}")
for bad in (("--calls", "9-3"), ("--no-such-option",)):
    status, verdict = replay_json(own, *bad)
    if status != 2 or verdict is None or not verdict["error"]["message"]:
        fail(f"replay {bad}: status {status}, {verdict}")

print("info: header, complete or cut, calls per slot, what was made, released and still live")
schemas = os.path.dirname(schema_path)
info_schema = json.load(open(os.path.join(schemas, "recording-info.schema.json")))
diff_schema = json.load(open(os.path.join(schemas, "recording-diff.schema.json")))
line_schema = json.load(open(os.path.join(schemas, "dump-line.schema.json")))



own_calls = [line for line in run("dump", own)[1].splitlines() if line.startswith("#")]
cut_own = os.path.join(work, "cut-own.tolmrec")
own_data = open(own, "rb").read()
own_records = records_of(own_data)
open(cut_own, "wb").write(own_data[:own_records[-3][0] + 5])  # two whole records lost, one cut
# recording | complete | cut at | still live at the end (identities)
infos = [
    (own, True, None, []),
    (cut_own, False, own_records[-3][0], None),
    # The host crashed with its driver live: its records end where the recorder's room begins.
    (crashed, False, next(at for at, kind, _ in records_of(open(crashed, "rb").read()) if kind == 0), ["driver 1"]),
]
for path, complete, cut_at, live in infos:
    status, info = verb_json(info_schema, "info", path)
    if status != 0 or info is None:
        fail(f"info {path}: status {status}")
        continue
    slots = {slot["slot"]: slot["calls"] for slot in info["slots"]}
    if (info["complete"], info["cutAt"]) != (complete, cut_at) or sum(slots.values()) != info["calls"]:
        fail(f"info {path}: complete {info['complete']}, cut at {info['cutAt']}, slots {slots}, calls {info['calls']}")
    if live is not None and [entry["identity"] for entry in info["liveAtEnd"]] != live:
        fail(f"info {path}: still live {info['liveAtEnd']}, {live} expected")
if slots_of_own := verb_json(info_schema, "info", own)[1]:
    counted = {slot["slot"]: slot["calls"] for slot in slots_of_own["slots"]}
    dumped = {}
    for line in own_calls:
        name = re.sub(r"^#\d+ (object \d+ (slot \d+ \w+)|([^(]+))\(.*", lambda m: "object " + m[2] if m[2] else m[3],
                      line)
        dumped[name] = dumped.get(name, 0) + 1
    if counted != dumped or slots_of_own["madeAndReleased"] != [
            {"kind": "driver", "made": 1, "released": 1}, {"kind": "object", "made": 1, "released": 1},
            {"kind": "vertex block", "made": 1, "released": 1}]:
        fail(f"info of zgxhost's session: {counted} against the dump's {dumped}; {slots_of_own['madeAndReleased']}")
text = run("info", crashed)[1]
if not re.search(r"^still live at the end:\n  driver 1, made in call 1 ZGX_CreateDriver\n", text, re.M):
    fail(f"info's text of a crashed host's recording: {text}")
status, info = verb_json(info_schema, "info", os.path.join(work, "no-such.tolmrec"))
if status != 2 or info is None or "no-such.tolmrec" not in info["error"]["message"]:
    fail(f"info of a missing recording: {status}, {info}")

print("diff: two recordings call by call, identities as identities, in the verdict's form")
answer_640 = next(payload for call in calls_of(own_data) if call["where"] == 1 and call["slot"] == 15
                  for _, item_kind, payload, _ in call["items"] if item_kind == RESULT)
other_answer = os.path.join(work, "other-answer.tolmrec")
# A number's value: its tag, then the number, 640 and 641 both in two bytes.
open(other_answer, "wb").write(own_data[:answer_640 + 1] + leb(641) + own_data[answer_640 + 1 + len(leb(640)):])
slot15 = next(int(line[1:].split()[0]) for line in own_calls if " Slot15(" in line)
# first | second | status | (call, slot, field, first, second) of the one difference, or None
diffs = [
    # Another process, other addresses: the same.
    (own, again, 0, None),
    (own, other_answer, 1, (slot15, "driver slot 15 Slot15", "answer", "640", "641")),
    (other_answer, own, 1, (slot15, "driver slot 15 Slot15", "answer", "641", "640")),
    # The last two calls are only in the first.
    (own, cut_own, 1, (int(own_calls[-2][1:].split()[0]), None, "the host's call (and 1 more after it)", None, "none")),
]
for first, second, want, one in diffs:
    status, verdict = verb_json(diff_schema, "diff", first, second)
    if verdict is None:
        continue
    got = [(d["call"], d["slot"], d["field"], d["first"], d["second"]) for d in verdict["differences"]]
    matches = one is None and not got or one is not None and len(got) == 1 and all(
        want_part is None or want_part == got_part for want_part, got_part in zip(one, got[0]))
    if status != want or not matches:
        fail(f"diff {os.path.basename(first)} {os.path.basename(second)}: status {status}, {got}")
    text_status, text, _ = run("diff", first, second)
    if text_status != want or not re.search(r"^\d+ calls compared, (no difference|1 difference)$", text, re.M):
        fail(f"diff {os.path.basename(first)} {os.path.basename(second)} as text: {text_status}, {text[-400:]}")
text = run("diff", own, other_answer)[1]
if f"call {slot15} driver slot 15 Slot15: answer: first 640, second 641\n" not in text:
    fail(f"diff's text names the answer otherwise: {text}")
if "is cut short at byte offset" not in " ".join(verb_json(diff_schema, "diff", own, cut_own)[1]["notes"]):
    fail("diff with a cut recording: no note that it is cut")
for bad in ((own, os.path.join(work, "no-such.tolmrec")), (own, "--no-such-option")):
    status, verdict = verb_json(diff_schema, "diff", *bad)
    if status != 2 or verdict is None or not verdict["error"]["message"]:
        fail(f"diff {bad}: status {status}, {verdict}")

print("dump --json: one object a line, each valid; --slot and --object pick the calls they name")
every_slot = sessions["every-slot"]


def dump_lines(*options):
    status, out, err = run("dump", every_slot, "--json", *options)
    lines = []
    for text in out.splitlines():
        try:
            line = json.loads(text)
            jsonschema.validate(line, line_schema)
            lines.append(line)
        except (ValueError, jsonschema.ValidationError) as error:
            fail(f"dump --json {options}: a line that is not valid ({error}): {text[:300]}")
    return status, lines


status, lines = dump_lines()
calls = [line for line in lines if line["line"] == "call"]
text_calls = [line for line in run("dump", every_slot)[1].splitlines() if line.startswith("#")]
if (status != 0 or [line["line"] for line in (lines[0], lines[-1])] != ["header", "end"] or
        [f"#{call['call']} " for call in calls] != [line.split()[0] + " " for line in text_calls]):
    fail(f"dump --json: status {status}, {len(calls)} calls against {len(text_calls)} in the text")
if not any(item["kind"] == "pointer" for call in calls for item in call["items"]):
    fail("dump --json: no pointer item in the every-slot session")
# --slot, --object | which calls of the whole dump
on_object_1 = lambda call: "object 1" in [call["target"], *call["arguments"], call["result"]]
filters = [
    (("--slot", "25"), lambda call: call["slot"] == "driver slot 25 SetCamera"),
    (("--slot", "SetCamera"), lambda call: call["slot"] == "driver slot 25 SetCamera"),
    (("--slot", "object:11"), lambda call: call["slot"] == "object slot 11 DoCommand"),
    (("--slot", "ZGX_CreateDriver"), lambda call: call["slot"] == "ZGX_CreateDriver"),
    (("--object", "1"), on_object_1),
    (("--object", "1", "--slot", "DoCommand", "--calls", "190-"),
     lambda call: on_object_1(call) and call["slot"] == "object slot 11 DoCommand" and call["call"] >= 190),
]
for options, wanted in filters:
    status, picked = dump_lines(*options)
    expected_calls = [call["call"] for call in calls if wanted(call)]
    if status != 0 or not expected_calls or [line["call"] for line in picked if line["line"] == "call"] != expected_calls:
        fail(f"dump {options}: status {status}, {[line.get('call') for line in picked]}, {expected_calls} expected")
for bad in (("--slot", "178"), ("--slot", "object:12"), ("--slot", "object:"), ("--slot", "NoSuchSlot"),
            ("--object", "0"), ("--object", "one")):
    status, out, err = run("dump", every_slot, *bad)
    if status != 2 or bad[1] not in err or out:
        fail(f"dump {bad}: status {status}, {out[:100]} {err}")

print("help VERB and VERB --help: each verb's own options and exit statuses")
for verb, own_words, not_words in (("replay", "0  no difference", "every check held"),
                                   ("dump", "--json", "every check held"),
                                   ("info", "--json", "every check held"),
                                   ("diff", "1  differences", "every check held")):
    status, help_text, _ = run("help", verb)
    if status != 0 or own_words not in help_text or not_words in help_text or help_text != run(verb, "--help")[1]:
        fail(f"help {verb}: status {status}: {help_text[-600:]}")
status, _, err = run("help", "no-such-verb")
if status != 2 or "no-such-verb" not in err:
    fail(f"help of a verb that does not exist: status {status}, {err}")

print("failures:", len(failures))
sys.exit(1 if failures else 0)
