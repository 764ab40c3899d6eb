"""Writes the binding's C++: one wrapper file and one header per class, one
index header per class of the class table, the shared headers, the class
table and the module functions.

A class's header holds only what other files call of it (its virtual
handlers, its factory), so a handler change rebuilds the class and the
classes whose caches use it, not the whole binding. A class's index header
(sipclass_X.h) declares its class variable, its definition, its cast and its
convertor; a wrapper includes the index headers of the classes its code
names and sipclassbase.h (what does not depend on the table), so a new line
of the class table rebuilds the new class and the files that name it.
sipclasses.h, every class at once and the table's size, changes with the
table; hand-written code that walks the table includes it."""
import copy
import os
import re
import string
import textwrap

from desc import (INT_TUPLE, LIST, OBJECT_RESULT, TUPLE, ancestors, fail, gui_thread_only, needs_application, route_of,
                  split_top)

NO_APP = "Must construct a QApplication before a QWidget"
OFF_GUI = "Widgets must be created in the GUI thread"
OTHER_THREAD = "Cannot create children for a parent that is in a different thread"
PARENT_GOING = "Cannot create children for a parent that is being destroyed"
# No application, or one whose destruction has begun: a widget made while it
# deletes its windows would outlive it.
NO_APP_TEST = "!QCoreApplication::instance() || q3::QApplication::closingDown()"
BUILTIN_CTYPES = ("void", "bool", "int", "char", "long", "short", "double")
# Integer letters whose plain calls have an inline fast path, with the C type each writes.
INT_LETTERS = {"i": "int", "C": "int", "l": "long", "h": "short"}


def T(text, **kw):
    """A template: `text` dedented, with $names substituted."""
    return string.Template(textwrap.dedent(text).strip("\n")).substitute(**kw).split("\n")


def indent(lines, n):
    return [(" " * n + l) if l else l for l in lines]


def c_int(v):
    if v > 0x7fffffff:
        v -= 1 << 32
    if v == -0x80000000:
        return "INT32_MIN"
    return str(v)


def c_str(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


# Stands in a generated file's lines for the index headers its code names.
INDEX_INCLUDES = "#include <index headers>"


def fwd_decl(t):
    if "::" in t:
        ns, cl = t.rsplit("::", 1)
        return f"namespace {ns} {{ class {cl}; }}"
    return f"class {t};"


def member_call(code, obj):
    """`name(...)` and `X::name(...)` are calls on `obj`; anything else (a
    helper of the binding's own, qtc::..., an expression) stands as written."""
    if re.match(r"(::)?[A-Za-z_][\w:]*\s*\(", code) and not re.match(r"(qtc::|sip)", code):
        return f"{obj}->{code}"
    return code


def handler_ctype(ctype, kind):
    # An enumeration (`Size as int`) reaches the handler as a long: the
    # class header cannot declare a nested enumeration ahead.
    if kind in ("int", "bool") and ctype not in ("int", "bool", "long", "short", "char", "unsigned", "uint"):
        return "long"
    return ctype


def handler_sig(h):
    ps = ", ".join(f"{handler_ctype(c, k)} a{i}" for i, (c, k, _) in enumerate(h.params))
    return f"{h.ret} {h.name}(sipMethodCache* sipE, sipThisType* sipW, PyGILState_STATE sipGs" + \
           (", " + ps if ps else "") + ")"


def call_arg(a, i):
    """Argument i as the native call takes it: its object for a reference, through F for `[via F]`."""
    v = f"*a{i}" if a.by_ref else f"a{i}"
    return f"{a.via}({v})" if a.via else v


class CxxEmitter:
    def __init__(self, reader):
        self.r = reader
        self.table = reader.table
        self.by_name = reader.by_name
        self.descs = reader.descs
        self.gui_bases = {}  # class name: whether a GUI object may be of it

    # --- argument parsing -------------------------------------------------------

    @staticmethod
    def fmt_of(ov):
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

    @staticmethod
    def decls(ov, desc):
        lines = []
        if ov.kind == "method":
            lines.append(f"{desc.native}* sipCpp;")
        for i, a in enumerate(ov.args):
            init = a.default if a.default is not None else ("nullptr" if a.ctype.endswith("*") else "0")
            lines.append(f"{a.ctype} a{i} = {init};")
            if a.letter == "a":
                lines.append(f"Py_ssize_t a{i}_len = 0;")
        return lines

    @staticmethod
    def call_args(ov):
        return ", ".join(call_arg(a, i) for i, a in enumerate(ov.args))

    def checks(self, ov, desc, self_expr):
        """What every call of the overload checks once its arguments are read."""
        out = []
        for i, a in enumerate(ov.args):
            if a.not_none:
                # Refused as the parser refuses None for a reference: the
                # position in the argument tuple, which holds the instance
                # of an unbound call first.
                pos = f"{self_expr} ? {i} : {i + 1}" if ov.kind == "method" and self_expr != "nullptr" else str(i)
                out.append(f"if (!a{i}) return sipRefuseNone({pos});")
        gui = desc is not None and self.gui_only(desc.name)
        if ov.kind == "ctor" and desc.widget:
            out.append(f"if ({NO_APP_TEST}) return sipRefuse(PyExc_RuntimeError, {c_str(NO_APP)});")
            out.append(f"if (!sipOnGuiThread()) return sipRefuse(PyExc_RuntimeError, {c_str(OFF_GUI)});")
        elif ov.kind == "ctor" and gui:
            # Layouts and view items change the widget they go into; the
            # methods of such objects refuse other threads too (sipGuiThreadOnly).
            msg = c_str(f"{desc.name} objects must be created in the GUI thread")
            out.append(f"if (sipOffGuiThread()) return sipRefuse(PyExc_RuntimeError, {msg});")
        elif ov.kind == "ctor" and self.is_qobject(desc.name):
            # Qt reads a parent's thread as it adopts the child: one another
            # thread owns (a worker making a child of a GUI object) may be
            # going under it.
            for i, a in enumerate(ov.args):
                if a.cls in self.by_name and a.ctype.endswith("*") and self.is_qobject(a.cls):
                    out.append(f"if (!sipParentHere(a{i})) return sipRefuse(PyExc_RuntimeError, {c_str(OTHER_THREAD)});")
        elif ov.kind == "static" and desc.widget:
            msg = c_str(f"{desc.name}.{ov.name}() needs a QApplication")
            out.append(f"if ({NO_APP_TEST}) return sipRefuse(PyExc_RuntimeError, {msg});")
        # A GUI class's static functions make or reach GUI objects (a dialog
        # run, a tool tip shown), as do the [gui thread] methods of others:
        # the GUI thread's alone. Elsewhere a GUI object given as an argument
        # is refused from other threads, as its own methods are.
        # (A signal's emitter: QObject.emit refused other threads already.)
        signal = desc is not None and any(ov is s for s in desc.signals)
        whole = (ov.kind == "static" and gui and not signal) or "gui thread" in ov.flags
        if whole:
            out.append(f"if (sipOffGuiThread()) return sipRefuseOffGuiThreadCall({c_str(desc.name)}, {c_str(ov.name)});")
        elif (not gui or (signal and desc.widget)) and "any thread" not in ov.flags:
            for i, pos in self.gui_args(ov, self_expr, widgets_only=signal):
                # Named as the report names the call: X.__init__() for a
                # constructor, f() for a function.
                cls = c_str(desc.name if desc is not None else ov.name)
                name = c_str("" if desc is None else "__init__" if ov.kind == "ctor" else ov.name)
                out.append(f"if (a{i} && sipOffGuiThreadFor(sipArgs[{pos}])) return sipRefuseOffGuiThreadFor("
                           f"sipArgs[{pos}], {cls}, {name});")
        if gui and ov.kind in ("ctor", "method"):
            # An object given to a GUI object (a tab to its bar) is its: the
            # GUI thread's from now on.
            for i, a in enumerate(ov.args):
                if a.letter[0] in "qQ":
                    break
                if (a.letter == "J2" or (a.owner and a.letter[0] == "J")) and not self.gui_only(a.cls):
                    pos = f"({self_expr} ? {i} : {i + 1})" if ov.kind == "method" else str(i)
                    out.append(f"if (a{i}) sipSetGuiBound(sipArgs[{pos}]);")
        if desc is not None and ov.kind in ("ctor", "static") and not gui and self.needs_app(desc.name):
            # Kept from going while a worker makes the object or runs the
            # function; the methods hold it from the parse of their object.
            out.append(f"if (!sipUseApplication(&sipRec)) return sipRefuseNoApplication({c_str(desc.name)});")
        if ov.kind == "ctor" and desc.widget:
            # A slot of a window's destroyed() runs before Qt deletes the
            # window's children: a widget made in one would join a window
            # half taken apart.
            out += [f"if (a{i} && q3::isGoing(a{i})) return sipRefuse(PyExc_RuntimeError, {c_str(PARENT_GOING)});"
                    for i, a in enumerate(ov.args) if a.owner]
        return out

    def gui_args(self, ov, self_expr, widgets_only=False):
        """(i, position in sipArgs) of the arguments that may be GUI objects:
        of a GUI class, or of one a GUI class derives from (QObject, a paint
        device), whose object the call's check then asks."""
        out = []
        for i, a in enumerate(ov.args):
            if a.letter[0] in "qQ":
                break  # a receiver and its member: two Python arguments
            if a.letter[0] != "J" or a.cls not in self.by_name or not self.may_be_gui(a.cls):
                continue
            if widgets_only and not (a.cls == "QWidget" or "QWidget" in ancestors(self.r, a.cls)):
                continue
            pos = f"{self_expr} ? {i} : {i + 1}" if ov.kind == "method" and self_expr != "nullptr" else str(i)
            out.append((i, f"({pos})" if "?" in pos else pos))
        return out

    def may_be_gui(self, name):
        if name not in self.gui_bases:
            gui = {c for c in self.by_name if self.gui_only(c)}
            self.gui_bases[name] = name in gui or any(name in ancestors(self.r, c) for c in gui)
        return self.gui_bases[name]

    def active_checks(self, ov, desc):
        """An argument of a `needsactive` class that is not active (a painter
        never begun, ended, or refused by a device without a paint engine)
        draws nothing: a call that needs one does nothing, and one that takes
        None gets None. The class's own methods are Qt's, which check it
        themselves."""
        if ov.kind == "ctor" or (desc is not None and desc.needsactive):
            return []
        out = []
        for i, a in enumerate(ov.args):
            if not (a.cls and a.cls in self.descs and self.descs[a.cls].needsactive):
                continue
            if a.not_none or a.by_ref:
                if ov.result == "None":
                    out.append(f"if (!a{i}->isActive()) Py_RETURN_NONE;")
            else:
                out.append(f"if (a{i} && !a{i}->isActive()) a{i} = nullptr;")
        return out

    @staticmethod
    def count_test(ov):
        """What the count of Python arguments must pass for the overload to
        fit, or None when a letter may take two (a receiver and its member)
        or the parse tests the count itself."""
        if any(a.letter[0] in "qQ" for a in ov.args):
            return None
        if ov.args and all(INT_LETTERS.get(a.letter) == a.ctype for a in ov.args):
            return None  # the integer parse tests the count first itself
        least = sum(1 for a in ov.args if a.default is None)
        most = len(ov.args)
        return f"sipNargs == {most}" if least == most else f"sipNargs >= {least} && sipNargs <= {most}"

    def emit_overload(self, ov, desc, self_expr, body, guard=None):
        fmt = self.fmt_of(ov)
        plain = ov.args and all(INT_LETTERS.get(a.letter) == a.ctype for a in ov.args)
        if fmt == "m":
            call = f"sipParseSelf(&sipRec, {self_expr}, sipArgs, sipNargs, sipClass_{desc.name}, &sipCpp)"
        elif plain and fmt[0] == "m":
            va = ", ".join([f'"{fmt}"'] + self.varargs(ov, desc))
            call = f"sipParseSelfInts(&sipRec, {self_expr}, sipArgs, sipNargs, {va})"
        elif plain and ov.kind != "method" and self_expr == "nullptr":
            va = ", ".join([f'"{fmt}"'] + self.varargs(ov, desc))
            call = f"sipParseInts(&sipRec, sipArgs, sipNargs, {va})"
        else:
            va = ", ".join([f'"{fmt}"'] + self.varargs(ov, desc))
            call = f"sipParseArgs(&sipRec, {self_expr}, sipArgs, sipNargs, {va})"
        if guard:
            call = f"({guard}) && {call}"
        return (["{"] + indent(self.decls(ov, desc), 2) + [f"  if ({call}) {{"] +
                indent(self.checks(ov, desc, self_expr) + self.active_checks(ov, desc) + body, 4) + ["  }", "}"])

    # --- the native call ----------------------------------------------------------

    def rule_expr(self, ov, desc):
        """A [q3] method: Qt 3's code on a compat object, else Qt 6's."""
        rule = ov.rule
        route = route_of(self.r, desc, rule.route, rule.where)
        args = self.call_args(ov)
        if route.via:
            get = f"{route.via}(sipCpp)"
        elif route.qt6:
            # A QObject: its meta-object finds the compat class faster than a downcast.
            get = f"qobject_cast<{route.cls}*>(sipCpp)"
        else:
            get = f"dynamic_cast<{route.cls}*>(sipCpp)"
        if rule.q3_name:
            q3 = f"sipC->{rule.q3_name}({args})"
        elif rule.q3 is not None:
            q3 = member_call(rule.q3, "sipC")
        elif rule.virtual:
            q3 = f"sipC->{ov.name}({args})"
        else:
            q3 = f"sipC->{route.cls}::{ov.name}({args})"
        rt = {"None": "void", "int": "int", "bool": "bool", "float": "double"}.get(ov.result)
        m = OBJECT_RESULT.fullmatch(ov.result)
        if rt is None and m and m.group(1):
            native = self.descs[m.group(2)].native
            rt = native + "*" if m.group(3) else native
        nothing = "return;" if rt == "void" else ("return {};" if rt else "return nullptr;")
        if rule.qt6 == "none":
            qt6 = None
        elif rule.qt6_name:
            qt6 = f"sipQ6->{rule.qt6_name}({args})"
        elif rule.qt6 is not None:
            qt6 = member_call(rule.qt6, "sipQ6")
        else:
            qt6 = f"sipQ6->{ov.name}({args})"
        lines = [f"if (auto* sipC = {get}) return {q3};"]
        if route.qt6:
            if qt6 is not None:
                cast = f"qobject_cast<{route.qt6}*>(sipCpp)"
                lines.append(f"if (auto* sipQ6 = {cast}) return {qt6};" if "sipQ6" in qt6 else
                             f"if ({cast}) return {qt6};")
            lines.append(f"return {rule.other};" if rule.other is not None else nothing)
        elif qt6 is not None:
            if "sipQ6" in qt6:
                lines.append("auto* sipQ6 = sipCpp;")
            lines.append(f"return {qt6};")
        else:
            lines.append(nothing)
        head = f"[&]() -> {rt} {{" if rt else "[&] {"
        return head + " " + " ".join(lines) + " }()"

    def call_expr(self, ov, desc):
        if ov.rule:
            return self.rule_expr(ov, desc)
        if self.through_derived(ov):
            return self.protected_call(ov)
        if ov.code:
            return ov.code
        if getattr(ov, "result_via", None):
            bare = copy.copy(ov)
            bare.result_via = None
            return f"{ov.result_via}({self.call_expr(bare, desc)})"
        if "clone" in ov.flags:
            return "a0->clone()"
        if getattr(ov, "named", None):
            return self.named_call(ov, desc)
        joined = self.call_args(ov)
        if ov.kind == "ctor":
            return f"new {'sipDerived' if desc.derived else desc.native}({joined})"
        if ov.kind == "static":
            return f"{desc.native}::{ov.name}({joined})"
        if ov.kind == "function":
            return f"{ov.name}({joined})"
        if "virtual" in ov.flags:
            return f"sipCpp->{ov.name}({joined})"
        return f"sipCpp->{desc.native}::{ov.name}({joined})"

    def named_call(self, ov, desc):
        """[calls F]: F on the object (sipCpp->F), or F itself for a constructor,
        a static method or a function; [helper F]: F(sipCpp, args), the object
        itself for a `value` class."""
        word, func = ov.named
        joined = self.call_args(ov)
        if word == "helper":
            obj = "*sipCpp" if desc.value else "sipCpp"
            return f"{func}({obj}{', ' + joined if joined else ''})"
        if ov.kind == "method":
            return f"sipCpp->{func}({joined})"
        return f"{func}({joined})"

    def result_code(self, ov, desc):
        lines = self.native_result_code(ov, desc)
        if (desc is not None and desc.leaf) or "lock held" in ov.flags:
            # Releasing the lock around a call that cannot need it costs
            # more than most such calls themselves.
            lines = [l.replace("SIP_NATIVE(", "SIP_LEAF(") for l in lines]
        return lines

    def wrap_new(self, cls, value):
        native = self.descs[cls].native
        return f"sipWrapNew(new {native}({value}), sipClass_{cls})"

    def native_result_code(self, ov, desc):
        r, e = ov.result, self.call_expr(ov, desc)
        if INT_TUPLE.fullmatch(r):
            # The code fills sipRes[0..n-1].
            if not ov.code:
                fail(ov.where, "a tuple result needs the C++ that fills sipRes")
            n = len(split_top(r[1:-1]))
            items = ", ".join(f"sipRes[{i}]" for i in range(n))
            return [f"int sipRes[{n}] = {{}};", f"SIP_NATIVE({e});",
                    f'return Py_BuildValue("({"i" * n})", {items});']
        if TUPLE.fullmatch(r):
            # The code gives a std::tuple of the items' native values.
            items = split_top(r[1:-1])
            conv = []
            for i, item in enumerate(items):
                v = f"std::get<{i}>(sipRes)"
                if item == "int":
                    conv.append(f"PyLong_FromLong(long({v}))")
                elif item == "bool":
                    conv.append(f"PyBool_FromLong({v})")
                elif item == "str":
                    conv.append(f"sipBuildStr({v})")
                else:
                    conv.append(self.wrap_new(item.split()[1], v))
            build = ", ".join(conv)
            return [f"auto sipRes = decltype({e}){{}};", f"SIP_NATIVE(sipRes = ({e}));",
                    f"return sipBuildTuple({{{build}}});"]
        m = LIST.fullmatch(r)
        if m:
            return [f"auto sipRes = decltype({e}){{}};", f"SIP_NATIVE(sipRes = ({e}));",
                    f"return sipBuildList(sipRes, sipClass_{m.group(1)});"]
        simple = {
            "None": [f"SIP_NATIVE({e});", "Py_RETURN_NONE;"],
            "int": ["long sipRes;", f"SIP_NATIVE(sipRes = static_cast<int32_t>({e}));", "return PyLong_FromLong(sipRes);"],
            "bool": ["bool sipRes;", f"SIP_NATIVE(sipRes = ({e}));", "return PyBool_FromLong(sipRes);"],
            "float": ["double sipRes;", f"SIP_NATIVE(sipRes = double({e}));", "return PyFloat_FromDouble(sipRes);"],
            "str": ["sipStrResult sipRes;", f"SIP_NATIVE(sipRes = ({e}));", "return sipRes.build();"],
            "char": ["char sipRes;", f"SIP_NATIVE(sipRes = static_cast<char>({e}));",
                     "return sipBuildChar(static_cast<unsigned char>(sipRes));"],
            # The code gives a borrowed reference that the native side keeps, or null for None.
            "object": ["PyObject* sipRes;", f"SIP_NATIVE(sipRes = ({e}));", "return Py_NewRef(sipRes ? sipRes : Py_None);"],
            "voidptr": ["void* sipRes;", f"SIP_NATIVE(sipRes = ({e}));", "return sipConvertFromVoidPtr(sipRes);"],
        }
        if r in simple:
            return simple[r]
        m = OBJECT_RESULT.fullmatch(r)
        cls = self.descs[m.group(2)]
        if m.group(1) and m.group(3):
            # The call makes the object itself, or gives null for None.
            return [f"{cls.native}* sipRes;", f"SIP_NATIVE(sipRes = ({e}));",
                    "if (!sipRes) Py_RETURN_NONE;", f"return sipWrapNew(sipRes, sipClass_{cls.name});"]
        if m.group(1):
            return [f"{cls.native}* sipRes;", f"SIP_NATIVE(sipRes = new {cls.native}({e}));",
                    f"return sipWrapNew(sipRes, sipClass_{cls.name});"]
        if m.group(3) and "in place" in m.group(3):
            # Self's own member (an event's point): its wrapper holds self's object.
            return ["void* sipRes;", f"SIP_NATIVE(sipRes = sipAddr({e}));",
                    f"return sipWrapMember(sipRes, sipClass_{cls.name}, sipSelf, sipArgs);"]
        fn = "sipMapCppToSelfSubClass" if m.group(3) else "sipMapCppToSelf"
        return ["void* sipRes;", f"SIP_NATIVE(sipRes = sipAddr({e}));", f"return {fn}(sipRes, sipClass_{cls.name});"]

    # --- one class ----------------------------------------------------------------

    def cache_owners(self, desc):
        return sorted({owner for _, owner, _, _ in desc.virtuals} - {desc.name})

    def emit_class(self, desc):
        n = desc.name
        out = [f"// Generated by tools/bindgen from {os.path.basename(desc.file)}: class {n}.",
               '#include <functional>', '#include "sip/sip.h"', INDEX_INCLUDES, f'#include "sip_{n}.h"']
        out += [f'#include "sip_{o}.h"' for o in self.cache_owners(desc)]
        out += [f'#include "sip_{o}.h"' for o in self.protected_headers(desc) if o not in self.cache_owners(desc)]
        includes = list(desc.includes)
        for o in self.protected_owners(desc):
            includes += [inc for inc in self.descs[o].includes if inc not in includes]
        if desc.widget and '"compat/core/q3application.h"' not in includes:
            includes.append('"compat/core/q3application.h"')
        if desc.ctors and (desc.widget or self.is_qobject(n)):
            includes.append('"sip/guithread.h"')
        if any(LIST.fullmatch(ov.result) or TUPLE.fullmatch(ov.result) and not INT_TUPLE.fullmatch(ov.result)
               for ovs in desc.methods.values() for ov in ovs):
            includes.append("<tuple>")
        out += [f"#include {inc}" for inc in includes]
        out.append("")
        out += self.emit_handlers(desc)
        out.append("namespace {")
        if not desc.ctors and not desc.create:
            out.append(f"PyObject* sipAbstract_{n}(PyObject* s, PyObject*) {{ return sipNewAbstract(s, &sipDef_{n}); }}")
        if desc.native and not desc.release:
            out.append(f"void sipRelease(void* p, int) {{ delete static_cast<{desc.native}*>(p); }}")
        out += self.emit_derived(desc)
        out += self.emit_emitters(desc)
        hand = dict(desc.pymethods)
        if self.gui_only(n):
            # A GUI class's hand-written static functions (a file dialog
            # run) are refused from other threads as its generated ones are.
            for name, func in sorted(hand.items()):
                forms = desc.pyforms.get(name, [])
                if forms and all(f.startswith("static ") for f in forms):
                    out += T("""
                        PyObject* gui_$name(PyObject* sipSelf, PyObject* const* sipArgs, Py_ssize_t sipNargs) {
                          if (sipOffGuiThread()) return sipRefuseOffGuiThreadCall("$n", "$name");
                          return $func(sipSelf, sipArgs, sipNargs);
                        }""", name=name, n=n, func=func)
                    hand[name] = f"gui_{name}"
        for name in sorted(desc.methods, key=lambda s: s.encode()):
            out.append("")
            out += T("""
                PyObject* meth_$name(PyObject* sipSelf, PyObject* const* sipArgs, Py_ssize_t sipNargs) {
                  sipParseRec sipRec;""", name=name)
            for ov in desc.methods[name]:
                out += indent(self.emit_overload(ov, desc, "sipSelf", self.result_code(ov, desc)), 2)
            out.append(f'  return sipNoMethod(&sipRec, "{n}", "{name}");')
            out.append("}")
        if desc.ctors:
            out.append("")
            out += self.emit_ctor(desc)
        out.append("")
        method_names = sorted(list(desc.methods) + list(hand), key=lambda s: s.encode())
        if method_names:
            out.append("PyMethodDef methods[] = {")
            out += [self.method_def(name, hand.get(name, f"meth_{name}")) for name in method_names]
            out.append("};")
        if desc.specials:
            # A special method reached through the class (QByteArray.__str__(None))
            # is refused as any unbound method is when its first argument is
            # no instance of the class.
            for i, (name, func) in enumerate(desc.specials):
                out += T("""
                    PyObject* special_$i(PyObject* sipSelf, PyObject* const* sipArgs, Py_ssize_t sipNargs) {
                      if (sipNargs < 1 || !PyObject_TypeCheck(sipArgs[0], sipClass_$n)) [[unlikely]]
                        return sipRefuseSelf("$n", "$name");
                      return $func(sipSelf, sipArgs, sipNargs);
                    }""", i=i, n=n, name=name, func=func)
            out.append("PyMethodDef specials[] = {")
            out += [self.method_def(name, f"special_{i}") for i, (name, _) in enumerate(desc.specials)]
            out.append("};")
        enums = sorted(desc.enums, key=lambda e: e[0].encode())
        if enums:
            out.append("const sipEnumDef enums[] = {")
            out += [f'    {{"{name}", {c_int(value)}}},' for name, value, _ in enums]
            out.append("};")
        out += self.enum_checks(desc)
        emitters = "emitters" if desc.signals else "nullptr"
        # A value class's destructor never reaches Python either.
        flags = " | ".join([f for f, on in (("sipLeafRelease", desc.leaf), ("sipUntrackedWhileHeld", desc.many)) if on]) or "0"
        out.append(f"const sipExtraType extra = {{sipCast_{n}, sipCreateProxyqt, {emitters}, {flags}}};")
        out.append("}  // namespace")
        out.append("")
        out += self.cast_function(desc)
        out.append("")
        attrs = "{%s, %s, %s, %s, %s, %s}" % (
            len(desc.specials), "specials" if desc.specials else "nullptr",
            len(method_names), "methods" if method_names else "nullptr",
            len(enums), "enums" if enums else "nullptr")
        create = desc.create or ("sipNew" if desc.ctors else f"sipAbstract_{n}")
        release = desc.release or ("sipRelease" if desc.native else "nullptr")
        clear = "sipClearBack" if desc.derived else "nullptr"
        checks = " | ".join(c for c, on in (("sipNeedsApplication", self.needs_app(n)),
                                             ("sipGuiThreadOnly", self.gui_only(n))) if on) or "0"
        out.append(f'sipClassDef sipDef_{n} = {{"{n}", {create}, &sipClass_{n}, {attrs}, nullptr, -1, &extra, '
                   f"{release}, {clear}, nullptr, nullptr, {checks}}};")
        return self.with_index_includes(out, n)

    @staticmethod
    def method_def(name, func):
        return (f'    {{"{name}", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>({func})), '
                f"METH_FASTCALL, nullptr}},")

    def enum_checks(self, desc):
        """The description's copy of a compat constant cannot drift from compat's."""
        out = []
        for ns, names, where in desc.enum_checks:
            for name, value in names:
                msg = c_str(f"{where}: {desc.name}.{name} is not {ns}::{name}")
                out.append(f"static_assert(static_cast<long long>({ns}::{name}) == {value}LL, {msg});")
        return out

    def gui_only(self, name):
        """A class whose objects the GUI thread alone uses (`gui thread only`)."""
        return gui_thread_only(self.r, name)

    def needs_app(self, name):
        return needs_application(self.r, name)

    def is_qobject(self, name):
        return name == "QObject" or "QObject" in ancestors(self.r, name)

    def emit_ctor(self, desc):
        n = desc.name
        out = T("""
            PyObject* sipNew(PyObject* sipSelfInst, PyObject* sipArgsTuple) {
              void* sipNew = nullptr;
              int sipFlags = sipPythonOwned;
              std::function<void()> sipAfter;  // the chosen overload's step after wrapping
              if (!sipGetPending(sipSelfInst, &sipNew, &sipFlags)) {
                PyObject* const* sipArgs = &PyTuple_GET_ITEM(sipArgsTuple, 0);
                Py_ssize_t sipNargs = PyTuple_GET_SIZE(sipArgsTuple);
                sipParseRec sipRec;
                $loop""", loop="$loop")
        native = "SIP_LEAF" if desc.leaf else "SIP_NATIVE"
        moved = not desc.widget and self.is_qobject(n)
        # The last overload is tried in the first pass whatever the count: it
        # would be tried next anyway.
        tests = [self.count_test(ov) for ov in desc.ctors[:-1]] + [None]
        passes = any(tests)
        # With passes, the first tries only the overloads whose count of
        # arguments fits; when none of them does, the second tries them all
        # in order, for the error to report.
        out = out[:-1] + [out[-1].replace("$loop", "for (int sipPass = 0;; ++sipPass) {" if passes else "for (;;) {")]
        for ov, test in zip(desc.ctors, tests):
            call = "SIP_KEPT" if native == "SIP_NATIVE" and "lock held" in ov.flags else native
            body = [f"{call}(sipNew = static_cast<{desc.native}*>({self.call_expr(ov, desc)}));"]
            if moved:
                # Made by a worker thread: it lives where the events posted to it are delivered.
                body.append(f"sipToGuiThread(static_cast<{desc.native}*>(sipNew));")
            body += [f"if (a{i}) sipFlags |= sipNativeOwned;" for i, a in enumerate(ov.args) if a.owner]
            if not self.gui_only(n):
                # A child of a GUI object (a timer, an accelerator of a
                # widget) is the GUI thread's, as its owner is.
                body += [f"if (a{i} && sipIsGuiOnly(sipArgs[{pos}])) sipFlags |= sipGuiBound;"
                         for i, pos in self.gui_args(ov, "nullptr") if ov.args[i].owner]
            if getattr(ov, "after", None):
                obj = f"auto* sipObj = static_cast<{desc.native}*>(sipNew); " if "sipObj" in ov.after else ""
                body.append(f"sipAfter = [=] {{ {obj}{ov.after}; }};")
            body.append("break;")
            guard = f"sipPass || ({test})" if passes and test else None
            out += indent(self.emit_overload(ov, desc, "nullptr", body, guard), 6)
        if passes:
            out += ["      if (sipPass || sipRec.final()) {", f'        return sipNoCtor(&sipRec, "{n}");', "      }",
                    "      sipRec.restart();", "    }", "  }"]
        else:
            out += [f'      return sipNoCtor(&sipRec, "{n}");', "    }", "  }"]
        if desc.derived:
            out += indent(T("""
                PyObject* sipR = sipCreateThis(sipSelfInst, sipNew, &sipDef_$n, sipFlags);
                if (sipR && !(sipFlags & sipSimpleWrapper))
                  static_cast<sipDerived*>(static_cast<$native*>(sipNew))->sipPyThis = sipGetWrapper(sipSelfInst);
                if (sipR && sipAfter && !sipNative(sipAfter)) Py_CLEAR(sipR);
                return sipR;""", n=n, native=desc.native), 2)
        else:
            out.append(f"  return sipCreateThis(sipSelfInst, sipNew, &sipDef_{n}, sipFlags);")
        out.append("}")
        return out

    def cast_function(self, desc):
        n = desc.name
        _, bases = self.by_name[n]
        out = [f"void* sipCast_{n}(void* p, PyTypeObject* t) {{", f"  if (t == sipClass_{n}) return p;"]
        if bases:
            out.append("  void* r;")
        for b in bases:
            bd = self.descs.get(b)
            if b in desc.parts:
                ptr = desc.parts[b]
            elif desc.native and bd is not None and bd.native and bd.crosscast:
                ptr = f"dynamic_cast<{bd.native}*>(static_cast<{desc.native}*>(p))"
            elif desc.native and bd is not None and bd.native and not bd.nopart:
                ptr = f"static_cast<{bd.native}*>(static_cast<{desc.native}*>(p))"
            else:
                ptr = "p"
            out.append(f"  if ((r = sipCast_{b}({ptr}, t))) return r;")
        out += ["  return nullptr;", "}"]
        return out

    # --- derived classes and virtual handlers ---------------------------------------

    def class_header(self, desc):
        """sip_X.h: what other files call of class X."""
        out = [f"// Generated by tools/bindgen from {os.path.basename(desc.file)}: what other files call of {desc.name}.",
               "#pragma once", '#include "sip/sip.h"', ""]
        fwd = set()
        for h in desc.handlers.values():
            for c in [h.ret] + [handler_ctype(p[0], p[1]) for p in h.params]:
                t = re.sub(r"\b(const|unsigned)\b|[*&]", "", c).strip().lstrip(":")
                if t and t not in BUILTIN_CTYPES:
                    fwd.add(t)
        if desc.factory:
            fwd.add(desc.native)
        if any(k == "event" for h in desc.handlers.values() for _, k, _ in h.params):
            fwd.add("QEvent")
            out += ["/// False for events of Qt 6's own types, which never reach Python.",
                    "bool sipQtcEventReachesPython(const QEvent* e);",
                    "/// The event's wrapper of its Qt 3 class (the one route of events to Python).",
                    "PyObject* sipQtcWrapEvent(QEvent* e);"]
            if any(h.filter for h in desc.handlers.values()):
                out += ["/// What Qt gets from a Python event filter's answer.",
                        "bool sipQtcFilterResult(const QEvent* e, bool taken);"]
        part = self.protected_part(desc, fwd)
        out = out[:4] + [fwd_decl(t) for t in sorted(fwd)] + out[4:]
        out += [handler_sig(h) + ";" for h in desc.handlers.values()]
        out += part
        if desc.factory:
            out.append(f"{desc.native}* sipNewDerived{desc.name}({desc.factory});")
            out.append(f"void sipSetPyThis{desc.name}({desc.native}* p, sipThisType* w);")
        return "\n".join(out) + "\n"

    # --- protected calls through the derived class ----------------------------------
    #
    # A protected method runs the declaring class's own code on an object
    # Python made, whatever class Python made it as (QWidget.mousePressEvent
    # on a push button). Only the object's derived class may make that call,
    # so each class with protected calls declares their part, sipProtected_X,
    # in its header; the derived class of X and of every class built on it
    # implements it, and the wrapper finds it by a cross-cast (none: the
    # object is not one Python made).

    def through_derived(self, ov):
        """A protected method of a class with a derived class, without C++ of
        its own or with C++ written on the derived object (`this`)."""
        if ov.kind != "method" or "protected" not in ov.flags or ov.rule is not None:
            return False
        owner = self.descs.get(getattr(ov, "owner", None))
        on_this = ov.code is not None and re.search(r"\bthis\b", ov.code) is not None
        if owner is None or not owner.derived:
            if on_this or {"virtual", "nearest"} & ov.flags:
                fail(ov.where, "a protected call through the derived class needs a class with a derived class")
            return False
        return ov.code is None or on_this

    def protected_calls(self, desc):
        """The protected methods of desc's own that its protected part carries."""
        return [ov for ovs in desc.methods.values() for ov in ovs
                if ov.owner == desc.name and self.through_derived(ov)]

    def protected_owners(self, desc):
        """desc and its bases whose protected parts desc's derived class implements."""
        if not desc.derived:
            return []
        chain = [desc.name] + ancestors(self.r, desc.name)
        return [c for c in chain if c in self.descs and self.protected_calls(self.descs[c])]

    def protected_headers(self, desc):
        """The classes whose protected parts desc's file names."""
        names = [ov.owner for ovs in desc.methods.values() for ov in ovs if self.through_derived(ov)]
        names += self.protected_owners(desc)
        return [o for o in dict.fromkeys(names) if o != desc.name]

    def protected_result(self, ov):
        r = ov.result
        plain = {"None": "void", "int": "int", "bool": "bool", "float": "double"}
        if r in plain:
            return plain[r]
        m = OBJECT_RESULT.fullmatch(r)
        if m and not (m.group(3) and "in place" in m.group(3)):
            native = self.descs[m.group(2)].native
            return native if m.group(1) and not m.group(3) else native + "*"
        fail(ov.where, f"a protected call through the derived class cannot give {r}")

    def protected_signature(self, ov):
        params = ", ".join(f"{a.ctype} a{i}" for i, a in enumerate(ov.args))
        return f"{self.protected_result(ov)} sip{ov.owner}_{ov.name}({params})"

    def protected_part(self, desc, fwd):
        """sipProtected_X, for the class header; its types join `fwd`."""
        calls = self.protected_calls(desc)
        if not calls:
            return []
        for ov in calls:
            for c in [self.protected_result(ov)] + [a.ctype for a in ov.args]:
                t = re.sub(r"\b(const|unsigned)\b|[*&]", "", c).strip().lstrip(":")
                if t and t not in BUILTIN_CTYPES + ("PyObject",):
                    fwd.add(t)
        out = ["", f"/// {desc.name}'s protected methods as {desc.name}'s own code runs them, on an object",
               f"/// Python made as a {desc.name} or as a class built on it.",
               f"class sipProtected_{desc.name} {{", " public:"]
        out += [f"  virtual {self.protected_signature(ov)} = 0;" for ov in calls]
        out += ["", " protected:", f"  ~sipProtected_{desc.name}() = default;", "};"]
        return out

    def protected_members(self, desc):
        """The derived class's side of every protected part it has."""
        out = []
        for o in self.protected_owners(desc):
            owner = self.descs[o]
            for ov in self.protected_calls(owner):
                if ov.code is not None:
                    call = ov.code
                elif "virtual" in ov.flags:
                    call = f"this->{ov.name}({self.call_args(ov)})"
                elif "nearest" in ov.flags:
                    call = f"this->{desc.derived}::{ov.name}({self.call_args(ov)})"
                else:
                    native = owner.native if "::" in owner.native else "::" + owner.native
                    call = f"this->{native}::{ov.name}({self.call_args(ov)})"
                out.append(f"  {self.protected_signature(ov)} override {{ return {call}; }}")
        return out

    def protected_call(self, ov):
        args = ", ".join(f"a{i}" for i in range(len(ov.args)))
        return f"sipProtectedPart<sipProtected_{ov.owner}>(sipCpp)->sip{ov.owner}_{ov.name}({args})"

    def emit_handlers(self, desc):
        out = []
        for h in desc.handlers.values():
            n = len(h.params) + 1
            out.append("")
            out.append(handler_sig(h) + " {")
            for i, (_, kind, _) in enumerate(h.params):
                if kind == "event":  # Qt 6's own event types have no Qt 3 counterpart
                    out += indent(T("""
                          if (!sipQtcEventReachesPython(a$i)) {
                            PyGILState_Release(sipGs);
                            $ret
                          }""", i=i, ret="return{};" if h.ret != "void" else "return;"), 2)
            if h.ret != "void":
                out.append(f"  {h.ret} sipRes{{}};")
            out += ["  {", "    sipCallbackScope sipScope;", f"    PyObject* sipA[{n}] = {{Py_NewRef(sipW->sipSelf)}};"]
            conv = []
            for i, (ctype, kind, cls) in enumerate(h.params):
                a = f"a{i}"
                if kind in ("int", "bool", "inout"):
                    e = f"PyLong_FromLong(long({a}))"
                elif kind == "ptr":
                    e = f"PyLong_FromLong({a} ? long(*{a}) : 0L)"
                elif kind == "str":
                    e = f"sipBuildStr({a})"
                else:
                    ptr = a if ctype.rstrip().endswith("*") else f"sipAddr({a})"
                    ptr = f"const_cast<void*>(static_cast<const void*>({ptr}))"
                    if kind == "event":
                        e = f"sipQtcWrapEvent(const_cast<QEvent*>(static_cast<const QEvent*>({a})))"
                    elif kind == "kept" and i in h.kept_via:
                        e = f"{h.kept_via[i]}({a})"
                    elif kind == "kept":
                        e = f"sipMapCppToSelf({ptr}, sipClass_{cls})"
                    else:
                        e = f"sipMapCppToSelfTemp({ptr}, sipClass_{cls})"
                conv.append(f"(sipA[{i + 1}] = {e})")
            cond = " && ".join(conv) if conv else "true"
            out.append(f"    PyObject* sipR = {cond} ? sipEvalMethod(sipE, sipA, {n}) : nullptr;")
            out.append("    if (sipR) {")
            out += indent(self.handler_result(h, desc), 6)
            out.append("      Py_DECREF(sipR);")
            out.append("    }")
            out.append("    for (PyObject* o : sipA) Py_XDECREF(o);")
            out.append("    if (PyErr_Occurred()) {")
            out.append("      sipReportCallbackError();")
            if h.ret != "void":
                out.append("      sipRes = {};  // Qt gets false, 0 or null after any failure")
            out += ["    }", "  }", "  PyGILState_Release(sipGs);"]
            if h.filter:
                event = next(i for i, (_, k, _) in enumerate(h.params) if k == "event")
                out.append(f"  return sipQtcFilterResult(a{event}, sipRes);")
            elif h.ret != "void":
                out.append("  return sipRes;")
            out.append("}")
        return out

    def handler_result(self, h, desc):
        """The conversion of a Python override's answer into the virtual's
        result (sipRes): the first kind of RESULT_KINDS that fits the handler
        writes it. An answer that does not convert is reported as "Invalid
        result type", once, and Qt gets the result's default (for some int and
        bool results -1, the integer conversion's own error value)."""
        for _, fits, write in RESULT_KINDS:
            if fits(self, h):
                return write(self, h, desc.name, h.func)
        raise AssertionError("the integer kind fits every handler")

    def result_void(self, h, cls, func):
        return [f'if (sipR != Py_None) sipBadResult("{cls}", "{func}");']

    def result_inout(self, h, cls, func):
        # (result, the argument's new value); anything else leaves the argument alone.
        # A position into a text argument before it stays inside that text.
        inout = [i for i, (_, k, _) in enumerate(h.params) if k == "inout"]
        value = "sipO"
        texts = [j for j, (c, k, _) in enumerate(h.params[:inout[0]]) if k == "object" and "QString&" in c]
        if texts:
            value = f"std::clamp(sipO, 0, int(a{texts[-1]}.size()))"
        return T("""
            int sipV, sipO;
            if (PyTuple_Check(sipR) && PyArg_ParseTuple(sipR, "ii", &sipV, &sipO)) {
              sipRes = sipV;
              a$i = $value;
            } else {
              PyErr_Clear();
              sipBadResult("$cls", "$func");
            }""", i=inout[0], cls=cls, func=func, value=value)

    def result_via(self, h, cls, func):
        return [f'if (!{h.via}(sipR, &sipRes)) sipBadResult("{cls}", "{func}");']

    @staticmethod
    def object_result(rcls, cls, func, taken):
        """An object of `rcls` or None (a null pointer); `taken` is what a
        converted object's pointer sipP becomes."""
        return T("""
            if (sipR != Py_None) {
              int sipErr = 0;
              void* sipP = sipConvertToCpp(sipR, sipClass_$rcls, &sipErr);
              if (!sipP || sipErr) {
                PyErr_Clear();
                sipBadResult("$cls", "$func");
              } else {""", rcls=rcls, cls=cls, func=func) + indent(taken, 4) + ["  }", "}"]

    def result_pointer(self, h, cls, func):
        # An object Qt receives is Qt's from now on.
        return self.object_result(h.ptr_cls, cls, func,
                                  ["sipTransfer(sipR, true);", f"sipRes = static_cast<{h.ret}>(sipP);"])

    def result_held(self, h, cls, func):
        rc = self.descs.get(h.held_cls)
        if rc is None or rc.native is None:
            fail(h.where, f"result class {h.held_cls} has no native class yet")
        # A copy Qt reads before its next call; the Python object stays Python's.
        return self.object_result(h.held_cls, cls, func, [
            f"static thread_local {rc.native}* sipHeld = new {rc.native};  // outlives the application",
            f"*sipHeld = *static_cast<{rc.native}*>(sipP);",
            "sipRes = sipHeld;"])

    def result_plain_value(self, h, cls, func):
        rc = self.descs[h.result_cls]
        # What an argument of the class takes (a str for a QString), copied.
        return T("""
            $native* sipP = nullptr;
            int sipErr = 0;
            if (sipR != Py_None && $conv(sipR, nullptr, nullptr)) {
              const int sipNew = $conv(sipR, &sipP, &sipErr);
              if (sipP && !sipErr) sipRes = *sipP;
              if (sipNew) delete sipP;
              if (sipErr) sipP = nullptr;
            }
            if (!sipP) {
              PyErr_Clear();
              sipBadResult("$cls", "$func");
            }""", conv=rc.convertor, cls=cls, func=func, native=rc.native)

    def result_value(self, h, cls, func):
        rc = self.descs.get(h.result_cls)
        if rc is None or rc.native is None:
            fail(h.where, f"result class {h.result_cls} has no native class yet")
        return T("""
            int sipErr = 0;
            void* sipP = sipR == Py_None ? nullptr : sipConvertToCpp(sipR, sipClass_$rcls, &sipErr);
            if (sipR == Py_None) {
              // None: Qt gets the default value, without a message
            } else if (!sipP) {
              PyErr_Clear();
              sipBadResult("$cls", "$func");
            } else {
              sipRes = *static_cast<$native*>(sipP);  // a copy: the Python object stays Python's
            }""", rcls=h.result_cls, cls=cls, func=func, native=rc.native)

    def result_integer(self, h, cls, func):
        conv = "sipV != 0" if h.ret == "bool" else f"{h.ret}(sipV)"
        out = ["long sipV;", f'if (sipResultInt(sipR, &sipV, "{cls}", "{func}")) sipRes = {conv};']
        ptrs = [i for i, (_, k, _) in enumerate(h.params) if k == "ptr"]
        if ptrs:
            # The result alone, or (result, one int per pointer argument), as
            # the Python method of the same name returns it.
            outs = ", ".join(f"&sipO{j}" for j in range(len(ptrs)))
            writes = [f"    if (a{i}) *a{i} = sipO{j};" for j, i in enumerate(ptrs)]
            out = [f"long sipV; int {', '.join(f'sipO{j} = 0' for j in range(len(ptrs)))};",
                   f"if (PyTuple_Check(sipR) && PyTuple_GET_SIZE(sipR) == {len(ptrs) + 1}) {{",
                   f'  if (PyArg_ParseTuple(sipR, "l{"i" * len(ptrs)}", &sipV, {outs})) {{',
                   f"    sipRes = {conv};",
                   *writes,
                   "  } else {",
                   "    PyErr_Clear();",
                   f'    sipBadResult("{cls}", "{func}");'] + \
                  (["    sipReportCallbackError();", f"    sipRes = {'true' if h.ret == 'bool' else 'int(-1)'};"]
                   if h.bad_minus_one else []) + [
                   "  }",
                   f'}} else if (sipResultInt(sipR, &sipV, "{cls}", "{func}")) {{',
                   f"  sipRes = {conv};",
                   "}"]
        if h.bad_minus_one:
            # The conversion's own error value reaches Qt, once the error is printed.
            out += ["else {", "  sipReportCallbackError();",
                    f"  sipRes = {'true' if h.ret == 'bool' else 'int(-1)'};", "}"]
        return out

    def emit_derived(self, desc):
        if not desc.derived:
            return []
        base, nv, n = desc.derived, len(desc.virtuals), desc.name
        # A name of its own in each file: UBSan's dynamic type cache keys on
        # the name, so classes all called sipDerived would hide a cast of one
        # class's object to another's.
        out = [""] + T("""
            // sip$n: objects that Python constructs, with their Python overrides.
            class sipDerived_$n : public $base$parts {
             public:
              template <class... A>
              explicit sipDerived_$n(A&&... a) : $base(std::forward<A>(a)...) { sipCommonCtor(&sipMethodCache_); }
              ~sipDerived_$n() override { sipCommonDtor(sipPyThis, &sipMethodCache_); }""",
                       n=n, base=base, nv=nv, parts="".join(f", public sipProtected_{o}" for o in self.protected_owners(desc)))
        steadies = []
        for i, (key, owner, abstract, where) in enumerate(desc.virtuals):
            h = self.descs[owner].handlers[key]
            func = h.func
            params = ", ".join(f"{c} a{j}" for j, (c, _, _) in enumerate(h.params))
            names = ", ".join(f"a{j}" for j in range(len(h.params)))
            cq = " const" if h.const else ""
            ab = f'"{abstract}"' if abstract else "nullptr"
            if abstract:
                fallback = f"return {h.cxx_ret}();" if h.ret != "void" else "return;"
            else:
                fallback = f"return {base}::{func}({names});"
            call = f"{h.name}(sipMethodCache_.entry({i}), sipPyThis, sipGs{', ' + names if names else ''})"
            if h.cxx_ret != h.ret:
                call = f"static_cast<{h.cxx_ret}>({call})"
            steady = ""
            if h.steady:
                steady = f"if (sipSteady{i}_.holds()) return sipSteady{i}_.get();"
                call = f"sipSteady{i}_.keep({call})"
                steadies.append(f"mutable sipSteadyAnswer<{h.cxx_ret.rstrip('*').strip()}> sipSteady{i}_;  // {func}()")
            # [within G]: the Python call runs inside a block holding the guard.
            guard = f"{h.within} sipWithin(this);" if h.within else ""
            out += indent([l for l in T("""
                  $ret $func($params)$cq override {
                    $steady
                    PyGILState_STATE sipGs;
                    if (sipIsPyMethod(&sipMethodCache_, &sipShape, $i, sipPyThis, $ab, "$func", &sipGs))$open
                      $guard
                      return $call;
                    $close
                    $fallback
                  }""", call=call, ret=h.cxx_ret, func=func, params=params, cq=cq, i=i, ab=ab, handler=h.name,
                     names=", " + names if names else "", fallback=fallback, steady=steady, guard=guard,
                     open=" {" if guard else "", close="}" if guard else "") if l.strip()], 2)
        out += self.protected_members(desc)
        out += [f"  {s}" for s in steadies]
        out += T("""
              sipThisType* sipPyThis = nullptr;
              mutable sipObjectCache<$nv> sipMethodCache_;  // filled lazily, also by const functions
              static constexpr sipCacheShape sipShape{$nv};
            };
            using sipDerived = sipDerived_$n;
            void sipClearBack(void* p) { static_cast<sipDerived*>(static_cast<$native*>(p))->sipPyThis = nullptr; }""",
                 nv=nv, n=n, native=desc.native)
        if desc.factory:
            names = ", ".join(re.findall(r"(\w+)\s*(?:,|$)", desc.factory))
            out += T("""
                }  // namespace
                $native* sipNewDerived$n($factory) { return new sipDerived($names); }
                void sipSetPyThis$n($native* p, sipThisType* w) { static_cast<sipDerived*>(p)->sipPyThis = w; }
                namespace {""", native=desc.native, n=n, factory=desc.factory, names=names)
        return out

    def signal_parts(self, ov):
        """The native argument types of a signal and the Qt arguments that carry them."""
        qargs, types = [], []
        for i, a in enumerate(ov.args):
            if a.by_ref:
                t, v = self.descs[a.cls].native, f"*a{i}"
            elif a.note == "bool":
                t, v = "bool", f"a{i} != 0"
            elif a.letter in ("i", "l", "h", "C"):
                t, v = "int", f"int(a{i})"
            else:
                t, v = a.ctype, f"a{i}"
            if a.cls and t.endswith("*") and self.descs.get(a.cls) and self.descs[a.cls].leaf:
                # A value class's signal argument is a const reference.
                t, v = self.descs[a.cls].native, f"*a{i}"
            if a.cls and "::" in t:
                # A compat class: its signals name it unqualified, as Qt 3 did.
                types.append(f"{a.cls}*")
                qargs.append(f'QArgument<{t}>("{a.cls}*", {v})')
                continue
            types.append(t)
            qargs.append(f"Q_ARG({t}, {v})")
        return types, qargs

    def signal_signature(self, ov, types=None):
        """The signal as Qt's meta-object and a connection string name it."""
        types = types if types is not None else self.signal_parts(ov)[0]
        # Qt 3's signatures name compat's classes without their namespace.
        return "%s(%s)" % (ov.name, ",".join(re.sub(r"\bq3::", "", t) for t in types))

    def emit_emitters(self, desc):
        if not desc.signals:
            return []
        out, names = ["}  // namespace", "#include <QMetaMethod>", "namespace {"], []
        by_name = {}
        for ov in desc.signals:
            by_name.setdefault(ov.name, []).append(ov)
        for name, ovs in by_name.items():
            names.append(name)
            out += T("""
                int emit_$name(sipThisType* sipW, PyObject* sipArgsTuple) {
                  auto* sipCpp = static_cast<$native*>(sipGetComplexCppPtr(sipW, sipClass_$cls));
                  if (!sipCpp) return -1;
                  PyObject* const* sipArgs = &PyTuple_GET_ITEM(sipArgsTuple, 0);
                  Py_ssize_t sipNargs = PyTuple_GET_SIZE(sipArgsTuple);
                  sipParseRec sipRec;""", name=name, native=desc.native, cls=desc.name)
            for ov in ovs:
                types, qargs = self.signal_parts(ov)
                # The derived class's meta-object also holds the Qt 3 signals
                # that compat declares (stateChanged(int) of every button).
                mo = f"{desc.derived or desc.native}::staticMetaObject"
                # Qt 3's signatures name compat's classes without their namespace.
                sig = self.signal_signature(ov, types)
                # The signal's meta method is found once; emitting through it
                # costs no name lookup.
                body = [f'static const QMetaMethod sipM = {mo}.method({mo}.indexOfSignal("{sig}"));',
                        "return sipEmitQtSignal(sipCpp, sipM, {" + ", ".join(qargs) + "}) ? 0 : -1;"]
                # An emitter reports a refused argument with -1, not a null object.
                lines = self.emit_overload(ov, desc, "nullptr", body)
                lines = [re.sub(r"return (sipRefuse\w*\(.*\));$", r"return (\1, -1);", ln) for ln in lines]
                out += indent(lines, 2)
            out += [f'  sipNoMethod(&sipRec, "{desc.name}", "{name}");', "  return -1;", "}"]
        out.append("const sipSignalEmitterEntry emitters[] = {")
        out += [f'    {{"{name}", emit_{name}}},' for name in names]
        out += ["    {nullptr, nullptr},", "};"]
        return out

    # --- the shared files ------------------------------------------------------------

    def object_index(self):
        for i, (n, _) in self.table.items():
            if n == "QObject":
                return i
        return -1

    def emit_header(self):
        """sipclasses.h: every class of the table, and the table itself."""
        out = ["// Generated by tools/bindgen: the classes of the binding.", "#pragma once",
               '#include "sipclassbase.h"']
        out += [f'#include "sipclass_{self.table[i][0]}.h"  // {i}' for i in sorted(self.table)]
        out.append("")
        out.append(f"constexpr int sipQtcNrClasses = {len(self.table)};")
        out.append(f"constexpr int sipQtcObjectClass = {self.object_index()};  // QObject")
        out += T("""
            extern sipClassDef* const sipClassTable[sipQtcNrClasses];
            // The module-level functions of the descriptions, ended by an empty entry.
            extern PyMethodDef sipQtcModuleFunctions[];""")
        return "\n".join(out) + "\n"

    def class_index_header(self, n):
        """sipclass_X.h: the declarations of class X that other files name."""
        out = [f"// Generated by tools/bindgen: the index of class {n}.", "#pragma once", '#include "sip/sip.h"', "",
               f"extern PyTypeObject* sipClass_{n};", f"extern sipClassDef sipDef_{n};",
               f"void* sipCast_{n}(void* p, PyTypeObject* t);"]
        d = self.descs.get(n)
        if d is not None and d.convertor:
            if "<" not in d.native:
                out.append(fwd_decl(d.native))
            out.append(f"int {d.convertor}(PyObject* obj, {d.native}** out, int* iserr);")
        return "\n".join(out) + "\n"

    def index_includes(self, text, own=None):
        """The include lines a generated file's `text` needs: the shared base,
        and the index header of each class it names (all of them when it
        walks the table)."""
        if re.search(r"\b(sipQtcNrClasses|sipQtcObjectClass|sipClassTable|sipQtcModuleFunctions)\b", text):
            return ['#include "sipclasses.h"']
        convertors = {d.convertor: name for name, d in self.descs.items() if d.convertor}
        named = set(re.findall(r"\bsip(?:Class|Def|Cast)_(\w+)", text)) & set(self.by_name)
        named |= {convertors[c] for c in re.findall(r"\b(sipConvertTo\w+)", text) if c in convertors}
        if own:
            named.add(own)
        return ['#include "sipclassbase.h"'] + [f'#include "sipclass_{c}.h"' for c in sorted(named)]

    def emit_base_header(self):
        """sipclassbase.h: what the generated files share that the table does not change."""
        out = ["// Generated by tools/bindgen: what the generated files share.", "#pragma once",
               '#include "sip/sip.h"', "#include <initializer_list>"]
        out += T("""
            // The slot-proxy factory of every class (libqtc's sipProxyqt).
            void* sipCreateProxyqt();

            /// Sets `exc` with `msg` for a call whose arguments were read but cannot be made.
            inline PyObject* sipRefuse(PyObject* exc, const char* msg) {
              PyErr_SetString(exc, msg);
              return nullptr;
            }

            /// Refuses the first argument of a special method called through its class.
            [[gnu::noinline]] inline PyObject* sipRefuseSelf(const char* cls, const char* name) {
              PyErr_Format(PyExc_TypeError, "First argument of unbound method %s.%s() must be a %s instance", cls, name,
                           cls);
              return nullptr;
            }

            /// Refuses None for argument `pos` of the argument tuple (counted from 0).
            [[gnu::noinline]] inline PyObject* sipRefuseNone(int pos) {
              PyErr_Format(PyExc_RuntimeError, "Cannot pass None as argument %d in this call", pos);
              return nullptr;
            }

            /// The protected-call part P of an object Python made; the protected-access
            /// error for any other object.
            template <class P, class T>
            P* sipProtectedPart(T* p) {
              if (P* r = dynamic_cast<P*>(p)) return r;
              throw sipError{PyExc_RuntimeError, "No access to protected functions or signals for object not created from Python"};
            }

            /// A new tuple of the new references `items`; null (and each released) if one is null.
            PyObject* sipBuildTuple(std::initializer_list<PyObject*> items);

            /// A new list of the wrappers of a container's objects, of their most derived classes.
            template <class C>
            PyObject* sipBuildList(const C& objects, PyTypeObject* cls) {
              PyObject* list = PyList_New(0);
              for (const auto* o : objects) {
                PyObject* w = list ? sipMapCppToSelfSubClass(sipAddr(o), cls) : nullptr;
                if (!w || PyList_Append(list, w) < 0) {
                  Py_XDECREF(w);
                  Py_XDECREF(list);
                  return nullptr;
                }
                Py_DECREF(w);
              }
              return list;
            }""")
        return "\n".join(out) + "\n"

    def emit_placeholders(self):
        out = []
        for i in sorted(self.table):
            n, bases = self.table[i]
            if n in self.descs:
                continue
            casts = [f"  if (void* r = sipCast_{b}(p, t)) return r;" for b in bases]
            out += T("""
                PyObject* sipAbstract_$n(PyObject* s, PyObject*) { return sipNewAbstract(s, &sipDef_$n); }
                }  // namespace
                void* sipCast_$n(void* p, PyTypeObject* t) {
                  if (t == sipClass_$n) return p;""", n=n)
            out += casts
            out += T("""
                  return nullptr;
                }
                namespace {
                const sipExtraType extra_$n = {sipCast_$n, sipCreateProxyqt, nullptr, 0};
                }  // namespace
                sipClassDef sipDef_$n = {"$n", sipAbstract_$n, &sipClass_$n, {0, nullptr, 0, nullptr, 0, nullptr}, nullptr, -1, &extra_$n, nullptr, nullptr, nullptr, nullptr, 0};
                namespace {""", n=n)
        return out

    def emit_table(self):
        out = ["// Generated by tools/bindgen: the class table and the class variables.",
               '#include "sip/sip.h"', '#include "sipclasses.h"', ""]
        out += [f"PyTypeObject* sipClass_{self.table[i][0]} = nullptr;" for i in sorted(self.table)]
        out += ["", "namespace {"] + self.emit_placeholders() + ["}  // namespace", ""]
        # Every convertible argument of a call may leave a temporary in the
        # parse record: the longest format must fit in it.
        most = self.most_converted()
        out.append(f"static_assert(sipParseRec::maxNativeTemps >= {most}, "
                   f'"a format converts more arguments than sipParseRec holds");')
        out.append("")
        out.append("sipClassDef* const sipClassTable[sipQtcNrClasses] = {")
        out += [f"    &sipDef_{self.table[i][0]},  // {i}" for i in sorted(self.table)]
        out.append("};")
        out += T("""

            PyObject* sipBuildTuple(std::initializer_list<PyObject*> items) {
              PyObject* t = nullptr;
              bool ok = true;
              for (PyObject* o : items) ok = ok && o;
              if (ok) t = PyTuple_New(Py_ssize_t(items.size()));
              Py_ssize_t i = 0;
              for (PyObject* o : items) {
                if (t) PyTuple_SET_ITEM(t, i++, o);
                else Py_XDECREF(o);
              }
              return t;
            }""")
        return "\n".join(out) + "\n"

    def most_converted(self):
        """The most convertible arguments (letter M) in one format of the table."""
        ovs = [f.ov for f in self.r.functions]
        for d in self.descs.values():
            ovs += d.ctors + d.signals + [ov for o in d.methods.values() for ov in o]
        return max([self.fmt_of(ov).count("M") for ov in ovs] + [0])

    def with_index_includes(self, out, own=None):
        """The text of the lines `out`, its INDEX_INCLUDES line replaced by the
        index headers its code names."""
        body = "\n".join(line for line in out if line is not INDEX_INCLUDES)
        at = out.index(INDEX_INCLUDES)
        return "\n".join(out[:at] + self.index_includes(body, own) + out[at + 1:]) + "\n"

    def emit_functions(self):
        """sipfunctions.cpp: the module-level functions."""
        out = ["// Generated by tools/bindgen: the module-level functions of the descriptions.",
               '#include "sip/sip.h"', INDEX_INCLUDES]
        out += [f"#include {inc}" for inc in self.r.function_includes]
        out += ["", "namespace {"]
        # A function's forms are tried in the order the descriptions give them.
        forms = {}
        for f in self.r.functions:
            forms.setdefault(f.ov.name, []).append(f.ov)
        names = sorted(forms, key=lambda n: n.encode())
        for name in names:
            out.append("")
            out += T("""
                PyObject* func_$name(PyObject*, PyObject* const* sipArgs, Py_ssize_t sipNargs) {
                  sipParseRec sipRec;""", name=name)
            for ov in forms[name]:
                out += indent(self.emit_overload(ov, None, "nullptr", self.result_code(ov, None)), 2)
            out += [f'  return sipNoFunction(&sipRec, "{name}");', "}"]
        out += ["", "}  // namespace", "", "PyMethodDef sipQtcModuleFunctions[] = {"]
        out += [self.method_def(name, f"func_{name}") for name in names]
        out += ["    {nullptr, nullptr, 0, nullptr},", "};"]
        return self.with_index_includes(out)


# The kinds of a virtual's result, in the order the handler's record tells
# them apart: (kind, whether the handler's result is of it, its writer).
RESULT_KINDS = (
    ("none", lambda e, h: h.ret == "void", CxxEmitter.result_void),
    ("int and an int argument", lambda e, h: any(k == "inout" for _, k, _ in h.params), CxxEmitter.result_inout),
    ("a hand-written conversion", lambda e, h: bool(h.via), CxxEmitter.result_via),
    ("an object handed to Qt", lambda e, h: bool(h.ptr_cls), CxxEmitter.result_pointer),
    ("an object Qt reads", lambda e, h: bool(h.held_cls), CxxEmitter.result_held),
    ("a class of plain values", lambda e, h: bool(h.result_cls and e.descs.get(h.result_cls)
                                                  and e.descs[h.result_cls].convertor), CxxEmitter.result_plain_value),
    ("a class by value", lambda e, h: bool(h.result_cls), CxxEmitter.result_value),
    ("an integer or bool", lambda e, h: True, CxxEmitter.result_integer),
)
