#!/usr/bin/python3
"""release_zip_check.py ZIP PACKER README LICENSE PANELSIM PREVIEW_DIR MODULE.gau...
release_zip_check.py --readme README.txt MODULE...

Checks the release zip the build packed: its entries in their fixed order, each module byte for
byte as built, panelsim.exe as built, every entry at the fixed date, the pilots' README with CR LF line ends and the
panel.cfg lines that place the gauges, every module in each part that lists them (its files, its
sections, the files to copy, the lines placing them and their widths, the previews) and every
picture in its Previews. Then packs the same inputs again, from copies with fresh
timestamps and another mode, and requires the very same bytes. Exit 0 when all holds."""
import filecmp
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

FIXED_DATE = (2026, 1, 1, 0, 0, 0)
# Where each module must appear in the pilots' README, and where the build takes its line from.
README_PARTS = [
    ("list of files", lambda n: rf"^  Gauges\\{n}\.gau ", "its folder's pilots.txt"),
    ("sections", lambda n: rf"^{n}: ", "its folder's pilots.txt"),
    ("files to copy (Installing, step 1)", lambda n: rf"^     {n}\.gau$", "the registered modules"),
    ("panel.cfg lines (Installing, step 2)", lambda n: rf"^     gaugeNN={n}, x, y$", "the registered modules"),
    ("examples (Installing, step 2)", lambda n: rf"^     gauge\d\d={n}, \d+, \d+$", "the registered modules"),
    ("default widths (Installing, step 2)", lambda n: rf"^     {n} +\d+$", "its DEFAULT_SIZE"),
    ("Previews", lambda n: rf"^  \S+\.png +{n} ", "its gauge_preview(... ABOUT TEXT ...)"),
]


def readme_problems(text, names, pngs):
    """What the pilots' README (text with LF line ends) lacks: a part without a module's line, a
    picture of the zip missing from the Previews list."""
    import re
    problems = []
    for name in names:
        for what, pattern, source in README_PARTS:
            if not re.search(pattern(re.escape(name)), text, re.M):
                problems.append(f"README.txt: {name} is not in its {what}; the release README takes it from {source}")
    for png in pngs:
        if not re.search(rf"^  {re.escape(png)} ", text, re.M):
            problems.append(f"README.txt: Previews/{png} is not in its Previews list")
    return problems


def problems_of(zip_path, readme, licence, panelsim, previews, modules):
    problems = []
    pngs = sorted(os.path.basename(p) for p in glob.glob(os.path.join(previews, "*.png")))
    gauges = [(f"Gauges/{os.path.basename(m)}", m) for m in modules]
    expected = ["README.txt", "LICENSE.txt"] + [name for name, _ in gauges] + ["panelsim.exe"]
    expected += [f"Previews/{p}" for p in pngs]
    with zipfile.ZipFile(zip_path) as z:
        names = z.namelist()
        if names != expected:
            problems.append(f"entries {names}, expected {expected}")
        for info in z.infolist():
            if info.date_time != FIXED_DATE:
                problems.append(f"{info.filename}: dated {info.date_time}, not {FIXED_DATE}")
        for name, built in gauges + [("panelsim.exe", panelsim)] + \
                [(f"Previews/{p}", os.path.join(previews, p)) for p in pngs]:
            with open(built, "rb") as f:
                if name in names and z.read(name) != f.read():
                    problems.append(f"{name}: differs from {built}")
        if "README.txt" in names:
            text = z.read("README.txt")
            if b"\n" in text.replace(b"\r\n", b""):
                problems.append("README.txt: a line ends in LF alone, not CR LF")
            with open(readme, "rb") as f:
                if text.replace(b"\r\n", b"\n") != f.read():
                    problems.append("README.txt: is not the pilots' README")
            if b"panelsim panel" not in text:
                problems.append("README.txt: lacks 'panelsim panel'")
            names = [os.path.splitext(os.path.basename(m))[0] for m in modules]
            problems += readme_problems(text.decode("latin-1").replace("\r\n", "\n"), names, pngs)
            if b"gaugeNN=Verrack!" in text:
                problems.append("README.txt: tells the pilot to write the FILE!GAUGE form, which FS98 does not read")
        if "LICENSE.txt" in names:
            with open(licence, "rb") as f:
                if z.read("LICENSE.txt").replace(b"\r\n", b"\n") != f.read():
                    problems.append("LICENSE.txt: is not the licence")
            if b"Copyright (c) 2026 Brisvel Instruments" not in z.read("LICENSE.txt"):
                problems.append("LICENSE.txt: lacks the copyright line")
    return problems


def repack_differs(zip_path, packer, inputs):
    """Packs copies of the inputs, touched now and made group-writable, into a second zip."""
    with tempfile.TemporaryDirectory() as tmp:
        copies = []
        for i, path in enumerate(inputs):
            copy = os.path.join(tmp, f"in{i}", os.path.basename(path))
            if os.path.isdir(path):
                shutil.copytree(path, copy)
            elif os.path.exists(path):
                os.makedirs(os.path.dirname(copy))
                shutil.copyfile(path, copy)
                os.chmod(copy, 0o664)
            copies.append(copy)
        again = os.path.join(tmp, "again.zip")
        subprocess.run(["/bin/bash", packer, again, os.path.join(tmp, "stage")] + copies, check=True)
        return not filecmp.cmp(zip_path, again, shallow=False)


def main(argv):
    if len(argv) >= 3 and argv[1] == "--readme":
        # --readme README.txt MODULE...: the configured README's module parts alone.
        with open(argv[2], encoding="latin-1") as f:
            problems = readme_problems(f.read(), argv[3:], [])
        for p in problems:
            print(p)
        return 1 if problems else 0
    if len(argv) < 8:
        print(__doc__, file=sys.stderr)
        return 2
    zip_path, packer, readme, licence, panelsim, previews = argv[1:7]
    modules = argv[7:]
    if not os.path.isfile(zip_path):
        print(f"{zip_path}: not built")
        return 1
    problems = problems_of(zip_path, readme, licence, panelsim, previews, modules)
    if repack_differs(zip_path, packer, [readme, licence, panelsim, previews] + modules):
        problems.append("packing the same inputs again gives other bytes")
    for p in problems:
        print(f"{os.path.basename(zip_path)}: {p}")
    if not problems:
        print(f"{os.path.basename(zip_path)}: complete and reproducible")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
