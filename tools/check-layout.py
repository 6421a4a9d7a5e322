#!/usr/bin/env python3
"""Checks that every library includes only its own headers and those of the libraries below it.

Usage: check-layout.py ROOT LIBRARY=FOLDER[,FOLDER...] ...
The libraries are given bottom first, as CMakeLists.txt defines them; folders are
relative to ROOT. A quoted include is resolved by its file name (no two headers
share one); a name that no library holds (a system or generated header) is not
checked. Before the tree, the check is run on a probe: the lowest library's first
file made to include a header of the highest, which must be reported.

Also checks that the library folders that VrmSourcePath leaves out of recorded
paths are exactly the libraries' folders under Core/src and Framework/src.
Prints each violation as "file:line: includes NAME of LIBRARY, above LIBRARY"
and exits with 1 when there is one.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
EXTENSIONS = ('.h', '.hpp', '.cpp', '.c', '.inc')


def files_of(root, folder):
    base = os.path.join(root, folder)
    return sorted(os.path.join(folder, n) for n in os.listdir(base)
                  if n.endswith(EXTENSIONS) and os.path.isfile(os.path.join(base, n)))


def includes_of(root, path):
    with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                yield number, m.group(1)


def violations(libraries, files, includes):
    """libraries: names bottom first; files: {path: library}; includes(path) -> (line, name)."""
    rank = {name: i for i, name in enumerate(libraries)}
    holder = {}
    for path, library in files.items():
        holder.setdefault(os.path.basename(path), library)
    found = []
    for path in sorted(files):
        library = files[path]
        for number, name in includes(path):
            target = holder.get(os.path.basename(name))
            if target is not None and rank[target] > rank[library]:
                found.append(f'{path}:{number}: includes {name} of {target}, above {library}')
    return found


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    root = argv[1]
    libraries, files = [], {}
    for spec in argv[2:]:
        name, _, folders = spec.partition('=')
        libraries.append(name)
        for folder in folders.split(','):
            for path in files_of(root, folder):
                files[path] = name
    read = lambda path: includes_of(root, path)

    # The probe: a file of the lowest library including a header of the highest.
    lowest = next(p for p in sorted(files) if files[p] == libraries[0])
    highest = next(p for p in sorted(files) if files[p] == libraries[-1] and p.endswith('.h'))
    probe = lambda path: [(0, os.path.basename(highest))] if path == lowest else read(path)
    if not any(v.startswith(lowest + ':0:') for v in violations(libraries, files, probe)):
        print(f'the check missed a probe: {lowest} including {highest}')
        return 1

    found = violations(libraries, files, read)

    # The folders recorded paths leave out.
    with open(os.path.join(root, 'Core/src/foundation/VrmAssert.cpp'), encoding='utf-8') as f:
        text = f.read()
    m = re.search(r'kLibraryFolders\[\]\s*=\s*\{([^}]*)\}', text)
    listed = set(re.findall(r'"([^"]+)"', m.group(1))) if m else set()
    folders = {os.path.basename(folder) for spec in argv[2:] for folder in spec.partition('=')[2].split(',')
               if os.path.dirname(folder) in ('Core/src', 'Framework/src')}
    folders.discard('platform')
    if listed != folders:
        found.append(f'VrmAssert.cpp: kLibraryFolders {sorted(listed)} differs from the libraries\' folders '
                     f'{sorted(folders)}')

    for line in found:
        print(line)
    print(f'{len(files)} files in {len(libraries)} libraries, {len(found)} violations')
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
