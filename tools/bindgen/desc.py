"""The description language: its reader and the model it builds.

A description file holds classes and module-level functions, one statement
per line ('#' starts a comment; a {{ ... }} block may span lines). The
reader turns each file into ClassDesc and Function records; check.py then
resolves what refers to other classes (bases, routes, inherited protected
methods, virtual caches) and refuses what does not fit.

    class QLabel                       the class; it must be in the class table
      native QLabel                    the C++ class its objects are
      include <QString>                an include for the generated file
      widget                           a widget class: constructors need the application
      gui thread only                  objects of the class and of every class derived from
                                       it are the GUI thread's: a call from another thread of
                                       their methods, constructors and statics, or of any
                                       call given one of them as an argument, is refused
      needs application                Qt ends the process when an object of the class or of
                                       a class derived from it is used without the
                                       application: such a use is refused, and a worker's
                                       use keeps the application from going until it ends
      convertor sipConvertToQString    arguments of this class take plain values (M1)
      nopart                           subclasses hold no part of this class natively
      crosscast                        subclasses hold this class's part beside their
                                       native class, not under it: their cast reaches
                                       it by dynamic_cast (null when the object has none)
      leaf                             a value class whose native calls never reach
                                       Python or wait: they keep the interpreter lock
      many                             objects come in great numbers (a list view's
                                       items): while Qt owns one, the collector does
                                       not walk its instance
      value                            the binding's helpers ([helper F]) take the
                                       object itself (*sipCpp), not its pointer
      needsactive                      an argument of this class that is not active
                                       (isActive() false: a painter never begun or
                                       ended) is None to another class's method that
                                       takes None, and a call that needs one does
                                       nothing; the class's own methods check it
      argnote A `QKeySequence` argument takes ...
                                       a paragraph the class reference gives every
                                       class whose members take or give this class
      enum A=0 B=0x10 ... [compat q3::qt3]
                                       enumeration values (Qt 3.0.5); with [compat NS]
                                       each value is checked at compile time against
                                       NS::A, the compat layer's spelling
      enumtype Orientation             a type name written for an enum argument
      special __str__ sipQString_str   a hand-written special method
      route label q3::QLabel           how [q3] methods reach the Qt 3 code: a compat
      route frame q3::FrameOps via q3::frameOps qt6 ::QFrame
                                       class reached by dynamic_cast, or a mixin reached
                                       through a function; `qt6 C`: the Qt 6 side runs
                                       on objects that are a C only (others: `else`).
                                       Routes are inherited; a class's first route of
                                       its own is its default
      ctor (QChar&) {{ new QString(*a0) }}
      ctor (QLayout [owner]) {{ new X }} after {{ C++ }}
                                       C++ run (lock released) once the new object
                                       is wrapped; sipObj is the object
      method name(int, QString = None) -> new QString [protected] {{ C++ }}
      method mousePressEvent(QMouseEvent) [protected]
                                       a protected method: only objects Python made
                                       have it. Without C++, or with C++ on `this`,
                                       it is called through the object's derived
                                       class, whatever class Python made it as:
                                       X::name(args) non-virtually, X the native
                                       class; [protected virtual] name(args)
                                       virtually; [protected nearest] the object's
                                       nearest native implementation (the derived
                                       class's base); {{ this->q3::Ops::f(a0) }}
                                       that call
      method setText(QString) [q3]     Qt 3's default non-virtually on a compat object
                                       (sipC->q3::QLabel::setText(*a0)), else the Qt 6
                                       call of the same name (sipQ6->setText(*a0))
      method setCaption(QString) [q3 widget] qt6 {{ setWindowTitle(*a0) }}
                                       another route, another Qt 6 spelling; also
                                       `q3 {{ }}` for the Qt 3 side, `qt6 none`, `else {{ }}`,
                                       and [q3 virtual] for the virtual Qt 3 call
      method setCaption(QString) [q3] qt6 setWindowTitle
                                       a side that calls another name (or another
                                       class's: `qt6 ::QLabel::sizeHint`) with the
                                       method's arguments: `q3 F`, `qt6 F`
      method isEnabled() -> bool [lock held]
                                       a call that cannot reach Python, emit a signal,
                                       send an event or wait: it keeps the interpreter
                                       lock (releasing and retaking it costs more than
                                       such a call); `leaf` classes keep it for every call;
                                       on a constructor that may reach Python but never
                                       waits (an item its parent's virtual function
                                       inserts), it keeps the lock as an emission does
      method closeAllWindows() [gui thread]
                                       a call that reaches the application's widgets
                                       though its object is no GUI object: refused
                                       from another thread than the GUI thread
    function postThreadEvent(QObject, QEvent) [any thread]
                                       a call Qt makes safe from any thread: the GUI
                                       objects among its arguments are not refused
      method layout() -> QLayout [virtual]
                                       the call dispatched on the object
                                       (sipCpp->layout()): an override of the
                                       object's own class runs
      method caption() -> new QString [calls windowTitle]
                                       the call of another name, or of another
                                       class's implementation ([calls ::QSlider::sizeHint]),
                                       on the object: sipCpp->F(args)
      method bold() -> bool [helper qtc::bold]
                                       a helper of the binding's own, given the
                                       object first: F(sipCpp, args)
      static method exit(int) [calls QCoreApplication::exit]
      ctor (int, int, int, int) [calls qtc::newRect]
                                       for a constructor, a static method or a
                                       function, [calls F] is F(args)
      method direction() -> int [virtual] [via int]
                                       [via F] after the result: the call's
                                       result passes through F
      ctor (QKeyEvent&) [clone]        a copy made by the argument's clone()
      static method name(str) -> int
      pymethod name sipQObject_connect a hand-written method (fast-call signature)
      form connect(QObject, SIGNAL, callable) -> bool
                                       one argument form of the hand-written method
                                       above, as the class reference shows it, in the
                                       order the method tries them (every pymethod
                                       says its forms)
      create sipNewQApplication        a hand-written create function
      form QApplication(list of str argv)
                                       one of its constructors as the reference
                                       shows it (after the create statement)
      release qtc::releaseApplication  a hand-written release of the native object
      signal name(int, QString)        a Qt signal that QObject.emit may emit
      derived q3::ObjectBase<QObject>  objects Python constructs are a sipX over this
      virtual void setText(const QString& as QString)
                                       one Python-overridable virtual, in cache order:
                                       the C++ signature (a parameter may be named for
                                       the reference: `int x as int`), each argument `as` int, bool,
                                       str, a class (its wrapper) or `event` a class (the
                                       event's own wrapper); a by-value result `T as
                                       value QX`; a trailing `const`; [abstract]; and
                                       [key K]: the virtual's cache key and handler
                                       name, when the class has another virtual of the
                                       same name (both look up the one Python method of
                                       that name); [steady] on a QObject pointer
                                       result: Python's answer is given again to Qt
                                       until Python runs once more, for functions Qt
                                       asks twice in a row and trusts both times;
                                       [within G]: Python runs while a `G g(this)`
                                       lives (a marker of what Qt is inside);
                                       [filter] on a bool virtual with an event
                                       argument: an event filter, whose answer
                                       reaches Qt through sipQtcFilterResult. A
                                       bool or int result that is no
                                       integer gives Qt -1 (true for a bool), the
                                       integer conversion's own error value
      virtual State as int validate(QString& as QString, int& as inout int) const
                                       an enum result given as int; an `inout` int
                                       argument makes Python return (result, int),
                                       the int written back into the argument (kept
                                       within 0..length of a QString& argument before it)
      virtual bool find(const QString& as QString, int* as ptr int)
                                       a `ptr` int argument reaches Python as the
                                       int it points to (0 for null); Python may
                                       return the result alone or a tuple of it and
                                       one int per ptr argument, which are written
                                       back into the non-null ones
      virtual void addedTo(QWidget* as kept QWidget)
                                       a pointer argument of a QObject class that
                                       Python may keep: its wrapper outlives the
                                       call (others are valid during the call only)
      virtual void addItem(QLayoutItem* as kept QLayoutItem via qtc::keptItem)
                                       a kept argument wrapped by a hand-written
                                       `PyObject* F(T*)` (a new reference, or null
                                       with the error set): for an object that may
                                       be a base part of another wrapped class
      virtual QMenu* as QPopupMenu createPopupMenu()
                                       a pointer result: None or a wrapper of that
                                       class, whose object Qt then owns
      virtual const QPixmap* as held QPixmap pixmap(int as int) const
                                       a pointer result Qt reads at once: a copy of
                                       the Python object, valid until the handler's
                                       next call (None: null); Python keeps its own
      virtual QString as value QString text(int as int) const
                                       a value result of a class with a convertor
                                       takes what its arguments take (str for a
                                       QString); the value is copied
      virtual QByteArray as via qtc::bytesResult format(int as int) const
                                       a result converted by a hand-written
                                       `bool F(PyObject* result, T* out)`, which
                                       reports its own conversion error and gives
                                       false for a result of the wrong type
      part QMimeSource {{ qtc::mimePart(p, t) }}
                                       how the cast reaches the native object of a
                                       base class the native class does not derive
                                       from (p is this class's object, t the class
                                       asked for; null when there is none)
      unrouted event wheelEvent        Qt virtual functions a Qt 3 program overrides
                                       that Python cannot: Qt's own code always runs
                                       (the class reference names them)
      virtual eventFilter@QObject      a virtual another class declares, in this cache
                                       ([abstract] after it: abstract here, and named
                                       after this class when Python lacks it)
      virtuals from QWidget            every virtual of another class's cache, in
                                       its order (the base part of this cache), none
                                       of them abstract here
      protected from QWidget           the base class's protected methods, under this
                                       class's name; a protected method of this class's
                                       own replaces the inherited one of that name
      protected resizeEvent from QFrame
                                       one protected method of a base class
      factory int& argc, char** argv   for a hand-written create function: a
                                       sipNewDerivedX(...) making the derived object,
                                       and sipSetPyThisX(native, wrapper)
    function postEvent(QObject, QEvent [to Qt] [not None])
                                       a module-level function (outside any class);
                                       several lines of one name are its forms, tried
                                       in the order given

An argument may name its parameter after its type, before its annotations
and default (`int x`, `QWidget parent [owner] = None`): Qt 3's name, shown by
the class reference only (calls stay positional; the wrappers are the same).

Argument types: int long bool short char float double str buffer voidptr
object callable list tuple, `exact int`, a class (`QX`, `QX&`), annotations
[to Qt], [to Python], [owner], [kept], [not None], [via F] (the native call
takes F(aN): `long [via QTabBar::Shape]`) and `fmt=L` to force a letter.
Results: None int bool float str char voidptr `new QX` `QX` `QX (most derived)`,
`QX (in place)`, a member of self's object wrapped where it lies (it keeps that
object alive and is detached with its wrapper),
`new QX or None`, whose C++ makes the object itself (or gives null for None),
`(int, int, ...)`, whose C++ fills sipRes[0..n-1], `(T, T, ...)` of int, bool,
str and `new QX`, whose C++ gives a std::tuple, `list of QX`, whose C++ gives a
container of QX pointers, and `object`, whose C++ gives a borrowed PyObject*
that the native side keeps alive (null for None). The C++ between {{ }} is
the native call (a0.. are the arguments, sipCpp the object); without it the
call is the native class's own, non-virtually: sipCpp->X::name(args) (X::name
for a static method, new X or new sipDerived for a constructor, name(args) for
a function); [virtual] makes a method's call sipCpp->name(args), [calls F]
and [helper F] name another function. A block that writes one of these calls
is refused: the statement says it without C++; so is a q3 {{ }} or qt6 {{ }}
block that writes the call its side of [q3] (or [q3 virtual]) writes.
"""
import re


class DescError(Exception):
    pass


def fail(where, msg):
    raise DescError(f"{where}: {msg}")


# A tuple of ints, such as "(int, int, int, int)".
INT_TUPLE = re.compile(r"\(\s*int(\s*,\s*int)*\s*\)")
ITEM = r"(?:int|bool|str|new\s+\w+)"
TUPLE = re.compile(rf"\(\s*{ITEM}(\s*,\s*{ITEM})*\s*\)")
LIST = re.compile(r"list\s+of\s+(\w+)")
OBJECT_RESULT = re.compile(r"(new\s+)?(\w+)(\s*\(most derived\)|\s*\(in place\)|\s+or None)?")

SIMPLE = {
    "int": ("i", "int"), "long": ("l", "long"), "bool": ("l", "long"), "short": ("h", "short"),
    "exact int": ("C", "int"), "char": ("c", "char"), "float": ("f", "float"), "double": ("d", "double"),
    "str": ("s", "const char*"), "buffer": ("a", "const char*"), "voidptr": ("v", "void*"),
    "object": ("O", "PyObject*"), "callable": ("F", "PyObject*"), "list": ("T", "PyObject*"),
    "tuple": ("T", "PyObject*"), "SIGNAL": ("G", "const char*"), "SLOT": ("S", "const char*"),
}
# Words of a C++ type that a parameter's name never is ("unsigned int").
CXX_TYPE_WORDS = {"int", "bool", "char", "short", "long", "double", "float", "unsigned", "signed", "const"}
ANNOTATIONS = ("to Qt", "to Python", "owner", "kept", "not None")
CLASS_FLAGS = ("nopart", "leaf", "widget", "crosscast", "value", "needsactive", "many")
# Statements of more than one word that set a flag of the class: its name.
CLASS_STATEMENTS = {"gui thread only": "gui_thread", "needs application": "needs_app"}


class Arg:
    via = None  # a function the native call passes the argument through (`[via F]`)
    name = None  # Qt 3's name of the parameter, for the class reference

    def __init__(self, letter, ctype, cls=None, default=None, owner=False, note="", not_none=False):
        self.letter = letter
        self.ctype = ctype
        self.cls = cls
        self.default = default
        self.owner = owner
        self.note = note
        self.not_none = not_none

    @property
    def by_ref(self):
        """Whether the native call takes the argument's object, not its pointer."""
        return self.letter in ("J1", "M0", "M1")


class Rule:
    """A [q3] method: Qt 3's code on a compat object, else Qt 6's."""

    q3_name = None   # `q3 F`: the Qt 3 side calls F with the method's arguments
    qt6_name = None  # `qt6 F`: so does the Qt 6 side

    def __init__(self, route, virtual, q3, qt6, other, where):
        self.route = route      # a route name, or None for the class's default
        self.virtual = virtual  # the Qt 3 call is virtual
        self.q3 = q3            # C++ of the Qt 3 side, or None
        self.qt6 = qt6          # C++ of the Qt 6 side, "none", or None
        self.other = other      # C++ for objects the route's Qt 6 class excludes
        self.where = where


class Overload:
    def __init__(self, kind, name, args, result, flags, code, where, rule=None):
        self.kind = kind  # ctor, method, static, function
        self.name = name
        self.args = args
        self.result = result
        self.flags = flags
        self.code = code
        self.where = where
        self.rule = rule


class Route:
    def __init__(self, name, cls, via, qt6, where):
        self.name = name
        self.cls = cls    # the compat class or mixin
        self.via = via    # a function giving it, or None for dynamic_cast
        self.qt6 = qt6    # the Qt 6 class the fallback needs, or None
        self.where = where


class Handler:
    def __init__(self, name, ret, func, params, result_cls, where):
        self.name = name
        self.ret = ret              # C++ result type
        self.func = func
        self.params = params        # [(ctype, kind, cls)]
        self.result_cls = result_cls  # by-value result class, or None
        self.where = where
        self.const = False          # a const member function (sizeHint)
        self.bad_minus_one = False  # a bool or int result: a wrong-typed one gives Qt -1 (true)
        self.owner = None           # the class declaring it
        self.cxx_ret = ret          # the C++ result of the virtual itself (an enum given as int)
        self.ptr_cls = None         # a pointer result's class, handed to Qt
        self.held_cls = None        # a pointer result's class, copied for Qt to read
        self.key = func             # its name in the cache (func unless [key K])
        self.via = None             # a hand-written result conversion (`T as via F`)
        self.kept_via = {}          # argument index: the function wrapping that kept argument
        self.steady = False         # Qt is given Python's answer again until Python runs ([steady])
        self.within = None          # a guard type alive, made from `this`, while Python runs ([within G])
        self.filter = False         # an event filter: its answer passes sipQtcFilterResult ([filter])
        self.names = []             # Qt 3's parameter names (None where it has none), for the reference


class ClassDesc:
    def __init__(self, name, where):
        self.name = name
        self.where = where
        self.native = None
        self.includes = []
        self.convertor = None
        self.nopart = False
        self.crosscast = False
        self.leaf = False
        self.value = False      # helpers take the object itself (*sipCpp), not its pointer
        self.widget = False
        self.many = False  # the collector does not walk a Qt-owned object's instance
        self.needsactive = False  # an inactive argument of the class is None to other classes' methods
        self.gui_thread = False  # `gui thread only`, for this class itself (see gui_thread_only)
        self.needs_app = False   # `needs application`, for this class itself (see needs_application)
        self.enums = []         # (name, value, where)
        self.enum_checks = []   # (namespace, [names], where)
        self.enumtypes = set()
        self.argnote = None     # the reference's paragraph for members taking or giving the class
        self.specials = []
        self.ctors = []
        self.methods = {}       # name -> [Overload], in first-seen order
        self.file = None
        self.pymethods = []     # (name, function)
        self.pyforms = {}       # pymethod name -> [form text, as the reference shows it]
        self.create = None
        self.createforms = []   # [form text] of a hand-written create function's constructors
        self.release = None
        self.signals = []       # Overload
        self.derived = None
        self.factory = None     # C++ parameter list
        self.handlers = {}      # function name -> Handler
        self.virtuals = []      # (function, declaring class, abstract, where); function None: `virtuals from`
        self.unrouted = []      # names of Qt virtual functions Python does not reach
        self.routes = {}        # name -> Route, this class's own
        self.default_route = None
        self.inherit = []       # (base, method name or None, where): `protected from`
        self.parts = {}         # base -> C++ giving its object from p: `part`


class Function:
    def __init__(self, ov, file):
        self.ov = ov
        self.file = file


def split_top(text, sep=","):
    parts, depth, cur = [], 0, ""
    for ch in text:
        if ch in "([{<":
            depth += 1
        elif ch in ")]}>":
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


def read_lines(path):
    """The file's statements as (line number, text), {{ }} blocks joined."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    lines, buf, start = [], None, 0
    for no, raw in enumerate(text.splitlines(), 1):
        if buf is not None:
            buf += "\n" + raw
            if buf.count("{{") == buf.count("}}"):
                lines.append((start, buf))
                buf = None
            continue
        line = raw.split("#", 1)[0].rstrip() if "{{" not in raw else raw.rstrip()
        if line.count("{{") > line.count("}}"):
            buf, start = line, no
            continue
        if line.strip():
            lines.append((no, line))
    if buf is not None:
        fail(f"{path}:{start}", "unterminated {{")
    return lines


def take_named_call(rest, where):
    """`[calls F]` or `[helper F]` out of a signature: ((word, F) or None, the rest)."""
    found = re.findall(r"\[(calls|helper)\s+([\w:]+)\]", rest)
    if len(found) > 1:
        fail(where, "one [calls] or [helper] per statement")
    return (found[0] if found else None), re.sub(r"\[(calls|helper)\s+[\w:]+\]", "", rest).strip()


def take_side_calls(text):
    """`q3 F` and `qt6 F` (`qt6 none` aside) out of a statement's text:
    ({side: F}, the rest)."""
    pattern = r"(?<![\[\w])(q3|qt6)\s+(?!none\b)((?:::)?[A-Za-z_][\w:]*)(?![\w:]*\s*\{\{)"
    found = dict(re.findall(pattern, text))
    return found, re.sub(pattern, "", text).strip()


def take_result_via(rest, where):
    """A `[via F]` outside the argument list: (F or None, the rest)."""
    found, depth, out, i = None, 0, "", 0
    while i < len(rest):
        m = re.match(r"\[via\s+([\w:]+)\]", rest[i:]) if depth == 0 else None
        if m:
            if found:
                fail(where, "one result [via F] per statement")
            found, i = m.group(1), i + m.end()
            continue
        depth += {"(": 1, ")": -1}.get(rest[i], 0)
        out += rest[i]
        i += 1
    return found, re.sub(r"\s+$", "", out) if found else rest


def check_named_call(named, kind, rule, code, flags, where):
    word = named[0]
    if word == "helper" and kind != "method":
        fail(where, "[helper] belongs to a method; a static method or function says [calls]")
    if rule or code is not None or "virtual" in flags:
        fail(where, f"a [{word}] statement has no {{{{ }}}} call, [q3] or [virtual]")


# Code blocks after a signature: `q3 {{ }}`, `qt6 {{ }}`, `else {{ }}` and the
# plain native call `{{ }}`.
BLOCK = re.compile(r"(?:\b(q3|qt6|else|after)\s*)?\{\{(.*?)\}\}", re.S)


# --- walks of the class hierarchy -------------------------------------------


def ancestors(reader, name):
    """Every base class of `name` in the class table, nearest first."""
    out, todo = [], list(reader.by_name[name][1])
    while todo:
        b = todo.pop(0)
        if b not in out:
            out.append(b)
            todo += reader.by_name[b][1]
    return out


def class_statement(reader, name, flag):
    """Whether `name` or one of its bases says the class statement `flag`."""
    return any(getattr(reader.descs.get(c), flag, False) for c in [name] + ancestors(reader, name))


def gui_thread_only(reader, name):
    return class_statement(reader, name, "gui_thread")


def needs_application(reader, name):
    return class_statement(reader, name, "needs_app")


def route_of(reader, desc, name, where):
    """The route `name` (or the class's default) along the class's bases."""
    chain = [desc.name] + ancestors(reader, desc.name)
    if name is None:
        for c in chain:
            d = reader.descs.get(c)
            if d is not None and d.default_route:
                return d.routes[d.default_route]
        fail(where, f"[q3] in {desc.name}, which has no route")
    for c in chain:
        d = reader.descs.get(c)
        if d is not None and name in d.routes:
            return d.routes[name]
    fail(where, f"unknown route {name} in {desc.name}")


class Reader:
    """Reads description files into the model; types resolve against the
    class table and the headers of every file, read first."""

    def __init__(self, table):
        self.table = table          # index -> (name, bases)
        self.by_name = {n: (i, b) for i, (n, b) in table.items()}
        self.descs = {}
        self.functions = []
        self.function_includes = []  # the includes of the module functions' file

    # --- arguments and signatures ---------------------------------------------

    def arg(self, text, desc, where):
        """One argument; `[via F]` makes the native call F(aN)."""
        m = re.search(r"\[via\s+([\w:]+)\]", text)
        if not m:
            return self.plain_arg(text, desc, where)
        a = self.plain_arg((text[:m.start()] + text[m.end():]).strip(), desc, where)
        a.via = m.group(1)
        return a

    @staticmethod
    def arg_name(text):
        """`int x`: the type and the parameter's name (None without one).
        The name is Qt 3's, shown by the class reference only: calls stay
        positional and the wrappers never see it."""
        m = re.fullmatch(r"(.*\S)\s+([a-z_]\w*)", text)
        if text in SIMPLE or not m:
            return text, None
        return m.group(1), m.group(2)

    def plain_arg(self, text, desc, where):
        force = None
        m = re.search(r"\bfmt=(\w+)", text)
        if m:
            force = m.group(1)
            text = (text[:m.start()] + text[m.end():]).strip()
        default = None
        if "=" in text:
            text, default = (t.strip() for t in text.split("=", 1))
        annots = re.findall(r"\[([^\]]*)\]", text)
        text = re.sub(r"\[[^\]]*\]", "", text).strip()
        text, name = self.arg_name(text)
        a = self.typed_arg(text, annots, default, force, desc, where)
        a.name = name
        return a

    def typed_arg(self, text, annots, default, force, desc, where):
        """The argument of type `text`, its annotations and default read."""
        owner = "owner" in annots
        not_none = "not None" in annots
        for a in annots:
            if a not in ANNOTATIONS:
                fail(where, f"unknown annotation [{a}]")
        if text in SIMPLE:
            if not_none:
                fail(where, f"[not None] needs a class argument, not {text}")
            letter, ctype = SIMPLE[text]
            if "kept" in annots:
                letter = "P2"
            if force:
                letter = force
            return Arg(letter, ctype, default=cxx_default(letter, default, where), note=text)
        if desc is not None and text in desc.enumtypes:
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
        if not_none and (ref or target.convertor and not annots):
            fail(where, f"[not None] on {text}, which never takes None")
        if target.convertor and not ref and not [a for a in annots if a != "not None"]:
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
                   owner=owner, note=text, not_none=not_none)

    def parse_sig(self, rest, desc, where, kind):
        blocks = {}
        m = re.search(r"(?:\b(?:q3|qt6|else|after)\s*)?\{\{", rest)
        tail = ""
        if m:
            tail, rest = rest[m.start():], rest[:m.start()].strip()
        for bm in BLOCK.finditer(tail):
            key = bm.group(1) or "call"
            if key in blocks:
                fail(where, f"two {key} blocks")
            blocks[key] = bm.group(2).strip()
        leftover = BLOCK.sub("", tail).strip()
        sides, leftover = take_side_calls(leftover)
        more, rest = take_side_calls(rest)
        sides.update(more)
        none6 = False
        if re.fullmatch(r"qt6\s+none", leftover):
            none6 = True
        elif leftover:
            fail(where, f"cannot read {leftover!r}")
        m = re.search(r"\bqt6\s+none\s*$", rest)
        if m:
            none6, rest = True, rest[:m.start()].strip()
        flags = set(re.findall(r"\[(protected|lock held|virtual|clone|gui thread|any thread)\]", rest))
        rest = re.sub(r"\[(protected|lock held|virtual|clone|gui thread|any thread)\]", "", rest).strip()
        rest, flags = self.protected_virtual(rest, flags)
        named, rest = take_named_call(rest, where)
        result_via, rest = take_result_via(rest, where)
        after = blocks.pop("after", None)
        if after is not None and kind != "ctor":
            fail(where, "an after block belongs to a constructor")
        rule = None
        rm = re.search(r"\[q3((?:\s+\w+)*)\]", rest)
        if rm:
            words = rm.group(1).split()
            virtual = "virtual" in words
            words = [w for w in words if w != "virtual"]
            if len(words) > 1:
                fail(where, f"cannot read [q3{rm.group(1)}]")
            rule = Rule(words[0] if words else None, virtual, blocks.pop("q3", None),
                        "none" if none6 else blocks.pop("qt6", None), blocks.pop("else", None), where)
            rest = (rest[:rm.start()] + rest[rm.end():]).strip()
            for side, func in sides.items():
                if getattr(rule, side) is not None:
                    fail(where, f"two {side} calls")
                setattr(rule, side + "_name", func)
        elif set(blocks) - {"call"} or none6 or sides:
            fail(where, "q3, qt6 and else blocks need [q3]")
        code = blocks.get("call")
        if rule and code is not None:
            fail(where, "a [q3] method has no plain {{ }} call")
        if "virtual" in flags:
            self.check_virtual_call(kind, rule, code, where)
        if named:
            check_named_call(named, kind, rule, code, flags, where)
        if result_via and (kind == "ctor" or rule or code is not None):
            fail(where, "a result [via F] converts the call the language writes: "
                        "not a constructor's, a [q3] or a {{ }} one")
        if "clone" in flags and (kind != "ctor" or code is not None):
            fail(where, "[clone] is a constructor's, without a {{ }} call")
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
        names = [a.name for a in args if a.name]
        if len(set(names)) != len(names):
            fail(where, "two parameters of one name")
        seen_default = False
        for a in args:
            if a.default is not None:
                seen_default = True
            elif seen_default:
                fail(where, "an argument without default follows one with a default")
        self.check_result(result, where)
        if "(in place)" in result and kind != "method":
            fail(where, "an (in place) result is a member of self's object")
        ov = Overload(kind, name, args, result, flags, code, where, rule)
        ov.after = after
        ov.named = named
        ov.result_via = result_via
        if "clone" in flags and (len(args) != 1 or args[0].cls != desc.name):
            fail(where, f"[clone] copies the one {desc.name} it is given")
        ov.owner = desc.name if desc is not None else None
        return ov

    @staticmethod
    def check_virtual_call(kind, rule, code, where):
        """[virtual]: the plain call of a method, dispatched on the object."""
        if kind != "method":
            fail(where, "[virtual] belongs to a method")
        if rule:
            fail(where, "a [q3] method's virtual Qt 3 call is [q3 virtual]")
        if code is not None:
            fail(where, "a [virtual] method has no {{ }} call")

    @staticmethod
    def protected_virtual(rest, flags):
        """`[protected virtual]`: a protected method whose call through the
        derived class is virtual (the object's own override runs);
        `[protected nearest]`: the object's nearest native implementation."""
        m = re.search(r"\[protected (virtual|nearest)\]", rest)
        if m:
            flags |= {"protected", m.group(1)}
            rest = (rest[:m.start()] + rest[m.end():]).strip()
        return rest, flags

    def class_of_result(self, name, where, what="result type"):
        if name not in self.by_name:
            fail(where, f"unknown {what} {name!r}")
        d = self.descs.get(name)
        if d is None or d.native is None:
            fail(where, f"{what} {name} has no native class yet")
        return d

    def check_result(self, result, where):
        if result in ("None", "int", "bool", "float", "str", "char", "voidptr", "object"):
            return
        if INT_TUPLE.fullmatch(result):
            return
        if TUPLE.fullmatch(result):
            for item in split_top(result[1:-1]):
                if item.startswith("new"):
                    self.class_of_result(item.split()[1], where)
            return
        m = LIST.fullmatch(result)
        if m:
            self.class_of_result(m.group(1), where)
            return
        m = OBJECT_RESULT.fullmatch(result)
        tail = (m.group(3) or "").strip() if m else ""
        if not m or m.group(2) not in self.by_name or (tail == "or None") != bool(m.group(1)) and tail:
            fail(where, f"unknown result type {result!r}")
        self.class_of_result(m.group(2), where)

    def parse_handler(self, rest, where, name=None):
        """`void f(int as int) const [abstract]`: a virtual's handler."""
        rest = rest.strip()
        flags = set()
        while True:
            m = re.search(r"\s*\[(abstract|steady|filter|key \w+|within [\w:]+)\]\s*$", rest)
            if not m:
                break
            flags.add(m.group(1))
            rest = rest[:m.start()]
        m = re.fullmatch(r"(.+?)\s+(\w+)\s*\((.*)\)(\s+const)?", rest.strip())
        if not m:
            fail(where, f"cannot read virtual {rest!r}")
        ret, func, params_text, const = m.groups()
        result_cls = ptr_cls = None
        cxx_ret = ret
        via = None
        vm = re.fullmatch(r"(.+?)\s+as\s+via\s+([\w:]+)", ret)
        if vm:
            ret, via = vm.group(1).strip(), vm.group(2)
            cxx_ret = ret
        rm = re.fullmatch(r"(.+?)\s+as\s+value\s+(\w+)", ret)
        em = re.fullmatch(r"(.+?)\s+as\s+int", ret)
        pm = re.fullmatch(r"(.+?\*)\s+as\s+(\w+)", ret)
        hm = re.fullmatch(r"(.+?\*)\s+as\s+held\s+(\w+)", ret)
        held_cls = None
        if hm and hm.group(2) in self.by_name:
            ret, held_cls = hm.group(1).strip(), hm.group(2)
            cxx_ret = ret
        elif rm:
            ret, result_cls = rm.group(1).strip(), rm.group(2)
            cxx_ret = ret
        elif em:
            cxx_ret, ret = em.group(1).strip(), "int"
        elif pm and pm.group(2) in self.by_name:
            ret, ptr_cls = pm.group(1).strip(), pm.group(2)
            cxx_ret = ret
        elif ret not in ("void", "bool", "int") and not via:
            fail(where, f"unsupported handler result {ret!r}")
        params = []
        kept_via = {}
        names = {}  # argument index: Qt 3's name of the parameter (`int x as int`)
        for p in split_top(params_text):
            pm = re.fullmatch(r"(.+?)\s+as\s+(event\s+|inout\s+|ptr\s+|kept\s+)?(\w+)(?:\s+via\s+([\w:]+))?", p)
            if not pm:
                fail(where, f"cannot read handler argument {p!r}")
            ctype, event, kind = pm.group(1).strip(), pm.group(2), pm.group(3)
            nm = re.fullmatch(r"(.*[\w&*>])\s+([a-z_]\w*)", ctype)
            if nm and nm.group(2) not in CXX_TYPE_WORDS:
                ctype = nm.group(1)
                names[len(params)] = nm.group(2)
            if pm.group(4):
                if not (event and event.strip() == "kept"):
                    fail(where, "only a kept argument is wrapped through a function")
                kept_via[len(params)] = pm.group(4)
            if event and event.strip() == "ptr":
                if kind != "int" or ctype != "int*" or ret not in ("bool", "int"):
                    fail(where, "a ptr argument is an int* of a virtual with a bool or int result")
                params.append((ctype, "ptr", None))
            elif event and event.strip() == "inout":
                if kind != "int" or ret != "int" or any(k == "inout" for _, k, _ in params):
                    fail(where, "an inout argument is one int of a virtual with an int result")
                params.append((ctype, "inout", None))
            elif event and event.strip() == "kept":
                if kind not in self.by_name or not ctype.endswith("*"):
                    fail(where, "a kept argument is a pointer to a wrapped class")
                params.append((ctype, "kept", kind))
            elif kind in ("int", "bool", "str"):
                params.append((ctype, kind, None))
            elif kind in self.by_name:
                params.append((ctype, "event" if event else "object", kind))
            else:
                fail(where, f"unknown handler argument kind {kind!r}")
        h = Handler(name, ret, func, params, result_cls, where)
        h.cxx_ret, h.ptr_cls = cxx_ret, ptr_cls
        h.held_cls = held_cls
        h.via = via
        h.kept_via = kept_via
        h.names = [names.get(i) for i in range(len(params))]
        h.const = bool(const)
        # The integer conversion's error value -1 reaches Qt, as every
        # handler with a bool or int result gives it.
        h.bad_minus_one = ret in ("bool", "int")
        for f in flags:
            if f.startswith("key "):
                h.key = f[4:]
            elif f.startswith("within "):
                h.within = f[7:]
        h.steady = "steady" in flags
        h.filter = "filter" in flags
        return h, "abstract" in flags

    # --- files ----------------------------------------------------------------

    def load(self, paths):
        files = [(p, read_lines(p)) for p in paths]
        for path, lines in files:
            self.read_headers(path, lines)
        for path, lines in files:
            self.read_bodies(path, lines)

    def read_headers(self, path, lines):
        """First pass: class names, native types and flags, so that argument
        types can be checked in the second."""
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
            elif words[0] == "function":
                desc = None
            elif desc is None and words[0] == "include":
                if words[1] not in self.function_includes:
                    self.function_includes.append(words[1])
            elif desc is None:
                fail(where, f"{words[0]} outside a class")
            elif words[0] == "native":
                desc.native = words[1]
            elif words[0] == "include":
                desc.includes.append(words[1])
            elif words[0] == "convertor":
                desc.convertor = words[1]
            elif words[0] in CLASS_FLAGS:
                setattr(desc, words[0], True)
            elif " ".join(words) in CLASS_STATEMENTS:
                setattr(desc, CLASS_STATEMENTS[" ".join(words)], True)
            elif words[0] == "enumtype":
                desc.enumtypes.update(words[1:])
            elif words[0] == "argnote":
                text = line.split(None, 1)[1]
                desc.argnote = f"{desc.argnote}\n{text}" if desc.argnote else text

    def read_bodies(self, path, lines):
        desc = None
        for no, line in lines:
            where = f"{path}:{no}"
            words = line.split(None, 1)
            kw, rest = words[0], (words[1] if len(words) > 1 else "")
            if kw == "class":
                desc = self.descs[rest.strip()]
            elif kw == "function":
                desc = None
                ov = self.parse_sig(rest, None, where, "function")
                self.functions.append(Function(ov, path))
            elif desc is None and kw == "include":
                pass
            elif desc is None:
                fail(where, f"{kw} outside a class")
            elif kw in ("native", "include", "convertor", "enumtype", "argnote") + CLASS_FLAGS:
                pass
            elif line.split() and " ".join(line.split()) in CLASS_STATEMENTS:
                pass
            else:
                self.statement(desc, kw, rest, where)
        if desc is not None and (desc.ctors or desc.methods) and desc.native is None:
            fail(desc.where, f"class {desc.name} has methods but no native class")

    def statement(self, desc, kw, rest, where):
        """Reads one statement of a class body into `desc`."""
        read = STATEMENTS.get(kw)
        if read is None:
            fail(where, f"unknown statement {kw!r}")
        read(self, desc, rest, where)

    def read_pymethod(self, desc, rest, where):
        name, func = rest.split()
        desc.pymethods.append((name, func))
        desc.pyforms.setdefault(name, [])

    def read_form(self, desc, rest, where):
        m = re.match(r"(?:static\s+)?(\w+)\(.*\)(\s*->\s*\S.*)?$", rest.strip())
        if not m:
            fail(where, "a form reads `form name(types) -> result`")
        if desc.create and m.group(1) == desc.name and not m.group(2):
            desc.createforms.append(rest.strip())
            return
        if not desc.pymethods or m.group(1) != desc.pymethods[-1][0]:
            fail(where, f"form {m.group(1)} does not follow its pymethod")
        desc.pyforms[m.group(1)].append(rest.strip())

    def read_create(self, desc, rest, where):
        desc.create = rest.strip()

    def read_release(self, desc, rest, where):
        desc.release = rest.strip()

    def read_factory(self, desc, rest, where):
        desc.factory = rest.strip()

    def read_derived(self, desc, rest, where):
        desc.derived = rest.strip()

    def read_part(self, desc, rest, where):
        m = re.fullmatch(r"(\w+)\s*\{\{(.*)\}\}", rest.strip(), re.S)
        if not m:
            fail(where, f"cannot read part {rest!r}")
        desc.parts[m.group(1)] = m.group(2).strip()

    def read_signal(self, desc, rest, where):
        desc.signals.append(self.parse_sig(rest, desc, where, "static"))
        if any(a.via for a in desc.signals[-1].args):
            fail(where, "a signal's arguments reach Qt as they are: no [via]")

    def read_route(self, desc, rest, where):
        m = re.fullmatch(r"(\w+)\s+([\w:]+)(?:\s+via\s+([\w:]+))?(?:\s+qt6\s+([\w:]+))?", rest.strip())
        if not m:
            fail(where, f"cannot read route {rest!r}")
        r = Route(m.group(1), m.group(2), m.group(3), m.group(4), where)
        if r.name in desc.routes:
            fail(where, f"route {r.name} declared twice")
        desc.routes[r.name] = r
        desc.default_route = desc.default_route or r.name

    def read_protected(self, desc, rest, where):
        m = re.fullmatch(r"(?:(\w+)\s+)?from\s+(\w+)", rest.strip())
        if not m:
            fail(where, f"cannot read protected {rest!r}")
        desc.inherit.append((m.group(2), m.group(1), where))

    def read_unrouted(self, desc, rest, where):
        desc.unrouted += rest.split()

    def read_virtuals(self, desc, rest, where):
        m = re.fullmatch(r"from\s+(\w+)", rest.strip())
        if not m:
            fail(where, f"cannot read virtuals {rest!r}")
        desc.virtuals.append((None, m.group(1), False, where))

    def read_virtual(self, desc, rest, where):
        m = re.fullmatch(r"(\w+)@(\w+)(\s*\[abstract\])?", rest.strip())
        if m:
            # An abstract function is named after the class that declares it so.
            desc.virtuals.append((m.group(1), m.group(2), desc.name if m.group(3) else None, where))
            return
        h, abstract = self.parse_handler(rest, where, None)
        h.name = f"sipHandle_{desc.name}_{h.key}"
        h.owner = desc.name
        if h.key in desc.handlers:
            fail(where, f"virtual {h.key} declared twice")
        desc.handlers[h.key] = h
        desc.virtuals.append((h.key, desc.name, desc.name if abstract else None, where))

    def read_enum(self, desc, rest, where):
        m = re.search(r"\s*\[compat\s+([\w:]+)\]\s*$", rest)
        ns = None
        if m:
            ns, rest = m.group(1), rest[:m.start()]
        names = []
        for item in rest.split():
            im = re.fullmatch(r"(\w+)=(-?(?:0x[0-9a-fA-F]+|\d+))", item)
            if not im:
                fail(where, f"cannot read enum value {item!r}")
            desc.enums.append((im.group(1), int(im.group(2), 0), where))
            names.append((im.group(1), int(im.group(2), 0)))
        if ns:
            desc.enum_checks.append((ns, names, where))

    def read_special(self, desc, rest, where):
        name, func = rest.split()
        desc.specials.append((name, func))

    def read_ctor(self, desc, rest, where):
        desc.ctors.append(self.parse_sig(rest, desc, where, "ctor"))

    def read_method(self, desc, rest, where, kind="method"):
        ov = self.parse_sig(rest, desc, where, kind)
        desc.methods.setdefault(ov.name, []).append(ov)

    def read_static(self, desc, rest, where):
        if not rest.startswith("method "):
            fail(where, "static method expected")
        self.read_method(desc, rest[len("method "):], where, "static")


# The reader of each statement of a class body, by its keyword.
STATEMENTS = {kw: getattr(Reader, f"read_{kw}") for kw in (
    "pymethod", "form", "create", "release", "factory", "derived", "part", "signal", "route", "protected",
    "unrouted", "virtuals", "virtual", "enum", "special", "ctor", "method", "static",
)}


def read_table(path):
    """The class table: one line per class, `index Name : Base Base`, dense
    from 0 in the order of the class module."""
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
            table[i] = (name, bases, where)
            names.add(name)
    if not table:
        fail(path, "no classes")
    for i, (name, bases, where) in table.items():
        for b in bases:
            if b not in names:
                fail(where, f"unknown base {b} of {name}")
    return {i: (n, b) for i, (n, b, _) in table.items()}
