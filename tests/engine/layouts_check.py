# Reads cutbench's JSON and checks that every layout number stands for one content: the stock
# group and the multiset of piece groups of its bars. Prints a tuple: layout numbers with more
# than one content, variant numbers with more than one, whether ResLayouts is the number of
# distinct contents, and whether ResCuts is the sum of the pieces of one bar per layout.
import collections
import json
import sys

d = json.load(open(sys.argv[1]))
pieces = collections.defaultdict(list)
for group, stock in zip(d["PartItemGroup"], d["PartItemStock"]):
    if stock > 0:
        pieces[stock].append(group)
content = {s: (d["StockItemGroup"][s - 1], tuple(sorted(g))) for s, g in pieces.items()}


def mixed(numbers):
    seen = collections.defaultdict(set)
    for s, n in enumerate(numbers, 1):
        if n > 0:
            seen[n].add(content.get(s))
    return sum(len(v) > 1 for v in seen.values())


cuts = {}
for s, n in enumerate(d["StockItemLayout"], 1):
    if n > 0:
        cuts.setdefault(n, len(content[s][1]))
print((mixed(d["StockItemLayout"]), mixed(d["StockItemVariant"]),
       d["ResLayouts"] == len(set(content.values())), d["ResCuts"] == sum(cuts.values())))
