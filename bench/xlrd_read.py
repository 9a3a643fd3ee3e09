# Reads a workbook with xlrd and prints the time the read took and the cells it holds as JSON:
# {"ms", "cells"}. Usage: python3 xlrd_read.py FILE
import sys
import time

import xlrd

start = time.perf_counter()
book = xlrd.open_workbook(sys.argv[1])
cells = sum(sheet.nrows * sheet.ncols for sheet in book.sheets())
ms = (time.perf_counter() - start) * 1000
print('{"ms": %.1f, "cells": %d}' % (ms, cells))
