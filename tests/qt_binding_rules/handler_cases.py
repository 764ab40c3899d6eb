#!/usr/bin/env python3
"""Writes handler_cases.h: one call of every virtual handler with a bool or
int result that the generated manifest lists, each with plain arguments (0,
null pointers, default objects for references and a plain event), for the
handlers test to run against a Python method of its choosing.

Usage: handler_cases.py MANIFEST OUT"""
import json
import re
import sys

# References to classes without a default constructor.
MADE = {"QFontMetrics": "QFontMetrics(QFont())"}


def argument(i, ctype, kind, locals_):
    if kind in ("int", "bool"):
        return "0"
    if kind == "event":
        locals_.append(f"QEvent a{i}(QEvent::Enter);")
        return f"&a{i}"
    if ctype.endswith("*"):
        return "nullptr"
    base = re.sub(r"\bconst\b|&", "", ctype).strip()
    locals_.append(f"{base} a{i} = {MADE.get(base, base + '()')};")
    return f"a{i}"


def main(argv):
    with open(argv[1]) as f:
        classes = json.load(f)["classes"]
    cases, headers = {}, set()
    for c in classes:
        for v in c["virtuals"]:
            # A handler whose Python method gives a tuple reads its result otherwise.
            if v["result"] not in ("bool", "int") or "inout" in v["kinds"] or v["handler"] in cases:
                continue
            locals_ = []
            args = [argument(i, t, k, locals_) for i, (t, k) in enumerate(zip(v["params"], v["kinds"]))]
            call = f"{v['handler']}(e, w, gs{''.join(', ' + a for a in args)})"
            body = " ".join(locals_ + [f"return long({call});"])
            cases[v["handler"]] = (f'    {{"{v["owner"]}", "{v["name"]}", {str(v["result"] == "bool").lower()}, '
                                   f"[](sipMethodCache* e, sipThisType* w, PyGILState_STATE gs) -> long {{ {body} }}}},")
            headers.add(v["owner"])
    out = ["// Written by handler_cases.py from the generated manifest: do not edit."]
    out += [f'#include "sip_{h}.h"' for h in sorted(headers)]
    out += ["", "const HandlerCase kHandlerCases[] = {"] + [cases[k] for k in sorted(cases)] + ["};", ""]
    text = "\n".join(out)
    try:
        with open(argv[2]) as f:
            if f.read() == text:
                return 0
    except FileNotFoundError:
        pass
    with open(argv[2], "w") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
