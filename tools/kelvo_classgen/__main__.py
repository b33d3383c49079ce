"""Command line: python3 -m kelvo_classgen --bundle Math --out DIR [--list] TABLE...

Reads every table given (listings span base classes from other bundles) and writes the files of
one bundle below DIR. Files whose text is unchanged are left alone, so a rebuild stays small.
With --list it only prints the paths it would write, one per line.
"""

import argparse
import os
import sys

from . import emit_cpp, emit_swig, table


def main(argv=None):
    parser = argparse.ArgumentParser(prog="kelvo_classgen")
    parser.add_argument("--bundle", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--root", default=".", help="repository root, for the banner's table path")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("tables", nargs="+")
    options = parser.parse_args(argv)

    try:
        index = table.load(options.tables)
    except table.TableError as error:
        print(f"kelvo_classgen: {error}", file=sys.stderr)
        return 1
    if options.bundle not in index.bundles:
        print(f"kelvo_classgen: no table declares bundle {options.bundle}", file=sys.stderr)
        return 1
    bundle = index.bundles[options.bundle]
    table_path = os.path.relpath(bundle.path, options.root).replace(os.sep, "/")
    banner = f"// Generated from {table_path} by tools/kelvo_classgen; do not edit."

    files = emit_cpp.BundleWriter(index, bundle, banner).files()
    files.update(emit_swig.files(index, bundle, banner))
    for relative in sorted(files):
        path = os.path.join(options.out, relative)
        if options.list:
            print(path.replace(os.sep, "/"))
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if os.path.exists(path):
            with open(path, encoding="utf-8") as existing:
                if existing.read() == files[relative]:
                    continue
        with open(path, "w", encoding="utf-8") as out:
            out.write(files[relative])
    return 0


if __name__ == "__main__":
    sys.exit(main())
