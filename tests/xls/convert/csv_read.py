"""Reads a separated-values file with Python's csv module and prints its rows as UTF-8:
fields separated by U+001F, rows ended by U+001E.
Usage: csv_read.py FILE ENCODING DELIMITER(comma|tab)"""
import csv
import sys

path, encoding, delimiter = sys.argv[1], sys.argv[2], sys.argv[3]
with open(path, newline="", encoding=encoding) as f:
    rows = list(csv.reader(f, delimiter="\t" if delimiter == "tab" else ","))
out = "".join("\x1f".join(row) + "\x1e" for row in rows)
sys.stdout.buffer.write(out.encode("utf-8"))
