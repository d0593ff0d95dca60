"""Prints the data records of Intel HEX files as the intelhex package reads them.

For each file named on the command line: a line "file <name>", then one line
per data record in file order, "<absolute start address> <byte> <byte> ...",
all in hexadecimal. Each record is handed to the reader on its own, after
every earlier record that holds no data (the upper address records, and an end
record, after which the reader reads nothing), so that overlapping records do
not trip the reader's overlap check and each record's bytes stay apart: the
caller then maps every record into its memory by the record's start address.
A file or record the reader rejects prints "error <line> <reason>".
"""
import io
import sys

from intelhex import IntelHex


def read(lines):
    reader = IntelHex()
    reader.loadhex(io.StringIO("".join(lines) + ":00000001FF\n"))
    return reader


def print_records(name):
    print("file", name)
    with open(name, newline=None) as stream:
        lines = [line for line in stream if line.startswith(":")]
    context = []
    for number, line in enumerate(lines, 1):
        try:
            alone = read(context + [line])
        except Exception as error:  # the reader's own record errors
            print("error", number, type(error).__name__)
            continue
        addresses = alone.addresses()
        if addresses:
            start = addresses[0]
            data = " ".join("%02X" % alone[address] for address in range(start, start + len(addresses)))
            print("%X %s" % (start, data))
        elif alone.start_addr is None:
            context.append(line)


for file_name in sys.argv[1:]:
    print_records(file_name)
