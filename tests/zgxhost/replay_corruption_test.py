#!/usr/bin/env python3
"""A real recording with one field changed a row at a time: each change that would make the
replay write, read or allocate where it must not is refused with exit status 2 and the byte
offset of the item that holds the field, whether zgxhost finds it before the replay's process
starts or that process finds it during the call; a change that another module could have made
is the one difference it names; a host record that the file describes shorter than the module
may reach is made long enough, and the replay holds. The recording is zgxhost's own session, as the recorder wrote
it, with the size of each block the release frees.

Usage: replay_corruption_test.py RECORDING [--rows NAME,...] ZGXHOST...
  ZGXHOST may be a wrapper and its program (wine-run.sh zgxhost.exe).
"""
import json
import os
import struct
import subprocess
import sys
import tempfile

arguments = sys.argv[1:]
recording = arguments.pop(0)
chosen = None
if arguments[0] == "--rows":
    chosen = set(arguments[1].split(","))
    arguments = arguments[2:]
zgxhost = arguments
original = open(recording, "rb").read()

READ, POINTER, ARGUMENT, WRITTEN, FREED, BLOCK_SIZE = 2, 3, 1, 5, 8, 11
NUMBER, DRIVER, OBJECT, BLOCK_DATA, HOST_BLOCK, MODULE_RECORD = 0, 2, 3, 5, 6, 7


def calls(data):
    """Each call record: its offset, sequence, slot and items as (offset, kind, payload offset)."""
    found, at = [], 8
    while at + 8 <= len(data):
        kind, length = struct.unpack_from("<II", data, at)
        if kind == 2:
            sequence, _, _, slot = struct.unpack_from("<IBBH", data, at + 8)
            items, item = [], at + 28
            while item < at + 8 + length:
                item_kind, item_length = struct.unpack_from("<II", data, item)
                items.append((item, item_kind, item + 8))
                item += 8 + item_length
            found.append({"at": at, "sequence": sequence, "slot": slot, "items": items})
        at += 8 + length
    return found


def value(data, at):
    return struct.unpack_from("<III", data, at)


def call_of(data, sequence):
    return next(call for call in calls(data) if call["sequence"] == sequence)


def item_of(data, sequence, kind, test=lambda at: True):
    return next(item for item, item_kind, payload in call_of(data, sequence)["items"]
                if item_kind == kind and test(payload))


def put(data, at, *words):
    changed = bytearray(data)
    struct.pack_into("<" + "I" * len(words), changed, at, *words)
    return bytes(changed)


# The session's calls: 7 SetCamera(host block 6), 10 BuildVertexBlock(host block 7, object 1,
# 0), 14 the object's release.
def read_at_a_number(data):
    item = item_of(data, 7, READ)
    return put(data, item + 8, NUMBER, 0x41414141, 0), item


def read_offset_near_the_top(data):
    item = item_of(data, 7, READ)
    return put(data, item + 16, 0xFFFFFFF0), item


def read_over_the_objects_table(data):
    item = item_of(data, 14, READ, lambda at: value(data, at)[0] == OBJECT)
    return put(data, item + 16, 0), item


def read_length_past_the_file(data):
    item = item_of(data, 7, READ)
    # The parser stops where the bytes would start.
    return put(data, item + 20, 0x7FFFFFFF), item + 24


def block_size_of_2_gb(data):
    item = item_of(data, 14, BLOCK_SIZE)
    return put(data, item + 20, 0x80000000), item


def argument_offset_of_2_gb(data):
    item = item_of(data, 7, ARGUMENT)
    return put(data, item + 16, 0x7FFFFFFF), item


def argument_number_for_an_address(data):
    item = item_of(data, 7, ARGUMENT)
    return put(data, item + 8, NUMBER, 0x41414141, 0), item


def argument_the_driver_for_a_record_of_words(data):
    # The module would read the camera from its own driver, and SetCamera's like write over it.
    item = item_of(data, 7, ARGUMENT)
    return put(data, item + 8, DRIVER, 1, 0), item


def object_cleared_as_a_record(data):
    # A call of ObjSlot8 on object 1 with the object itself as the record to clear, put before
    # call 11: the module clears the object's table, and call 11 on it would go through nulls.
    argument = struct.pack("<II", ARGUMENT, 12) + struct.pack("<III", OBJECT, 1, 0)
    payload = struct.pack("<IBBH", 10, 2, 0, 8) + struct.pack("<III", OBJECT, 1, 0) + argument
    at = call_of(data, 11)["at"]
    changed = data[:at] + struct.pack("<II", 2, len(payload)) + payload + data[at:]
    end = len(changed) - 12  # the end record, which counts the calls
    changed = put(changed, end + 8, struct.unpack_from("<I", changed, end + 8)[0] + 1)
    return changed, call_of(changed, 11)["at"] + 16


def driver_called_after_its_deletion(data):
    # Call 5 (Slot15 on driver 1) made again after ZGX_DeleteDriver, call 15: the driver's
    # memory is the module's heap's again, and the call would go through whatever lies there.
    again = call_of(data, 5)
    length = struct.unpack_from("<I", data, again["at"] + 4)[0]
    record = bytearray(data[again["at"]:again["at"] + 8 + length])
    struct.pack_into("<I", record, 8, 16)
    last = call_of(data, 15)
    at = last["at"] + 8 + struct.unpack_from("<I", data, last["at"] + 4)[0]
    changed = data[:at] + bytes(record) + data[at:]
    end = len(changed) - 12  # the end record, which counts the calls
    changed = put(changed, end + 8, struct.unpack_from("<I", changed, end + 8)[0] + 1)
    return changed, at + 16


def target_ordinal_never_made(data):
    call = call_of(data, 14)
    return put(data, call["at"] + 20, 9), call["at"] + 16


def target_ordinal_far_past_those_made(data):
    # Refused at the end as the near ordinal is, and never made room for.
    call = call_of(data, 14)
    return put(data, call["at"] + 20, 0xFFFFFFF0), call["at"] + 16


# Call 5, Slot15() answering 640, names nothing but its driver, which is checked all the same.
def number_call_target(data, ordinal, offset):
    call = call_of(data, 5)
    return put(data, call["at"] + 20, ordinal, offset), call["at"] + 16


def number_call_on_a_driver_never_made(data):
    return number_call_target(data, 9, 0)


def number_call_on_driver_0(data):
    return number_call_target(data, 0, 0)


def number_call_inside_its_driver(data):
    return number_call_target(data, 1, 4)


def driver_slot_on_a_host_block(data):
    call = call_of(data, 7)
    return put(data, call["at"] + 16, HOST_BLOCK, 1, 0), call["at"] + 16


def pointer_where_a_module_record(data):
    item = item_of(data, 10, POINTER, lambda at: struct.unpack_from("<I", data, at)[0] == 0)
    # The driver's name, 13 bytes: the word at +12 is not all in it.
    return put(data, item + 12, MODULE_RECORD, 1), item


def pointer_what_a_number(data):
    item = item_of(data, 10, POINTER, lambda at: struct.unpack_from("<I", data, at)[0] == 0)
    return put(data, item + 24, NUMBER, 0x41414141, 0), item


def pointer_offset_near_the_top(data):
    item = item_of(data, 10, POINTER, lambda at: struct.unpack_from("<I", data, at)[0] == 0)
    return put(data, item + 20, 0xFFFFFFF0), item


def pointer_where_astride_two_words(data):
    item = item_of(data, 14, POINTER, lambda at: value(data, at + 4)[0] == OBJECT and value(data, at + 4)[2] == 52)
    return put(data, item + 20, 53), item


def view_projection_past_its_type(data):
    item = item_of(data, 8, WRITTEN, lambda at: value(data, at)[0] == MODULE_RECORD)
    # Its 64 bytes from +4: a Matrix4 is 64 bytes, whatever the module.
    return put(data, item + 16, 4), item


def record_answered_by_a_slot_of_none(data):
    call = call_of(data, 9)
    result = next(item for item, kind, _ in call["items"] if kind == 4)
    return put(data, result + 8, MODULE_RECORD, 1, 0), call["at"]


def lengthened(data, sequence, kind, test, extra):
    """The item with `extra` bytes after its own, its call record and its byte count widened."""
    call = call_of(data, sequence)
    item = item_of(data, sequence, kind, test)
    length, = struct.unpack_from("<I", data, item + 4)
    count, = struct.unpack_from("<I", data, item + 20)
    end = item + 8 + length
    changed = put(put(put(data, call["at"] + 4, struct.unpack_from("<I", data, call["at"] + 4)[0] + len(extra)),
                      item + 4, length + len(extra)), item + 20, count + len(extra))
    return changed[:end] + extra + changed[end:]


# Another module's name may be longer than this one's: the replay reads this module's up to its
# zero, and names the length.
def name_longer_than_the_module_made(data):
    return lengthened(data, 4, WRITTEN, lambda at: True, b"XXXX"), "gave back module record 1, its length"


# Found by the replay's process: what the mesh's own bytes say, followed through its pointers.
def build_group_count_huge(data):
    first = item_of(data, 10, READ)  # the mesh's group count
    groups = item_of(data, 10, POINTER, lambda at: value(data, at + 4)[2] == 12)
    return put(data, first + 24, 0x10000000), groups


def build_index_far_away(data):
    indices = item_of(data, 10, READ, lambda at: struct.unpack_from("<I", data, at + 12)[0] == 96)
    where = value(data, indices + 8)
    # The group whose indices these are: its vertex array's pointer word is 4 bytes before.
    index_word = item_of(data, 10, POINTER, lambda at: value(data, at + 16)[:2] == where[:2])
    group = value(data, index_word + 12)
    vertices_word = item_of(data, 10, POINTER, lambda at: value(data, at + 4) == (group[0], group[1], group[2] - 4))
    return put(data, indices + 24, 0x7FFFFFFF), vertices_word


def build_vertices_over_the_mesh(data):
    # Group 2's vertices are the mesh record itself: its entries put back there would change the
    # group count that the build read.
    item = item_of(data, 10, POINTER, lambda at: value(data, at + 4) == (HOST_BLOCK, 8, 48))
    entries = item_of(data, 10, WRITTEN, lambda at: value(data, at)[0] == BLOCK_DATA)
    return put(data, item + 28, 7, 0), entries


# What the module may touch, made as big as it may go there, whatever the file says of it.
def block_data_copied_into_a_request(data):
    # The buffer word of the second request leads to the first request's 16 bytes: the copy of
    # the block's 432 bytes goes there, and the buffer that the recording names stays unwritten.
    item = item_of(data, 12, POINTER, lambda at: value(data, at + 4) == (HOST_BLOCK, 13, 12))
    return put(data, item + 28, 12), "gave back host block 14"


def members_counted_past_their_array(data):
    # The node's members array holds one entry (the replay makes 16 bytes of it); the module
    # reads 5 entries and moves the last.
    item = item_of(data, 14, READ, lambda at: value(data, at) == (HOST_BLOCK, 23, 4))
    return put(data, item + 24, 5), None


def members_counted_past_the_memory_bound(data):
    item = item_of(data, 14, READ, lambda at: value(data, at) == (HOST_BLOCK, 23, 4))
    return put(data, item + 24, 0x40000000), item


def node_buffer_inside_a_block(data):
    # The release frees an address 8 bytes into host block 27: refused, and named.
    item = item_of(data, 14, POINTER, lambda at: value(data, at + 4) == (HOST_BLOCK, 25, 104))
    return put(data, item + 32, 8), "free 8"


def node_buffer_in_the_nodes_own_block(data):
    # The release would free the node as its buffer, then read the node: refused at the word.
    item = item_of(data, 14, POINTER, lambda at: value(data, at + 4) == (HOST_BLOCK, 25, 104))
    return put(data, item + 28, 25, 0), item


rows = [read_at_a_number, read_offset_near_the_top, read_over_the_objects_table, read_length_past_the_file,
        block_size_of_2_gb, argument_offset_of_2_gb, argument_number_for_an_address,
        argument_the_driver_for_a_record_of_words, object_cleared_as_a_record, driver_called_after_its_deletion,
        target_ordinal_never_made,
        target_ordinal_far_past_those_made, number_call_on_a_driver_never_made, number_call_on_driver_0,
        number_call_inside_its_driver,
        driver_slot_on_a_host_block, pointer_where_a_module_record, pointer_what_a_number,
        pointer_offset_near_the_top, pointer_where_astride_two_words, view_projection_past_its_type,
        record_answered_by_a_slot_of_none, name_longer_than_the_module_made, build_group_count_huge,
        build_index_far_away, build_vertices_over_the_mesh, block_data_copied_into_a_request, members_counted_past_their_array,
        members_counted_past_the_memory_bound, node_buffer_inside_a_block,
        node_buffer_in_the_nodes_own_block]

failures = []
# In the working folder, by a relative name, which a Windows build under Wine reads as well.
work = os.path.relpath(tempfile.mkdtemp(prefix="replay-corruption-", dir="."))
done = subprocess.run([*zgxhost, "replay", recording, "--json"], capture_output=True, text=True, timeout=600)
if done.returncode != 0:
    failures.append(f"the recording itself: status {done.returncode}: {done.stdout[-400:]} {done.stderr[-400:]}")
for row in rows:
    if chosen is not None and row.__name__ not in chosen:
        continue
    # A row gives the byte offset of a refusal, the field of the one difference, or None for a
    # replay that holds.
    corrupted, expected = row(original)
    wanted = (0, []) if expected is None else (1, [expected]) if isinstance(expected, str) else (2, expected)
    path = os.path.join(work, row.__name__ + ".tolmrec")
    open(path, "wb").write(corrupted)
    done = subprocess.run([*zgxhost, "replay", path, "--json"], capture_output=True, text=True, timeout=600)
    try:
        verdict = json.loads(done.stdout)
        if wanted[0] != 2:
            got = (done.returncode, [difference["field"] for difference in verdict["differences"]])
        else:
            got = (done.returncode, verdict["error"] and verdict["error"]["byteOffset"])
    except (ValueError, KeyError, TypeError):
        got = (done.returncode, done.stdout[-300:] + done.stderr[-300:])
    print(f"{row.__name__}: status {got[0]}, {got[1]}")
    if got != wanted:
        failures.append(f"{row.__name__}: status {got[0]} with {got[1]}, not {wanted[0]} with {wanted[1]}: "
                        f"{done.stdout[-400:]}")
    os.remove(path)
os.rmdir(work)
for failure in failures:
    print("FAIL:", failure)
print("failures:", len(failures))
sys.exit(1 if failures else 0)
