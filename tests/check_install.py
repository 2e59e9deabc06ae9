"""Installs the build into a scratch prefix and checks what the desktop reads:
the icon at every size under hicolor, named after the app id and of its stated
size, a desktop entry and metainfo that the freedesktop and AppStream
validators accept (where they are installed), the README the manual pages
point to, and manual pages that render without a stray space before a
full stop or comma.

    check_install.py BUILD-DIR APP-ID
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

SIZES = (16, 32, 48, 64, 128, 256)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def main(build, app_id):
    failures = []
    with tempfile.TemporaryDirectory() as prefix:
        subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True,
                       stdout=subprocess.DEVNULL)
        icons = os.path.join(prefix, "share", "icons", "hicolor")
        for n in SIZES:
            path = os.path.join(icons, f"{n}x{n}", "apps", f"{app_id}.png")
            size = png_size(path) if os.path.exists(path) else None
            print(f"{n}x{n}: {size}")
            if size != (n, n):
                failures.append(f"{path}: {size}, not {n}x{n}")
        svg = os.path.join(icons, "scalable", "apps", f"{app_id}.svg")
        if not os.path.exists(svg) or b"<svg" not in open(svg, "rb").read():
            failures.append(f"{svg}: no SVG")
        desktop = os.path.join(prefix, "share", "applications", f"{app_id}.desktop")
        metainfo = os.path.join(prefix, "share", "metainfo", f"{app_id}.metainfo.xml")
        for tool, path in ((["desktop-file-validate"], desktop),
                           (["appstreamcli", "validate", "--no-net"], metainfo)):
            if not shutil.which(tool[0]):
                print(f"{tool[0]} is not installed: {os.path.basename(path)} not validated")
                continue
            out = subprocess.run([*tool, path], capture_output=True, text=True)
            print(f"{tool[0]}: {out.returncode}", (out.stdout + out.stderr).strip())
            if out.returncode != 0:
                failures.append(f"{tool[0]} rejects {path}")
        readme = os.path.join(prefix, "share", "doc", "xihadou", "README.md")
        if not os.path.exists(readme):
            failures.append(f"{readme}: missing, though the manual pages send readers there")
        for page in (os.path.join(prefix, "share", "man", "man6", "xihadou.6"),
                     os.path.join(prefix, "share", "man", "zh_CN", "man6", "xihadou.6")):
            if not shutil.which("groff"):
                print("groff is not installed: the manual pages are not rendered")
                break
            out = subprocess.run(["groff", "-k", "-man", "-Tutf8", "-ww", "-z", page], capture_output=True, text=True)
            text = subprocess.run(["groff", "-k", "-man", "-Tutf8", "-P", "-cbou", page], capture_output=True,
                                  text=True).stdout
            stray = re.findall(r"\S+ [.,](?:\s|$)", text)
            print(f"{page}: {out.returncode}", out.stderr.strip(), f"stray spaces: {stray}")
            if out.returncode != 0 or out.stderr.strip() or stray:
                failures.append(f"{page}: {out.stderr.strip()} {stray}")
    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
