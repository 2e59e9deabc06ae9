"""The package lists of scripts/ and the Debian package's own relations say
the same: what builds the program is the package's Build-Depends, what the
tests add is the Build-Depends its tests need, and what the program needs to
run is in the package's Depends and Recommends (first choices).

    check_package_lists.py SOURCE-DIR
"""
import os
import re
import sys


def listed(path):
    with open(path) as f:
        return {line.split("#")[0].strip() for line in f} - {""}


def relations(control, field):
    """{name: profile restriction or ""} of the first alternatives of a field
    of debian/control, summed over its paragraphs."""
    with open(control) as f:
        text = f.read()
    found = {}
    for value in re.findall(rf"^{field}:((?:.*\n)(?:[ \t].*\n)*)", text, re.M):
        for item in value.replace("\n", " ").split(","):
            first = item.split("|")[0].strip()
            if not first or first.startswith("${"):
                continue
            name = re.match(r"[a-z0-9][a-z0-9+.-]*", first).group(0)
            profile = re.search(r"<([^>]*)>", first)
            found[name] = profile.group(1) if profile else ""
    return found


def main(source):
    scripts = os.path.join(source, "scripts")
    run = listed(os.path.join(scripts, "packages.txt"))
    build = listed(os.path.join(scripts, "packages-build.txt"))
    test = listed(os.path.join(scripts, "packages-test.txt"))
    control = os.path.join(source, "debian", "control")
    build_depends = relations(control, "Build-Depends")
    needed = {n for n, p in build_depends.items() if not p and n != "debhelper-compat"}
    for_checks = {n for n, p in build_depends.items() if p == "!nocheck"}
    at_run_time = set(relations(control, "Depends")) | set(relations(control, "Recommends"))
    failures = []

    def differ(what, a, b):
        if a != b:
            failures.append(f"{what}: only in the first {sorted(a - b)}, only in the second {sorted(b - a)}")

    differ("packages-build.txt (less build-essential) and Build-Depends", build - {"build-essential"}, needed)
    differ("Build-Depends <!nocheck> not in the run or test lists", for_checks - run - test, set())
    differ("Depends and Recommends not in packages.txt", at_run_time - run, set())
    for failure in failures:
        print("FAIL:", failure)
    print(f"{len(run)} to run, {len(build)} to build, {len(test)} for the tests; "
          f"{len(needed)} Build-Depends, {len(at_run_time)} run-time relations")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
