#!/usr/bin/python3
"""Checks that includes point down the layers of the source tree.

Every quoted include names its folder ("base/convert.h"); a folder may include
only from itself and the folders below it, as the table says. A folder's own
tests/ may also use the shared test helpers and the built-in media. Generated
Ui classes stay out of headers.

Usage: check_layers.py SOURCE_DIR
"""
import os
import re
import sys

# Folder: the folders its code may include from, besides itself. A folder
# inside another is a layer of its own: sound/module/ is the sound module,
# which the program's side in sound/ only loads, never includes.
BELOW = {
    'base': set(),
    'mediagen': set(),
    'media': {'base'},
    'sound': {'base'},
    'sound/module': {'base', 'sound'},
    'tools': {'base'},
    'about': {'base', 'media'},
    'picture': {'base'},
    'game': {'base', 'media', 'picture'},
    'app': {'base', 'media', 'sound', 'tools', 'about', 'picture', 'game'},
}
# Test and benchmark folders sit outside the layers and may use any of them.
ANYTHING = {'tests', 'bench'}
# What a folder's own tests/ may use besides its folder's allowance.
FOR_TESTS = {'tests', 'media'}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def layer(path):
    """The innermost layer a file or an include lies in."""
    parts = path.split('/')
    return next(('/'.join(parts[:n]) for n in range(len(parts) - 1, 0, -1) if '/'.join(parts[:n]) in BELOW),
                parts[0])


def problems(root):
    for top in sorted(set(BELOW) | ANYTHING):
        if '/' in top:
            continue  # walked with its outer folder
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith(('.h', '.cpp')):
                    continue
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, root)
                in_tests = '/tests/' in '/' + os.path.relpath(folder, root) + '/'
                here = top if in_tests or top in ANYTHING else layer(rel)
                with open(path, encoding='utf-8') as f:
                    text = f.read()
                for included in INCLUDE.findall(text):
                    if included.startswith('ui_'):
                        if name.endswith('.h'):
                            yield f'{rel}: "{included}" in a header; forward-declare the Ui class'
                        continue
                    if included.endswith('.moc'):
                        continue
                    if '/' not in included:
                        yield f'{rel}: "{included}" does not name its folder'
                        continue
                    where = layer(included)
                    if top in ANYTHING or where == here or (in_tests and where.split('/')[0] == top):
                        continue
                    allowed = BELOW[here] | (FOR_TESTS if in_tests else set())
                    if where not in allowed:
                        yield f'{rel}: includes "{included}", but {here}/ may use only ' \
                              f'{", ".join(sorted(allowed)) or "itself"}'


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..')
    found = list(problems(root))
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main())
