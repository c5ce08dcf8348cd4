#!/usr/bin/env python3
"""Fails when the files of a folder include each other in a cycle.

A header and its source count as one component (Navigator.h + Navigator.cpp);
A depends on B when a file of A includes B's header. A cycle of components
ties their files together so that none can be read, built or tested alone.
The main window's parts (MainForm*.cpp) and the project file's sources
(ProjectFile*.cpp) belong to the component of their header.
"""
import collections
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)\.h"', re.M)
GROUPS = [("app/shell/MainForm", "app/shell/MainForm"), ("app/project/ProjectFile", "app/project/Project")]


def component(path):
    for prefix, name in GROUPS:
        if path.startswith(prefix):
            return name
    return path


def cycles(folder):
    edges = collections.defaultdict(set)
    for root, _, files in os.walk(folder):
        for name in files:
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(root, name)
            source = component(path.rsplit(".", 1)[0])
            with open(path, encoding="utf-8", errors="replace") as text:
                for target in INCLUDE.findall(text.read()):
                    target = component(target)
                    if target.startswith(folder + "/") and target != source:
                        edges[source].add(target)
    # Tarjan's strongly connected components, without recursion.
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for start in list(edges):
        if start in index:
            continue
        work = [(start, iter(sorted(edges[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges.get(child, ())))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                members = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    members.append(member)
                    if member == node:
                        break
                if len(members) > 1:
                    found.append(sorted(members))
    return found


def main():
    status = 0
    for folder in sys.argv[1:]:
        for members in cycles(folder):
            print("Include cycle in %s/: %s" % (folder, " -> ".join(members)))
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
