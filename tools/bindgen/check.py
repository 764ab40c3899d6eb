"""Resolves what a description takes from other classes, and refuses what
does not fit: virtual caches expanded from their bases, protected methods
inherited under the inheriting class's name, routes looked up along the
class table, names that clash."""
import copy
import os
import re

from desc import DescError, ancestors, fail, route_of, split_top
from emit_cxx import CxxEmitter


def resolve(reader, source=None):
    for desc in reader.descs.values():
        expand_virtuals(reader, desc, ())
    for desc in reader.descs.values():
        check_virtuals(reader, desc)
    check_blocks(reader)
    done = set()
    for desc in reader.descs.values():
        inherit_protected(reader, desc, (), done)
    for desc in reader.descs.values():
        check_routes(reader, desc)
        check_names(desc)
        if source:
            check_constants(desc, source)
    forms = {}
    for f in reader.functions:
        key = (f.ov.name, tuple(a.letter for a in f.ov.args))
        if key in forms:
            fail(f.ov.where, f"module function {f.ov.name} declared twice (first at {forms[key]})")
        forms[key] = f.ov.where


def expand_virtuals(reader, desc, stack):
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
        src = reader.descs.get(owner)
        if src is None:
            fail(where, f"virtuals from {owner}: no such description")
        expand_virtuals(reader, src, stack + (desc.name,))
        # What X leaves abstract a class built on it implements natively.
        out += [(f, o, None, w) for f, o, _, w in src.virtuals]
    seen = set()
    for f, _, _, where in out:
        if f in seen:
            fail(where, f"virtual {f} twice in the cache of {desc.name}")
        seen.add(f)
    desc.virtuals = out


def check_virtuals(reader, desc):
    if desc.virtuals and not desc.derived:
        fail(desc.where, f"class {desc.name} has virtuals but no derived class")
    for func, owner, _, where in desc.virtuals:
        od = reader.descs.get(owner)
        if od is None or func not in od.handlers:
            fail(where, f"no virtual {func} declared by {owner}")
    for h in desc.handlers.values():
        if h.steady and not (h.ptr_cls and "QObject" in [h.ptr_cls] + ancestors(reader, h.ptr_cls)):
            fail(h.where, "a steady answer is a pointer result of a QObject class")
        if h.filter and not (h.ret == "bool" and any(k == "event" for _, k, _ in h.params)):
            fail(h.where, "a filter is a bool virtual with an event argument")


def statements(reader):
    """Every method, constructor and module function with the class it is
    written in (None for a function); inherited protected methods once."""
    out = [(f.ov, None) for f in reader.functions]
    for d in reader.descs.values():
        out += [(ov, d) for ov in d.ctors] + [(ov, d) for ovs in d.methods.values() for ov in ovs]
    return out


def check_blocks(reader):
    """Refuses a {{ }} block that writes the call the generator writes without
    it: the description says what, the generator how."""
    emitter = CxxEmitter(reader)
    for ov, desc in statements(reader):
        # A protected method's call goes through its own access rule.
        if "protected" in ov.flags:
            continue
        if ov.rule is not None:
            check_rule_blocks(emitter, ov, desc)
        if ov.code is None:
            continue
        found = block_rule(emitter, ov, desc)
        if found is None:
            continue
        marker, vias, result_via = found
        what = {None: "the call written without it", "[virtual]": "the virtual call"}.get(
            marker, f"the call {marker} writes")
        extras = [f"[via {f}] on argument {i + 1}" for i, f in sorted(vias.items())]
        extras += [f"[via {result_via}] on the result"] if result_via else []
        if extras:
            what += " with " + ", ".join(extras)
            advice = "say that instead"
        else:
            advice = {None: "delete the block", "[virtual]": "say [virtual] instead"}.get(marker, "say that instead")
        fail(ov.where, f"the {{{{ }}}} block is {what}: {advice}")


def check_rule_blocks(emitter, ov, desc):
    """Refuses a q3 {{ }} or qt6 {{ }} block of a [q3] method that writes
    the call of its side that [q3] (or [q3 virtual]) writes without it."""
    written = emitter.rule_expr(ov, desc)
    for side in ("q3", "qt6"):
        if getattr(ov.rule, side) in (None, "none"):
            continue
        for virtual in (ov.rule.virtual, not ov.rule.virtual) if side == "q3" else (ov.rule.virtual,):
            bare = copy.copy(ov)
            bare.rule = copy.copy(ov.rule)
            setattr(bare.rule, side, None)
            bare.rule.virtual = virtual
            if emitter.rule_expr(bare, desc) != written:
                continue
            if virtual == ov.rule.virtual:
                fail(ov.where, f"the {side} {{{{ }}}} block is the call [q3] writes without it: delete the block")
            if virtual:
                fail(ov.where, f"the {side} {{{{ }}}} block is the virtual Qt 3 call: say [q3 virtual] instead")
            fail(ov.where, f"the {side} {{{{ }}}} block is the non-virtual Qt 3 call: say [q3] without virtual")
        func = side_call(getattr(ov.rule, side))
        if func:
            bare = copy.copy(ov)
            bare.rule = copy.copy(ov.rule)
            setattr(bare.rule, side, None)
            setattr(bare.rule, side + "_name", func)
            if emitter.rule_expr(bare, desc) == written:
                fail(ov.where, f"the {side} {{{{ }}}} block is the call `{side} {func}` writes: say that instead")


def side_call(code):
    """The F of a q3 or qt6 block that is a member call F(...) of its side's object."""
    m = re.match(r"\s*((?:::)?[A-Za-z_][\w:]*)\s*\(", code)
    return m.group(1) if m and not re.match(r"(qtc::|sip)", m.group(1)) else None


def block_rule(emitter, ov, desc):
    """How a statement says its block's call without C++: (a marker, or None
    for the plain call, {argument index: F} of the [via F] it needs, and the
    F of a result [via F]), or None when no rule writes that call."""
    found = call_rule(emitter, ov, desc)
    if found:
        return found + (None,)
    m = re.fullmatch(r"\s*((?:::)?[A-Za-z_][\w:]*)\s*\((.*)\)\s*", ov.code, re.S)
    if m and ov.kind != "ctor":
        inner = copy.copy(ov)
        inner.code = m.group(2)
        found = call_rule(emitter, inner, desc)
        if found:
            return found + (m.group(1),)
    return None


def call_rule(emitter, ov, desc):
    """block_rule's answer for a call without a result conversion."""
    bare = copy.copy(ov)
    bare.code = None
    for vias in [{}] + [v for v in [arg_vias(ov)] if v]:
        bare.args = [copy.copy(a) for a in ov.args]
        for i, a in enumerate(bare.args):
            a.via = vias.get(i, a.via if not vias else None)
        candidates = [(None, ov.flags, None)]
        if ov.kind == "method":
            candidates.append(("[virtual]", ov.flags | {"virtual"}, None))
        if ov.kind == "ctor" and len(ov.args) == 1 and ov.args[0].cls == desc.name:
            candidates.append(("[clone]", ov.flags | {"clone"}, None))
        candidates += [(f"[{word} {func}]", ov.flags, (word, func)) for word, func in named_calls(ov)]
        for marker, flags, named in candidates:
            bare.flags, bare.named = flags, named
            if squeeze(emitter.call_expr(bare, desc)) == squeeze(ov.code):
                return marker, vias
    return None


def arg_vias(ov):
    """{index: F} for the arguments a block's call passes as F(aN) (F(*aN) for
    a reference), when every other argument is passed as it is; else None."""
    code = ov.code.strip()
    if not code.endswith(")"):
        return None
    depth = 0
    for pos in range(len(code) - 1, -1, -1):
        depth += {")": 1, "(": -1}.get(code[pos], 0)
        if depth == 0:
            break
    got = split_top(code[pos + 1:-1])
    if len(got) != len(ov.args):
        return None
    vias = {}
    for i, (text, a) in enumerate(zip(got, ov.args)):
        plain = f"*a{i}" if a.by_ref else f"a{i}"
        m = re.fullmatch(r"((?:::)?[A-Za-z_][\w:]*)\s*\(\s*" + re.escape(plain) + r"\s*\)", text)
        if m:
            vias[i] = m.group(1)
        elif squeeze(text) != plain:
            return None
    return vias or None


def named_calls(ov):
    """The [calls F] and [helper F] whose call a block may be (outside a
    method, a qualified F: `T()` there is more often a value than a call)."""
    out = []
    name = r"((?:::)?[A-Za-z_][\w:]*)\s*\("
    m = re.match(r"\s*sipCpp\s*->\s*" + name if ov.kind == "method" else r"\s*" + name, ov.code)
    if m and (ov.kind == "method" or "::" in m.group(1)):
        out.append(("calls", m.group(1)))
    m = re.match(r"\s*" + name + r"\s*\*?\s*sipCpp\s*[,)]", ov.code)
    if m and ov.kind == "method":
        out.append(("helper", m.group(1)))
    return out


def squeeze(code):
    return re.sub(r"\s+", "", code)


def inherit_protected(reader, desc, stack, done):
    """Adds the protected methods of `protected from X` lines: a method of
    the class's own of the same name (public or protected) replaces them."""
    if desc.name in done:
        return
    if desc.name in stack:
        fail(desc.where, f"protected methods of {desc.name} come from themselves")
    own = set(desc.methods)
    inherited = {}
    for base, only, where in desc.inherit:
        if base not in reader.by_name:
            fail(where, f"protected from {base}: unknown class")
        if base not in ancestors(reader, desc.name):
            fail(where, f"protected from {base}: {base} is not a base of {desc.name}")
        src = reader.descs.get(base)
        if src is None:
            fail(where, f"protected from {base}: no such description")
        inherit_protected(reader, src, stack + (desc.name,), done)
        prot = {n: [o for o in ovs if "protected" in o.flags] for n, ovs in src.methods.items()}
        prot = {n: ovs for n, ovs in prot.items() if ovs}
        if only is not None:
            if only not in prot:
                fail(where, f"protected {only} from {base}: {base} has no protected method {only}")
            prot = {only: prot[only]}
        elif not prot:
            fail(where, f"protected from {base}: {base} has no protected methods")
        for n, ovs in prot.items():
            if n not in own:
                inherited[n] = ovs
        # The inherited methods' code needs what their class's code includes.
        desc.includes += [inc for inc in src.includes if inc not in desc.includes]
    for n, ovs in inherited.items():
        desc.methods[n] = list(ovs)
    done.add(desc.name)


def check_routes(reader, desc):
    for ovs in desc.methods.values():
        for ov in ovs:
            if ov.rule is None:
                continue
            r = route_of(reader, desc, ov.rule.route, ov.rule.where)
            if ov.rule.other is not None and r.qt6 is None:
                fail(ov.where, f"else {{{{ }}}} with route {r.name}, which runs Qt 6 code on every object")


def check_names(desc):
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
        if not desc.pyforms.get(name):
            fail(desc.where, f"hand-written method {desc.name}.{name} says none of its forms: "
                             f"add `form {name}(types) -> result` lines after it")
        names[name] = True
    for name, _ in desc.specials:
        if name in desc.methods:
            fail(desc.where, f"special method {name} is also a method")


def compat_values(header):
    """The enumerators of a compat header whose values are plain numbers."""
    with open(header, encoding="utf-8") as f:
        text = re.sub(r"//[^\n]*", "", f.read())
    return {m.group(1): int(m.group(2), 0)
            for m in re.finditer(r"\b(\w+)\s*=\s*(-?(?:0x[0-9a-fA-F]+|\d+))\s*[,}\n]", text)}


def check_constants(desc, source):
    """A Qt 3 value spelled in a description must be compat's: refused here
    where compat spells it as a number, and at compile time everywhere."""
    if not desc.enum_checks:
        return
    values = {}
    for inc in desc.includes:
        path = os.path.join(source, inc.strip('"'))
        if inc.startswith('"') and os.path.exists(path):
            values.update(compat_values(path))
    for ns, names, where in desc.enum_checks:
        for name, value in names:
            if name in values and values[name] != value:
                fail(where, f"{desc.name}.{name} is {value:#x} here but {values[name]:#x} in compat ({ns}::{name})")


__all__ = ["DescError", "resolve", "route_of", "ancestors"]
