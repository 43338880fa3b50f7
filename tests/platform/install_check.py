#!/usr/bin/python3
"""install_check.py CMAKE BUILD_DIR MODULE.gau... - `cmake --install BUILD_DIR --prefix DIR` into
an empty folder, as a pilot's Gauges folder, must put each built module straight into DIR,
byte for byte as built. Exit 0 when it does, 1 otherwise."""
import filecmp
import os
import subprocess
import sys
import tempfile


def main(cmake, build_dir, modules):
    with tempfile.TemporaryDirectory() as gauges:
        run = subprocess.run([cmake, "--install", build_dir, "--prefix", gauges],
                             capture_output=True, text=True)
        if run.returncode != 0:
            print(f"cmake --install failed ({run.returncode}):\n{run.stdout}{run.stderr}")
            return 1
        failed = False
        for module in modules:
            installed = os.path.join(gauges, os.path.basename(module))
            if not os.path.isfile(installed):
                print(f"{os.path.basename(module)}: not installed into the prefix; it holds "
                      f"{sorted(os.listdir(gauges))}")
                failed = True
            elif not filecmp.cmp(module, installed, shallow=False):
                print(f"{os.path.basename(module)}: installed copy differs from the built file")
                failed = True
            else:
                print(f"{os.path.basename(module)}: installed, identical to {module}")
        return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) < 4:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3:]))
