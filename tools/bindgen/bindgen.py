#!/usr/bin/env python3
"""Generates the binding's C++ wrappers, its class table and the class module.

Input: the class table (one line per class: index, name, wrapped bases in cast
order) and one description file per wrapped class. Output, into the build
tree: sipclasses.h, sipclasstable.cpp, one sip_<Class>.cpp per described
class, the class module qt.py and manifest.json (read by the tests).

Description notation (one statement per line, '#' starts a comment):

    class QString                      the class; it must be in the table
      native QString                   the C++ class its objects are
      include <QString>                an include for the generated file
      convertor sipConvertToQString    arguments of this class take plain values (M1)
      nopart                           subclasses hold no part of this class natively
      leaf                             a value class whose native calls never reach
                                       Python or wait: they keep the interpreter lock
      enum A=0 B=0x10 ...              enumeration values (Qt 3.0.5)
      enumtype Orientation             a type name written for an enum argument
      special __str__ sipQString_str   a hand-written special method
      ctor (QChar&) {{ new QString(*a0) }}
      method name(int, QString = None) -> new QString [protected] {{ C++ }}
      static method name(str) -> int
      pymethod name sipQObject_connect a hand-written method (fast-call signature)
      create sipNewQApplication        a hand-written create function
      release qtc::releaseApplication  a hand-written release of the native object
      signal name(int, QString)        a Qt signal that QObject.emit may emit
      derived q3::ObjectBase<QObject>  objects Python constructs are a sipX over this
      handler sipHandleEventFilter bool eventFilter(QObject* as QObject, QEvent* as event QEvent)
                                       a virtual handler: the C++ signature, each
                                       argument `as` int, bool, str, a class (its
                                       wrapper) or `event` a class (the most derived
                                       wrapper); a by-value result `T as value QX`;
                                       a trailing `const` for a const function;
                                       a trailing [bad result -1]: a bool or int
                                       result Python gets wrong gives Qt -1 (true)
      factory int& argc, char** argv   for a hand-written create function: a
                                       sipNewDerivedX(...) making the derived object,
                                       and sipSetPyThisX(native, wrapper)
      protectedcall sipProtectedPaintEvent void paintEvent(QPaintEvent*)
                                       a member of sipX calling the nearest native
                                       implementation non-virtually (protected methods)
      virtual eventFilter@QObject [abstract]
                                       one Python-overridable virtual, in cache order,
                                       with the handler declared by that class
      virtuals from QWidget            every virtual of another class's cache, in
                                       its order (the base part of this cache)

Argument types: int long bool short char float double str buffer voidptr
object callable list tuple, `exact int`, a class (`QX`, `QX&`), annotations
[to Qt], [to Python], [owner], [kept] and `fmt=L` to force a letter.
Results: None int bool float str char voidptr `new QX` `QX` `QX (most derived)`,
`new QX or None`, whose C++ makes the object itself (or gives null for None),
`(int, int, ...)`, whose C++ fills sipRes[0..n-1], and `object`, whose C++
gives a borrowed PyObject* that the native side keeps alive (null for None).
The C++ between {{ }} is the native call (a0.. are the arguments, sipCpp the
object); without it the call is sipCpp->name(args) (or X::name, new X).
"""
import argparse
import json
import os
import re
import sys

NR_CLASSES = 131


# A tuple of ints, such as "(int, int, int, int)".
TUPLE = re.compile(r"\(\s*int(\s*,\s*int)*\s*\)")


class DescError(Exception):
    pass


def fail(where, msg):
    raise DescError(f"{where}: {msg}")


class Arg:
    def __init__(self, letter, ctype, cls=None, default=None, owner=False, note=""):
        self.letter = letter
        self.ctype = ctype
        self.cls = cls
        self.default = default
        self.owner = owner
        self.note = note


class Overload:
    def __init__(self, kind, name, args, result, flags, code, where):
        self.kind = kind  # ctor, method, static
        self.name = name
        self.args = args
        self.result = result
        self.flags = flags
        self.code = code
        self.where = where


class ClassDesc:
    def __init__(self, name, where):
        self.name = name
        self.where = where
        self.native = None
        self.includes = []
        self.convertor = None
        self.nopart = False
        self.leaf = False
        self.enums = []
        self.enumtypes = set()
        self.specials = []
        self.ctors = []
        self.methods = {}  # name -> [Overload], in first-seen order
        self.file = None
        self.pymethods = []   # (name, function)
        self.create = None
        self.release = None
        self.signals = []     # Overload
        self.derived = None
        self.factory = None   # C++ parameter list
        self.handlers = {}    # function name -> Handler
        self.protcalls = []   # (name, result, function, [ctype]) members of sipX
        self.virtuals = []    # (function, declaring class, abstract, where)


class Handler:
    def __init__(self, name, ret, func, params, result_cls, where):
        self.name = name
        self.ret = ret              # C++ result type
        self.func = func
        self.params = params        # [(ctype, kind, cls)]
        self.result_cls = result_cls  # by-value result class, or None
        self.where = where
        self.const = False          # a const member function (sizeHint)
        self.bad_minus_one = False  # a wrong-typed result gives Qt -1, not 0


SIMPLE = {
    "int": ("i", "int"), "long": ("l", "long"), "bool": ("l", "long"), "short": ("h", "short"),
    "exact int": ("C", "int"), "char": ("c", "char"), "float": ("f", "float"), "double": ("d", "double"),
    "str": ("s", "const char*"), "buffer": ("a", "const char*"), "voidptr": ("v", "void*"),
    "object": ("O", "PyObject*"), "callable": ("F", "PyObject*"), "list": ("T", "PyObject*"),
    "tuple": ("T", "PyObject*"), "SIGNAL": ("G", "const char*"), "SLOT": ("S", "const char*"),
}


def split_top(text, sep=","):
    parts, depth, cur = [], 0, ""
    for ch in text:
        if ch in "([{":
            depth += 1
        elif ch in ")]}":
            depth -= 1
        if ch == sep and depth == 0:
            parts.append(cur)
            cur = ""
        else:
            cur += ch
    if cur.strip():
        parts.append(cur)
    return [p.strip() for p in parts]


def cxx_default(letter, value, where):
    if value is None:
        return None
    if value == "None":
        return "nullptr"
    if value == "True":
        return "1"
    if value == "False":
        return "0"
    if re.fullmatch(r'"."', value) and letter == "c":
        return "'" + value[1] + "'"
    if re.fullmatch(r"-?(0x[0-9a-fA-F]+|\d+)(\.\d+)?", value):
        return value
    fail(where, f"unsupported default {value!r}")


class Generator:
    def __init__(self, table):
        self.table = table          # index -> (name, bases)
        self.by_name = {n: (i, b) for i, (n, b) in table.items()}
        self.descs = {}

    # --- reading -----------------------------------------------------------

    def arg(self, text, desc, where):
        default = None
        if "=" in text:
            text, default = (t.strip() for t in text.split("=", 1))
        annots = re.findall(r"\[([^\]]*)\]", text)
        text = re.sub(r"\[[^\]]*\]", "", text).strip()
        force = None
        m = re.search(r"\bfmt=(\w+)", text)
        if m:
            force = m.group(1)
            text = (text[:m.start()] + text[m.end():]).strip()
        owner = "owner" in annots
        for a in annots:
            if a not in ("to Qt", "to Python", "owner", "kept"):
                fail(where, f"unknown annotation [{a}]")
        if text in SIMPLE:
            letter, ctype = SIMPLE[text]
            if "kept" in annots:
                letter = "P2"
            if force:
                letter = force
            return Arg(letter, ctype, default=cxx_default(letter, default, where), note=text)
        if text in desc.enumtypes:
            return Arg("l", "long", default=cxx_default("l", default, where), note=text)
        ref = text.endswith("&")
        cname = text.rstrip("&").strip()
        if cname == "QObject" and ref:
            return Arg("R", "PyObject*", note=text)
        if cname not in self.by_name:
            fail(where, f"unknown type {text!r}")
        target = self.descs.get(cname)
        if target is None or target.native is None:
            fail(where, f"type {cname} has no native class yet")
        if target.convertor and not ref and not annots:
            letter = force or "M1"
        elif "to Qt" in annots:
            letter = "J2"
        elif "to Python" in annots:
            letter = "J4"
        else:
            letter = force or ("J1" if ref else "J0")
        if default not in (None, "None"):
            fail(where, f"unsupported default {default!r} for {cname}")
        return Arg(letter, target.native + "*", cls=cname, default="nullptr" if default else None,
                   owner=owner, note=text)

    def parse_sig(self, rest, desc, where, kind):
        code = None
        m = re.search(r"\{\{(.*)\}\}\s*$", rest, re.S)
        if m:
            code = m.group(1).strip()
            rest = rest[:m.start()].strip()
        flags = set(re.findall(r"\[(protected)\]", rest))
        rest = re.sub(r"\[protected\]", "", rest).strip()
        result = None
        if "->" in rest:
            rest, result = (t.strip() for t in rest.split("->", 1))
        m = re.fullmatch(r"(\w*)\s*\((.*)\)\s*", rest, re.S)
        if not m:
            fail(where, f"cannot read signature {rest!r}")
        name, args_text, result = m.group(1), m.group(2), (result or "None")
        if kind == "ctor" and name:
            fail(where, "a constructor has no name")
        args = [self.arg(a, desc, where) for a in split_top(args_text)]
        seen_default = False
        for a in args:
            if a.default is not None:
                seen_default = True
            elif seen_default:
                fail(where, "an argument without default follows one with a default")
        self.check_result(result, where)
        return Overload(kind, name, args, result, flags, code, where)

    def check_result(self, result, where):
        if result in ("None", "int", "bool", "float", "str", "char", "voidptr", "object"):
            return
        if TUPLE.fullmatch(result):
            return
        m = re.fullmatch(r"(new\s+)?(\w+)(\s*\(most derived\)|\s+or None)?", result)
        if not m or m.group(2) not in self.by_name or (m.group(3) or "").strip() == "or None" and not m.group(1):
            fail(where, f"unknown result type {result!r}")
        d = self.descs.get(m.group(2))
        if d is None or d.native is None:
            fail(where, f"result type {m.group(2)} has no native class yet")

    def read(self, path):
        """First pass: the class headers, so argument types can be checked later."""
        with open(path, encoding="utf-8") as f:
            text = f.read()
        # Join {{ ... }} blocks that span lines.
        lines, buf, start = [], None, 0
        for no, raw in enumerate(text.splitlines(), 1):
            if buf is not None:
                buf += "\n" + raw
                if "}}" in raw:
                    lines.append((start, buf))
                    buf = None
                continue
            line = raw.split("#", 1)[0].rstrip() if "{{" not in raw else raw.rstrip()
            if "{{" in line and "}}" not in line:
                buf, start = line, no
                continue
            if line.strip():
                lines.append((no, line))
        if buf is not None:
            fail(f"{path}:{start}", "unterminated {{")
        return lines

    def load(self, paths):
        files = [(p, self.read(p)) for p in paths]
        # Headers first: class names and native types.
        for path, lines in files:
            desc = None
            for no, line in lines:
                where = f"{path}:{no}"
                words = line.split()
                if words[0] == "class":
                    if len(words) != 2:
                        fail(where, "class takes one name")
                    name = words[1]
                    if name not in self.by_name:
                        fail(where, f"class {name} is not in the class table")
                    if name in self.descs:
                        fail(where, f"class {name} described twice")
                    desc = self.descs[name] = ClassDesc(name, where)
                    desc.file = path
                elif desc is None:
                    fail(where, "statement before the first class")
                elif words[0] == "native":
                    desc.native = words[1]
                elif words[0] == "include":
                    desc.includes.append(words[1])
                elif words[0] == "convertor":
                    desc.convertor = words[1]
                elif words[0] == "nopart":
                    desc.nopart = True
                elif words[0] == "leaf":
                    desc.leaf = True
                elif words[0] == "enumtype":
                    desc.enumtypes.update(words[1:])
        for path, lines in files:
            desc = None
            for no, line in lines:
                where = f"{path}:{no}"
                words = line.split(None, 1)
                kw, rest = words[0], (words[1] if len(words) > 1 else "")
                if kw == "class":
                    desc = self.descs[rest.strip()]
                elif kw in ("native", "include", "convertor", "nopart", "leaf", "enumtype"):
                    pass
                elif kw == "pymethod":
                    name, func = rest.split()
                    desc.pymethods.append((name, func))
                elif kw == "create":
                    desc.create = rest.strip()
                elif kw == "release":
                    desc.release = rest.strip()
                elif kw == "factory":
                    desc.factory = rest.strip()
                elif kw == "derived":
                    desc.derived = rest.strip()
                elif kw == "signal":
                    desc.signals.append(self.parse_sig(rest, desc, where, "static"))
                elif kw == "handler":
                    h = self.parse_handler(rest, where)
                    if h.func in desc.handlers:
                        fail(where, f"handler for {h.func} declared twice")
                    desc.handlers[h.func] = h
                elif kw == "protectedcall":
                    m = re.fullmatch(r"(\w+)\s+(\w+)\s+(\w+)\s*\((.*)\)", rest.strip())
                    if not m:
                        fail(where, f"cannot read protected call {rest!r}")
                    desc.protcalls.append((m.group(1), m.group(2), m.group(3), split_top(m.group(4))))
                elif kw == "virtuals":
                    m = re.fullmatch(r"from\s+(\w+)", rest.strip())
                    if not m:
                        fail(where, f"cannot read virtuals {rest!r}")
                    desc.virtuals.append((None, m.group(1), False, where))
                elif kw == "virtual":
                    m = re.fullmatch(r"(\w+)@(\w+)(\s*\[abstract\])?", rest.strip())
                    if not m:
                        fail(where, f"cannot read virtual {rest!r}")
                    desc.virtuals.append((m.group(1), m.group(2), bool(m.group(3)), where))
                elif kw == "enum":
                    for item in rest.split():
                        m = re.fullmatch(r"(\w+)=(-?(?:0x[0-9a-fA-F]+|\d+))", item)
                        if not m:
                            fail(where, f"cannot read enum value {item!r}")
                        desc.enums.append((m.group(1), int(m.group(2), 0), where))
                elif kw == "special":
                    name, func = rest.split()
                    desc.specials.append((name, func))
                elif kw == "ctor":
                    desc.ctors.append(self.parse_sig(rest, desc, where, "ctor"))
                elif kw in ("method", "static"):
                    kind = "method"
                    if kw == "static":
                        if not rest.startswith("method "):
                            fail(where, "static method expected")
                        rest = rest[len("method "):]
                        kind = "static"
                    ov = self.parse_sig(rest, desc, where, kind)
                    desc.methods.setdefault(ov.name, []).append(ov)
                else:
                    fail(where, f"unknown statement {kw!r}")
            if desc is not None and (desc.ctors or desc.methods) and desc.native is None:
                fail(desc.where, f"class {desc.name} has methods but no native class")
        for desc in self.descs.values():
            self.expand_virtuals(desc, ())
        for desc in self.descs.values():
            self.check_names(desc)
            if desc.virtuals and not desc.derived:
                fail(desc.where, f"class {desc.name} has virtuals but no derived class")
            for func, owner, _, where in desc.virtuals:
                od = self.descs.get(owner)
                if od is None or func not in od.handlers:
                    fail(where, f"no handler for {func} declared by {owner}")

    def expand_virtuals(self, desc, stack):
        """Replaces each `virtuals from X` by X's own (expanded) cache."""
        if not any(func is None for func, _, _, _ in desc.virtuals):
            return
        if desc.name in stack:
            fail(desc.where, f"virtuals of {desc.name} come from themselves")
        out = []
        for func, owner, abstract, where in desc.virtuals:
            if func is not None:
                out.append((func, owner, abstract, where))
                continue
            src = self.descs.get(owner)
            if src is None:
                fail(where, f"virtuals from {owner}: no such description")
            self.expand_virtuals(src, stack + (desc.name,))
            out += src.virtuals
        names = [f for f, _, _, _ in out]
        for f in names:
            if names.count(f) > 1:
                fail(desc.where, f"virtual {f} twice in the cache of {desc.name}")
        desc.virtuals = out

    def parse_handler(self, rest, where):
        rest = rest.strip()
        bad_minus_one = rest.endswith("[bad result -1]")
        if bad_minus_one:
            rest = rest[:-len("[bad result -1]")]
        m = re.fullmatch(r"(\w+)\s+(.+?)\s+(\w+)\s*\((.*)\)(\s+const)?", rest.strip())
        if not m:
            fail(where, f"cannot read handler {rest!r}")
        name, ret, func, params_text, const = m.groups()
        result_cls = None
        rm = re.fullmatch(r"(.+?)\s+as\s+value\s+(\w+)", ret)
        if rm:
            ret, result_cls = rm.group(1).strip(), rm.group(2)
        elif ret not in ("void", "bool", "int"):
            fail(where, f"unsupported handler result {ret!r}")
        params = []
        for p in split_top(params_text):
            pm = re.fullmatch(r"(.+?)\s+as\s+(event\s+)?(\w+)", p)
            if not pm:
                fail(where, f"cannot read handler argument {p!r}")
            ctype, event, kind = pm.group(1).strip(), pm.group(2), pm.group(3)
            if kind in ("int", "bool", "str"):
                params.append((ctype, kind, None))
            elif kind in self.by_name:
                params.append((ctype, "event" if event else "object", kind))
            else:
                fail(where, f"unknown handler argument kind {kind!r}")
        h = Handler(name, ret, func, params, result_cls, where)
        h.const = bool(const)
        if bad_minus_one and ret not in ("bool", "int"):
            fail(where, "[bad result -1] needs a bool or int result")
        h.bad_minus_one = bad_minus_one
        return h

    def check_names(self, desc):
        names = {}
        for name, _, where in desc.enums:
            if name in names:
                fail(where, f"duplicate name {name} in {desc.name}")
            names[name] = where
        for name in desc.methods:
            if name in names:
                fail(desc.methods[name][0].where, f"name {name} is both a method and an enum of {desc.name}")
            names[name] = True
        for name, _ in desc.pymethods:
            if name in names:
                fail(desc.where, f"hand-written method {name} is also a method or enum of {desc.name}")
            names[name] = True
        for name, _ in desc.specials:
            if name in desc.methods:
                fail(desc.where, f"special method {name} is also a method")

    # --- writing -----------------------------------------------------------

    def fmt_of(self, ov, cls):
        fmt = ""
        if ov.kind == "method":
            fmt = "p" if "protected" in ov.flags else "m"
        optional = False
        for a in ov.args:
            if a.default is not None and not optional:
                fmt += "|"
                optional = True
            fmt += a.letter
        return fmt

    def varargs(self, ov, desc):
        out = []
        if ov.kind == "method":
            out += [f"sipClass_{desc.name}", "&sipCpp"]
        for i, a in enumerate(ov.args):
            n = f"a{i}"
            if a.letter[0] == "J":
                out += [f"sipClass_{a.cls}", f"&{n}"]
            elif a.letter[0] == "M":
                d = self.descs[a.cls]
                out += [f"reinterpret_cast<sipConvertFunc>({d.convertor})", f"&{n}", f"sipDeleteAs<{d.native}>"]
            elif a.letter == "a":
                out += [f"&{n}", f"&{n}_len"]
            elif a.letter == "T":
                out += ["&PyList_Type" if a.note == "list" else "&PyTuple_Type", f"&{n}"]
            else:
                out.append(f"&{n}")
        return out

    def decls(self, ov, desc):
        lines = []
        if ov.kind == "method":
            lines.append(f"{desc.native}* sipCpp;")
        for i, a in enumerate(ov.args):
            init = a.default if a.default is not None else ("nullptr" if a.ctype.endswith("*") else "0")
            lines.append(f"{a.ctype} a{i} = {init};")
            if a.letter == "a":
                lines.append(f"Py_ssize_t a{i}_len = 0;")
        return lines

    def call_expr(self, ov, desc):
        if ov.code:
            return ov.code
        args = []
        for i, a in enumerate(ov.args):
            args.append(f"*a{i}" if a.letter in ("J1", "M0", "M1") else f"a{i}")
        joined = ", ".join(args)
        if ov.kind == "ctor":
            return f"new {'sipDerived' if desc.derived else desc.native}({joined})"
        if ov.kind == "static":
            return f"{desc.native}::{ov.name}({joined})"
        return f"sipCpp->{desc.native}::{ov.name}({joined})"

    def result_code(self, ov):
        lines = self.native_result_code(ov)
        if self.cur.leaf:
            # Releasing the lock around a call that cannot need it costs
            # more than most value-class calls themselves.
            lines = [l.replace("SIP_NATIVE(", "SIP_LEAF(") for l in lines]
        return lines

    def native_result_code(self, ov):
        r, e = ov.result, self.call_expr(ov, self.cur)
        if TUPLE.fullmatch(r):
            # The code fills sipRes[0..n-1].
            if not ov.code:
                fail(ov.where, "a tuple result needs the C++ that fills sipRes")
            n = len(split_top(r[1:-1]))
            items = ", ".join(f"sipRes[{i}]" for i in range(n))
            return [f"int sipRes[{n}] = {{}};", f"SIP_NATIVE({e});",
                    f'return Py_BuildValue("({"i" * n})", {items});']
        if r == "None":
            return [f"SIP_NATIVE({e});", "Py_RETURN_NONE;"]
        if r == "int":
            return ["long sipRes;", f"SIP_NATIVE(sipRes = static_cast<int32_t>({e}));", "return PyLong_FromLong(sipRes);"]
        if r == "bool":
            return ["bool sipRes;", f"SIP_NATIVE(sipRes = ({e}));", "return PyBool_FromLong(sipRes);"]
        if r == "float":
            return ["double sipRes;", f"SIP_NATIVE(sipRes = double({e}));", "return PyFloat_FromDouble(sipRes);"]
        if r == "str":
            return ["sipStrResult sipRes;", f"SIP_NATIVE(sipRes = ({e}));", "return sipRes.build();"]
        if r == "char":
            return ["char sipRes;", f"SIP_NATIVE(sipRes = static_cast<char>({e}));",
                    "return sipBuildChar(static_cast<unsigned char>(sipRes));"]
        if r == "object":
            # The code gives a borrowed reference that the native side keeps, or null for None.
            return ["PyObject* sipRes;", f"SIP_NATIVE(sipRes = ({e}));", "return Py_NewRef(sipRes ? sipRes : Py_None);"]
        if r == "voidptr":
            return ["void* sipRes;", f"SIP_NATIVE(sipRes = ({e}));", "return sipConvertFromVoidPtr(sipRes);"]
        m = re.fullmatch(r"(new\s+)?(\w+)(\s*\(most derived\)|\s+or None)?", r)
        cls = self.descs[m.group(2)]
        if m.group(1) and m.group(3):
            # The call makes the object itself, or gives null for None.
            return [f"{cls.native}* sipRes;", f"SIP_NATIVE(sipRes = ({e}));",
                    "if (!sipRes) Py_RETURN_NONE;", f"return sipWrapNew(sipRes, sipClass_{cls.name});"]
        if m.group(1):
            return [f"{cls.native}* sipRes;", f"SIP_NATIVE(sipRes = new {cls.native}({e}));",
                    f"return sipWrapNew(sipRes, sipClass_{cls.name});"]
        fn = "sipMapCppToSelfSubClass" if m.group(3) else "sipMapCppToSelf"
        return ["void* sipRes;", f"SIP_NATIVE(sipRes = sipAddr({e}));", f"return {fn}(sipRes, sipClass_{cls.name});"]

    def emit_overload(self, out, ov, desc, self_expr, body):
        fmt = self.fmt_of(ov, desc)
        out.append("  {")
        for d in self.decls(ov, desc):
            out.append("    " + d)
        if fmt == "m":
            call = f"sipParseSelf(&sipRec, {self_expr}, sipArgs, sipNargs, sipClass_{desc.name}, &sipCpp)"
        else:
            va = ", ".join([f'"{fmt}"'] + self.varargs(ov, desc))
            call = f"sipParseArgs(&sipRec, {self_expr}, sipArgs, sipNargs, {va})"
        out.append(f"    if ({call}) {{")
        for line in body:
            out.append("      " + line)
        out.append("    }")
        out.append("  }")

    def emit_class(self, desc):
        self.cur = desc
        idx, bases = self.by_name[desc.name]
        n = desc.name
        out = [f"// Generated by tools/bindgen from {os.path.basename(desc.file)}: class {n}.",
               '#include "sip/sip.h"', '#include "sipclasses.h"']
        for inc in desc.includes:
            out.append(f"#include {inc}")
        out.append("")
        out += self.emit_handlers(desc)
        out.append("namespace {")
        if desc.native and not desc.release:
            out.append(f"void sipRelease(void* p, int) {{ delete static_cast<{desc.native}*>(p); }}")
        out += self.emit_derived(desc)
        out += self.emit_emitters(desc)
        # methods
        method_names = sorted(desc.methods, key=lambda s: s.encode())
        hand = dict(desc.pymethods)
        for name in method_names:
            out.append("")
            out.append(f"PyObject* meth_{name}(PyObject* sipSelf, PyObject* const* sipArgs, Py_ssize_t sipNargs) {{")
            out.append("  sipParseRec sipRec;")
            for ov in desc.methods[name]:
                self.emit_overload(out, ov, desc, "sipSelf", self.result_code(ov))
            out.append(f'  return sipNoMethod(&sipRec, "{n}", "{name}");')
            out.append("}")
        if desc.ctors:
            out.append("")
            out.append("PyObject* sipNew(PyObject* sipSelfInst, PyObject* sipArgsTuple) {")
            out.append("  void* sipNew = nullptr;")
            out.append("  int sipFlags = sipPythonOwned;")
            out.append("  if (!sipGetPending(sipSelfInst, &sipNew, &sipFlags)) {")
            out.append("    PyObject* const* sipArgs = &PyTuple_GET_ITEM(sipArgsTuple, 0);")
            out.append("    Py_ssize_t sipNargs = PyTuple_GET_SIZE(sipArgsTuple);")
            out.append("    sipParseRec sipRec;")
            out.append("    for (;;) {")
            for ov in desc.ctors:
                native = "SIP_LEAF" if desc.leaf else "SIP_NATIVE"
                body = [f"{native}(sipNew = static_cast<{desc.native}*>({self.call_expr(ov, desc)}));"]
                for i, a in enumerate(ov.args):
                    if a.owner:
                        body.append(f"if (a{i}) sipFlags |= sipNativeOwned;")
                body.append("break;")
                sub = []
                self.emit_overload(sub, ov, desc, "nullptr", body)
                out += ["    " + l for l in sub]
            out.append(f'      return sipNoCtor(&sipRec, "{n}");')
            out.append("    }")
            out.append("  }")
            if desc.derived:
                out.append(f"  PyObject* sipR = sipCreateThis(sipSelfInst, sipNew, &sipDef_{n}, sipFlags);")
                out.append("  if (sipR && !(sipFlags & sipSimpleWrapper))")
                out.append(f"    static_cast<sipDerived*>(static_cast<{desc.native}*>(sipNew))->sipPyThis = sipGetWrapper(sipSelfInst);")
                out.append("  return sipR;")
            else:
                out.append(f"  return sipCreateThis(sipSelfInst, sipNew, &sipDef_{n}, sipFlags);")
            out.append("}")
        out.append("")
        method_names = sorted(list(desc.methods) + list(hand), key=lambda s: s.encode())
        if method_names:
            out.append("PyMethodDef methods[] = {")
            for name in method_names:
                fn = hand.get(name, f"meth_{name}")
                out.append(f'    {{"{name}", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>({fn})), '
                           f"METH_FASTCALL, nullptr}},")
            out.append("};")
        if desc.specials:
            out.append("PyMethodDef specials[] = {")
            for name, func in desc.specials:
                out.append(f'    {{"{name}", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>({func})), '
                           f"METH_FASTCALL, nullptr}},")
            out.append("};")
        enums = sorted(desc.enums, key=lambda e: e[0].encode())
        if enums:
            out.append("const sipEnumDef enums[] = {")
            for name, value, _ in enums:
                out.append(f'    {{"{name}", {self.c_int(value)}}},')
            out.append("};")
        emitters = "emitters" if desc.signals else "nullptr"
        out.append(f"const sipExtraType extra = {{sipCast_{n}, sipCreateProxyqt, {emitters}, 0}};")
        out.append("}  // namespace")
        out.append("")
        out += self.cast_function(desc)
        out.append("")
        attrs = "{%s, %s, %s, %s, %s, %s}" % (
            len(desc.specials), "specials" if desc.specials else "nullptr",
            len(method_names), "methods" if method_names else "nullptr",
            len(enums), "enums" if enums else "nullptr")
        create = desc.create or ("sipNew" if desc.ctors else f"sipAbstract_{n}")
        if not desc.ctors and not desc.create:
            out.insert(out.index("namespace {") + 1,
                       f"PyObject* sipAbstract_{n}(PyObject* s, PyObject*) {{ return sipNewAbstract(s, &sipDef_{n}); }}")
        release = desc.release or ("sipRelease" if desc.native else "nullptr")
        clear = "sipClearBack" if desc.derived else "nullptr"
        out.append(f'sipClassDef sipDef_{n} = {{"{n}", {create}, &sipClass_{n}, {attrs}, nullptr, -1, &extra, '
                   f"{release}, {clear}, nullptr, nullptr}};")
        return "\n".join(out) + "\n"

    @staticmethod
    def c_int(v):
        if v > 0x7fffffff:
            v -= 1 << 32
        if v == -0x80000000:
            return "INT32_MIN"
        return str(v)

    def cast_function(self, desc):
        n = desc.name
        _, bases = self.by_name[n]
        out = [f"void* sipCast_{n}(void* p, PyTypeObject* t) {{", f"  if (t == sipClass_{n}) return p;"]
        if bases:
            out.append("  void* r;")
        for b in bases:
            bd = self.descs.get(b)
            if desc.native and bd is not None and bd.native and not bd.nopart:
                ptr = f"static_cast<{bd.native}*>(static_cast<{desc.native}*>(p))"
            else:
                ptr = "p"
            out.append(f"  if ((r = sipCast_{b}({ptr}, t))) return r;")
        out.append("  return nullptr;")
        out.append("}")
        return out

    def emit_placeholders(self):
        out = []
        for i in sorted(self.table):
            n, bases = self.table[i]
            if n in self.descs:
                continue
            out.append(f"PyObject* sipAbstract_{n}(PyObject* s, PyObject*) {{ return sipNewAbstract(s, &sipDef_{n}); }}")
            out.append(f"}}  // namespace")
            out.append(f"void* sipCast_{n}(void* p, PyTypeObject* t) {{")
            out.append(f"  if (t == sipClass_{n}) return p;")
            for b in bases:
                out.append(f"  if (void* r = sipCast_{b}(p, t)) return r;")
            out.append("  return nullptr;")
            out.append("}")
            out.append("namespace {")
            out.append(f"const sipExtraType extra_{n} = {{sipCast_{n}, sipCreateProxyqt, nullptr, 0}};")
            out.append(f"}}  // namespace")
            out.append(f'sipClassDef sipDef_{n} = {{"{n}", sipAbstract_{n}, &sipClass_{n}, {{0, nullptr, 0, nullptr, 0, nullptr}}, '
                       f"nullptr, -1, &extra_{n}, nullptr, nullptr, nullptr, nullptr}};")
            out.append("namespace {")
        return out

    def emit_table(self):
        out = ["// Generated by tools/bindgen: the class table and the class variables.",
               '#include "sip/sip.h"', '#include "sipclasses.h"', ""]
        for i in sorted(self.table):
            out.append(f"PyTypeObject* sipClass_{self.table[i][0]} = nullptr;")
        out.append("")
        out.append("namespace {")
        out += self.emit_placeholders()
        out.append("}  // namespace")
        out.append("")
        out.append(f"sipClassDef* const sipClassTable[{NR_CLASSES}] = {{")
        for i in sorted(self.table):
            out.append(f"    &sipDef_{self.table[i][0]},  // {i}")
        out.append("};")
        return "\n".join(out) + "\n"

    # --- derived classes and virtual handlers --------------------------------

    @staticmethod
    def handler_ctype(ctype, kind):
        # An enumeration (`Size as int`) reaches the handler as a long: the
        # class header cannot declare a nested enumeration ahead.
        if kind in ("int", "bool") and ctype not in ("int", "bool", "long", "short", "char", "unsigned", "uint"):
            return "long"
        return ctype

    @staticmethod
    def handler_sig(h, names=True):
        ps = ", ".join(f"{c} a{i}" if names else c
                       for i, c in enumerate(Generator.handler_ctype(c, k) for c, k, _ in h.params))
        return f"{h.ret} {h.name}(sipMethodCache* sipE, sipThisType* sipW, PyGILState_STATE sipGs" + \
               (", " + ps if ps else "") + ")"

    def handler_protos(self):
        out, fwd = [], set()
        for d in self.descs.values():
            for h in d.handlers.values():
                for c in [h.ret] + [Generator.handler_ctype(p[0], p[1]) for p in h.params]:
                    t = re.sub(r"\b(const|unsigned)\b|[*&]", "", c).strip()
                    if t and t not in ("void", "bool", "int", "char", "long", "short", "double"):
                        fwd.add(t)
                out.append(self.handler_sig(h) + ";")
        fwd.add("QEvent")
        decl = []
        for t in sorted(fwd):
            if "::" in t:
                ns, cl = t.rsplit("::", 1)
                decl.append(f"namespace {ns} {{ class {cl}; }}")
            else:
                decl.append(f"class {t};")
        decl.append("/// False for events of Qt 6's own types, which never reach Python.")
        decl.append("bool sipQtcEventReachesPython(const QEvent* e);")
        return decl + out

    def emit_handlers(self, desc):
        out = []
        for h in desc.handlers.values():
            n = len(h.params) + 1
            out.append("")
            out.append(self.handler_sig(h) + " {")
            for i, (_, kind, _) in enumerate(h.params):
                if kind == "event":  # Qt 6's own event types have no Qt 3 counterpart
                    out.append(f"  if (!sipQtcEventReachesPython(a{i})) {{")
                    out.append("    PyGILState_Release(sipGs);")
                    out.append("    return{};" if h.ret != "void" else "    return;")
                    out.append("  }")
            if h.ret != "void":
                out.append(f"  {h.ret} sipRes{{}};")
            out.append("  {")
            out.append("    sipCallbackScope sipScope;")
            out.append(f"    PyObject* sipA[{n}] = {{Py_NewRef(sipW->sipSelf)}};")
            conv = []
            for i, (ctype, kind, cls) in enumerate(h.params):
                a = f"a{i}"
                if kind in ("int", "bool"):
                    e = f"PyLong_FromLong(long({a}))"
                elif kind == "str":
                    e = f"sipBuildStr({a})"
                else:
                    ptr = a if ctype.rstrip().endswith("*") else f"sipAddr({a})"
                    fn = "sipMapCppToSelfSubClassTemp" if kind == "event" else "sipMapCppToSelfTemp"
                    e = f"{fn}(const_cast<void*>(static_cast<const void*>({ptr})), sipClass_{cls})"
                conv.append(f"(sipA[{i + 1}] = {e})")
            cond = " && ".join(conv) if conv else "true"
            out.append(f"    PyObject* sipR = {cond} ? sipEvalMethod(sipE, sipA, {n}) : nullptr;")
            out.append("    if (sipR) {")
            cls, func = desc.name, h.func
            if h.ret == "void":
                out.append(f'      if (sipR != Py_None) sipBadResult("{cls}", "{func}");')
            elif h.result_cls:
                rc = self.descs.get(h.result_cls)
                if rc is None or rc.native is None:
                    fail(h.where, f"result class {h.result_cls} has no native class yet")
                out.append("      int sipErr = 0;")
                out.append(f"      void* sipP = sipR == Py_None ? nullptr : sipConvertToCpp(sipR, sipClass_{h.result_cls}, &sipErr);")
                out.append("      if (sipR == Py_None) {")
                out.append("        // None: Qt gets the default value, without a message")
                out.append("      } else if (!sipP) {")
                out.append("        PyErr_Clear();")
                out.append(f'        sipBadResult("{cls}", "{func}");')
                out.append("      } else {")
                out.append(f"        sipRes = *static_cast<{rc.native}*>(sipP);  // a copy: the Python object stays Python's")
                out.append("      }")
            else:
                out.append("      long sipV;")
                conv = "sipV != 0" if h.ret == "bool" else f"{h.ret}(sipV)"
                out.append(f'      if (sipResultInt(sipR, &sipV, "{cls}", "{func}")) sipRes = {conv};')
                if h.bad_minus_one:
                    # The conversion's own error value reaches Qt, once the
                    # error is printed.
                    out.append("      else {")
                    out.append("        sipReportCallbackError();")
                    out.append(f"        sipRes = {'true' if h.ret == 'bool' else 'int(-1)'};")
                    out.append("      }")
            out.append("      Py_DECREF(sipR);")
            out.append("    }")
            out.append("    for (PyObject* o : sipA) Py_XDECREF(o);")
            out.append("    if (PyErr_Occurred()) {")
            out.append("      sipReportCallbackError();")
            if h.ret != "void":
                out.append(f"      sipRes = {h.ret}{{}};  // Qt gets false or 0 after any failure")
            out.append("    }")
            out.append("  }")
            out.append("  PyGILState_Release(sipGs);")
            if h.ret != "void":
                out.append("  return sipRes;")
            out.append("}")
        return out

    def emit_derived(self, desc):
        if not desc.derived:
            return []
        base, nv = desc.derived, len(desc.virtuals)
        out = ["", f"// sip{desc.name}: objects that Python constructs, with their Python overrides.",
               # A name of its own in each file: UBSan's dynamic type cache
               # keys on the name, so classes all called sipDerived would hide
               # a cast of one class's object to another's.
               f"class sipDerived_{desc.name} : public {base} {{", " public:",
               "  template <class... A>",
               f"  explicit sipDerived_{desc.name}(A&&... a) : {base}(std::forward<A>(a)...) {{ sipCommonCtor(sipMethodCache_, {nv}); }}",
               f"  ~sipDerived_{desc.name}() override {{ sipCommonDtor(sipPyThis, sipMethodCache_, {nv}); }}"]
        for i, (func, owner, abstract, where) in enumerate(desc.virtuals):
            h = self.descs[owner].handlers[func]
            params = ", ".join(f"{c} a{j}" for j, (c, _, _) in enumerate(h.params))
            names = ", ".join(f"a{j}" for j in range(len(h.params)))
            cq = " const" if h.const else ""
            out.append(f"  {h.ret} {func}({params}){cq} override {{")
            out.append("    PyGILState_STATE sipGs;")
            ab = f'"{owner}"' if abstract else "nullptr"
            out.append(f'    if (sipIsPyMethod(&sipMethodCache_[{i}], sipPyThis, {ab}, "{func}", &sipGs))')
            out.append(f"      return {h.name}(&sipMethodCache_[{i}], sipPyThis, sipGs" + (", " + names if names else "") + ");")
            if abstract:
                out.append(f"    return {h.ret}();" if h.ret != "void" else "    return;")
            else:
                out.append(f"    return {base}::{func}({names});")
            out.append("  }")
        for name, ret, func, ctypes in desc.protcalls:
            params = ", ".join(f"{c} a{j}" for j, c in enumerate(ctypes))
            names = ", ".join(f"a{j}" for j in range(len(ctypes)))
            out.append(f"  {ret} {name}({params}) {{ return {base}::{func}({names}); }}  // never a Python override")
        out.append("  sipThisType* sipPyThis = nullptr;")
        out.append(f"  mutable sipMethodCache sipMethodCache_[{max(nv, 1)}];  // filled lazily, also by const functions")
        out.append("};")
        out.append(f"using sipDerived = sipDerived_{desc.name};")
        out.append(f"void sipClearBack(void* p) {{ static_cast<sipDerived*>(static_cast<{desc.native}*>(p))->sipPyThis = nullptr; }}")
        if desc.factory:
            names = ", ".join(re.findall(r"(\w+)\s*(?:,|$)", desc.factory))
            out.append("}  // namespace")
            out.append(f"{desc.native}* sipNewDerived{desc.name}({desc.factory}) {{ return new sipDerived({names}); }}")
            out.append(f"void sipSetPyThis{desc.name}({desc.native}* p, sipThisType* w) {{ static_cast<sipDerived*>(p)->sipPyThis = w; }}")
            out.append("namespace {")
        return out

    def emit_emitters(self, desc):
        if not desc.signals:
            return []
        out, names = ["}  // namespace", "#include <QMetaMethod>", "namespace {"], []
        by_name = {}
        for ov in desc.signals:
            by_name.setdefault(ov.name, []).append(ov)
        for name, ovs in by_name.items():
            names.append(name)
            out.append(f"int emit_{name}(sipThisType* sipW, PyObject* sipArgsTuple) {{")
            out.append(f"  auto* sipCpp = static_cast<{desc.native}*>(sipGetComplexCppPtr(sipW, sipClass_{desc.name}));")
            out.append("  if (!sipCpp) return -1;")
            out.append("  PyObject* const* sipArgs = &PyTuple_GET_ITEM(sipArgsTuple, 0);")
            out.append("  Py_ssize_t sipNargs = PyTuple_GET_SIZE(sipArgsTuple);")
            out.append("  sipParseRec sipRec;")
            for ov in ovs:
                qargs, types = [], []
                for i, a in enumerate(ov.args):
                    if a.letter in ("J1", "M0", "M1"):
                        t, v = self.descs[a.cls].native, f"*a{i}"
                    elif a.note == "bool":
                        t, v = "bool", f"a{i} != 0"
                    elif a.letter in ("i", "l", "h", "C"):
                        t, v = "int", f"int(a{i})"
                    else:
                        t, v = a.ctype, f"a{i}"
                    types.append(t)
                    qargs.append(f"Q_ARG({t}, {v})")
                # The derived class's meta-object also holds the Qt 3 signals
                # that compat declares (stateChanged(int) of every button).
                mo = f"{desc.derived or desc.native}::staticMetaObject"
                sig = f'{name}({",".join(types)})'
                # The signal's meta method is found once; emitting through it
                # costs no name lookup.
                body = [f'static const QMetaMethod sipM = {mo}.method({mo}.indexOfSignal("{sig}"));',
                        "return sipEmitQtSignal(sipCpp, sipM, {" + ", ".join(qargs) + "}) ? 0 : -1;"]
                self.emit_overload(out, ov, desc, "nullptr", body)
            out.append(f'  sipNoMethod(&sipRec, "{desc.name}", "{name}");')
            out.append("  return -1;")
            out.append("}")
        out.append("const sipSignalEmitterEntry emitters[] = {")
        for name in names:
            out.append(f'    {{"{name}", emit_{name}}},')
        out.append("    {nullptr, nullptr},")
        out.append("};")
        return out

    def emit_header(self):
        out = ["// Generated by tools/bindgen: the classes of the binding.", "#pragma once",
               '#include "sip/sip.h"', ""]
        for i in sorted(self.table):
            n = self.table[i][0]
            out.append(f"extern PyTypeObject* sipClass_{n};  // {i}")
        out.append("")
        for i in sorted(self.table):
            n = self.table[i][0]
            out.append(f"extern sipClassDef sipDef_{n};")
            out.append(f"void* sipCast_{n}(void* p, PyTypeObject* t);")
        out.append("")
        conv = sorted({d.convertor for d in self.descs.values() if d.convertor})
        for d in self.descs.values():
            if d.convertor:
                out.append(f"class {d.native};" if "::" not in d.native and "<" not in d.native else "")
                out.append(f"int {d.convertor}(PyObject* obj, {d.native}** out, int* iserr);")
        out.append(f"extern sipClassDef* const sipClassTable[{NR_CLASSES}];")
        out.append("// The slot-proxy factory of every class (libqtc's sipProxyqt).")
        out.append("void* sipCreateProxyqt();")
        out += self.handler_protos()
        for d in self.descs.values():
            if d.factory:
                if "::" in d.native:
                    ns, cl = d.native.rsplit("::", 1)
                    out.append(f"namespace {ns} {{ class {cl}; }}")
                else:
                    out.append(f"class {d.native};")
                out.append(f"{d.native}* sipNewDerived{d.name}({d.factory});")
                out.append(f"void sipSetPyThis{d.name}({d.native}* p, sipThisType* w);")
        return "\n".join(out) + "\n"

    def emit_module(self):
        order, done = [], set()

        def visit(i, stack=()):
            n, bases = self.table[i]
            if n in done:
                return
            if n in stack:
                raise DescError(f"class table: cycle through {n}")
            for b in bases:
                visit(self.by_name[b][0], stack + (n,))
            done.add(n)
            order.append(i)

        for i in sorted(self.table):
            visit(i)
        out = ['"""The binding\'s Python classes (generated by tools/bindgen; do not edit)."""',
               "import libqtc as _libqtc", "import libsip as _libsip", "",
               "_libqtc.sipInitModule(__name__)", "_ctor = _libqtc.sipCallCtor", ""]
        for i in order:
            n, bases = self.table[i]
            base_list = ", ".join(bases) if bases else "_libsip.wrapper"
            out.append(f"class {n}({base_list}):")
            out.append(f"    def __init__(self, *args):")
            out.append(f"        _ctor({i}, self, args)")
            out.append("")
        out.append("_libqtc.sipRegisterClasses()")
        return "\n".join(out) + "\n"

    def manifest(self):
        classes = []
        for i in sorted(self.table):
            n, bases = self.table[i]
            d = self.descs.get(n)
            classes.append({
                "index": i, "name": n, "bases": bases,
                "methods": sorted(d.methods, key=lambda s: s.encode()) if d else [],
                "enums": {e[0]: e[1] for e in d.enums} if d else {},
                "ctors": len(d.ctors) if d else 0,
                "formats": {m: [self.fmt_of(ov, d) for ov in d.methods[m]] for m in d.methods} if d else {},
            })
        return json.dumps({"classes": classes}, indent=1)


def read_table(path):
    table = {}
    names = set()
    with open(path, encoding="utf-8") as f:
        for no, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            where = f"{path}:{no}"
            m = re.fullmatch(r"(\d+)\s+(\w+)\s*(?::\s*(.*))?", line)
            if not m:
                fail(where, f"cannot read {line!r}")
            i, name = int(m.group(1)), m.group(2)
            bases = (m.group(3) or "").split()
            if i in table:
                fail(where, f"class index {i} used twice")
            if name in names:
                fail(where, f"class {name} listed twice")
            if i != len(table):
                fail(where, f"wrong class index {i}: {len(table)} expected")
            table[i] = (name, bases)
            names.add(name)
    if len(table) != NR_CLASSES:
        fail(path, f"{len(table)} classes, {NR_CLASSES} expected")
    for i, (name, bases) in table.items():
        for b in bases:
            if b not in names:
                fail(path, f"base {b} of {name} is not in the table")
    return table


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--table", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--module", required=True, help="where to write the class module")
    ap.add_argument("descriptions", nargs="*")
    opts = ap.parse_args(argv)
    try:
        gen = Generator(read_table(opts.table))
        gen.load(opts.descriptions)
        os.makedirs(opts.out, exist_ok=True)
        write_if_changed(os.path.join(opts.out, "sipclasses.h"), gen.emit_header())
        write_if_changed(os.path.join(opts.out, "sipclasstable.cpp"), gen.emit_table())
        for name, desc in gen.descs.items():
            write_if_changed(os.path.join(opts.out, f"sip_{name}.cpp"), gen.emit_class(desc))
        write_if_changed(opts.module, gen.emit_module())
        write_if_changed(os.path.join(opts.out, "manifest.json"), gen.manifest())
    except DescError as e:
        print(f"bindgen: error: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
