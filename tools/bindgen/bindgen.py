#!/usr/bin/env python3
"""Generates the binding's C++ wrappers, its class table and the class module.

Input: the class table (one line per class: index, name, wrapped bases in cast
order) and the description files (desc.py documents their language). Output,
into the build tree: sipclasses.h, sipclasstable.cpp, sipfunctions.cpp, one
sip_<Class>.cpp and sip_<Class>.h per described class, the class module qt.py,
manifest.json (read by the tests) and, with --reference, the class reference
(Markdown) for the application's programmer.

The generator is a reader (desc.py), a resolver that checks what refers to
other classes (check.py), and three writers (emit_cxx.py, emit_module.py,
emit_reference.py).
Files are rewritten only when their text changes, so an edit rebuilds only
the objects whose generated input changed.
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from check import resolve  # noqa: E402
from desc import DescError, Reader, read_table  # noqa: E402
from emit_cxx import CxxEmitter  # noqa: E402
from emit_module import emit_module, manifest  # noqa: E402
from emit_reference import emit_reference, read_slots  # noqa: E402


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def generate(table_path, descriptions, source=None):
    """The reader with every description read and resolved."""
    reader = Reader(read_table(table_path))
    reader.load(descriptions)
    resolve(reader, source)
    return reader


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--table", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--module", required=True, help="where to write the class module")
    ap.add_argument("--source", help="the source tree, whose compat headers the [compat] enum checks read")
    ap.add_argument("--reference", help="where to write the class reference")
    ap.add_argument("--members", help="the table of Qt 3's signals and slots per class, whose slots the "
                                      "reference lists")
    ap.add_argument("descriptions", nargs="*")
    opts = ap.parse_args(argv)
    try:
        reader = generate(opts.table, opts.descriptions, opts.source)
        cxx = CxxEmitter(reader)
        files = {"sipclasses.h": cxx.emit_header(), "sipclassbase.h": cxx.emit_base_header(),
                 "sipclasstable.cpp": cxx.emit_table(), "sipfunctions.cpp": cxx.emit_functions()}
        for name, _ in reader.table.values():
            files[f"sipclass_{name}.h"] = cxx.class_index_header(name)
        for name, desc in reader.descs.items():
            files[f"sip_{name}.h"] = cxx.class_header(desc)
            files[f"sip_{name}.cpp"] = cxx.emit_class(desc)
        files["manifest.json"] = manifest(reader)
    except DescError as e:
        print(f"bindgen: error: {e}", file=sys.stderr)
        return 1
    os.makedirs(opts.out, exist_ok=True)
    for name, text in files.items():
        write_if_changed(os.path.join(opts.out, name), text)
    write_if_changed(opts.module, emit_module(reader))
    if opts.reference:
        try:
            slots = read_slots(opts.members) if opts.members else {}
        except DescError as e:
            print(f"bindgen: error: {e}", file=sys.stderr)
            return 1
        write_if_changed(opts.reference, emit_reference(reader, slots))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
