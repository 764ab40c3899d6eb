// Qt 3 semantics of the colour, brush, pen, font and cursor classes (see the header).
#include "qt/core/qpaintvalues.h"

#include "sipclassbase.h"
#include "sipclass_QBrush.h"
#include "sipclass_QColor.h"
#include "sipclass_QColorGroup.h"
#include "sipclass_QPalette.h"

#include <QGuiApplication>

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace qtc {

void needApplication(const char* message) {
  if (!QGuiApplication::instance()) throw sipError{PyExc_RuntimeError, message};
}

namespace {

bool knownCursorShape(long s) {
  return (s >= q3::qt3::ArrowCursor && s <= q3::qt3::WhatsThisCursor) || s == q3::qt3::BitmapCursor;
}

}  // namespace

Qt::BrushStyle brushStyle(long style) {
  if ((style >= Qt::NoBrush && style <= Qt::DiagCrossPattern) || style == Qt::TexturePattern)
    return Qt::BrushStyle(style);
  throw sipError{PyExc_ValueError, "unknown brush style"};
}

QBrush* newBrush(const QColor& color, long style) {
  const Qt::BrushStyle s = brushStyle(style);
  // A custom pattern without its pixmap paints nothing, as Qt 6's brush
  // would after warning.
  return new QBrush(color, s == Qt::TexturePattern ? Qt::NoBrush : s);
}

namespace {
// Qt 6 keeps pen widths below 32768 and ignores a wider one: refused here,
// as a negative width is, rather than dropped without a word.
constexpr long kMaxPenWidth = 32767;
}  // namespace

QPen* newPen(const QColor& color, long width, long style, long cap, long join) {
  if (width < 0) throw sipError{PyExc_ValueError, "negative pen width"};
  if (width > kMaxPenWidth) throw sipError{PyExc_ValueError, "pen width too large"};
  if (style < Qt::NoPen || style > Qt::DashDotDotLine) throw sipError{PyExc_ValueError, "unknown pen style"};
  if (cap != Qt::FlatCap && cap != Qt::SquareCap && cap != Qt::RoundCap)
    throw sipError{PyExc_ValueError, "unknown pen cap style"};
  if (join != Qt::MiterJoin && join != Qt::BevelJoin && join != Qt::RoundJoin)
    throw sipError{PyExc_ValueError, "unknown pen join style"};
  return new QPen(QBrush(color), qreal(width), Qt::PenStyle(style), Qt::PenCapStyle(cap), Qt::PenJoinStyle(join));
}

void setPenWidth(QPen& pen, long width) {
  if (width < 0) throw sipError{PyExc_ValueError, "negative pen width"};
  if (width > kMaxPenWidth) throw sipError{PyExc_ValueError, "pen width too large"};
  pen.setWidth(int(width));
}

QFont* newFont(const QString& family, int pointSize, int weight, bool italic) {
  auto* f = new QFont(family);
  if (pointSize > 0) f->setPointSize(pointSize);
  setWeight(*f, weight);
  f->setItalic(italic);
  return f;
}

QFontMetrics* newFontMetrics(const QFont& f) {
  needApplication("QFontMetrics needs a QApplication");
  return new QFontMetrics(f);
}

QFontInfo* newFontInfo(const QFont& f) {
  needApplication("QFontInfo needs a QApplication");
  return new QFontInfo(f);
}

int textWidth(const QFontMetrics& m, const QString& s, int n) {
  return m.horizontalAdvance(n < 0 || n >= s.size() ? s : s.left(n));
}

q3::QIconSet::Size iconSize(long size) {
  if (size < q3::QIconSet::Automatic || size > q3::QIconSet::Large)
    throw sipError{PyExc_ValueError, "unknown icon size"};
  return q3::QIconSet::Size(size);
}

void setIconPixmap(q3::QIconSet& set, const QPixmap& pm, long size, long mode, long state) {
  const q3::QIconSet::Size s = iconSize(size);
  if (mode < q3::QIconSet::Normal || mode > q3::QIconSet::Active) throw sipError{PyExc_ValueError, "unknown icon mode"};
  if (state < q3::QIconSet::On || state > q3::QIconSet::Off) throw sipError{PyExc_ValueError, "unknown icon state"};
  set.q3::QIconSet::setPixmap(pm, s, q3::QIconSet::Mode(mode), q3::QIconSet::State(state));
}

QPalette::ColorGroup paletteGroup(long group) {
  if (group < q3::qt3::Disabled || group > q3::qt3::Inactive) throw sipError{PyExc_ValueError, "unknown colour group"};
  return q3::paletteGroupToQt6(int(group));
}

QPalette::ColorRole colorRole(long role) {
  if (role < 0 || role >= q3::QColorGroup::NColorRoles) throw sipError{PyExc_ValueError, "unknown colour role"};
  return QPalette::ColorRole(role);
}

QPalette copyPalette(const QPalette& p) {
  // A palette made from a colour has data of its own, which filling it in
  // keeps unshared (a default palette would share the application's).
  QPalette c(Qt::black);
  for (int g = 0; g < QPalette::NColorGroups; ++g)
    for (int r = 0; r < QPalette::NColorRoles; ++r) {
      const auto group = QPalette::ColorGroup(g);
      const auto role = QPalette::ColorRole(r);
      c.setBrush(group, role, p.brush(group, role));
    }
  c.setResolveMask(p.resolveMask());
  return c;
}

int serialNumber(const QPalette& p) {
  // Qt 6's key is 64 bits wide; each key seen gets the next small number.
  static std::mutex lock;
  static auto* numbers = new std::unordered_map<qint64, int>();
  std::lock_guard<std::mutex> hold(lock);
  return numbers->try_emplace(p.cacheKey(), int(numbers->size()) + 1).first->second;
}

QCursor* newCursor(long shape) {
  needApplication("QCursor needs a QApplication");
  if (!knownCursorShape(shape)) throw sipError{PyExc_ValueError, "unknown cursor shape"};
  return new QCursor(q3::cursorShapeToQt6(int(shape)));
}

void setCursorShape(QCursor& c, long shape) {
  if (!knownCursorShape(shape)) throw sipError{PyExc_ValueError, "unknown cursor shape"};
  c.setShape(q3::cursorShapeToQt6(int(shape)));
}

}  // namespace qtc

// --- views ------------------------------------------------------------------

namespace qtc {
namespace {

enum ViewKind { PaletteGroupView, PaletteBrushView, GroupBrushView };

/// What a view stands for: a part of the receiver, which it holds.
struct Link {
  // The receiver's instance (owned), so that the end of a handler's scope
  // still sees it kept and detaches it; its wrapper when the instance had
  // already gone (a call on a result that nothing else holds).
  PyObject* receiver;
  bool isWrapper;
  ViewKind kind;
  QPalette::ColorGroup group;
  int role;  // -1 for a whole colour group
};

/// The links of the live views, by the view's native object. Read and
/// changed with the interpreter lock held; `linkCount` lets the release of
/// a value that is no view skip the lock.
std::unordered_map<const void*, Link>& links() {
  static auto* map = new std::unordered_map<const void*, Link>();
  return *map;
}
std::atomic<int> linkCount{0};

/// The link of a view of one of the given kinds, holding its receiver for
/// the caller (release it with Py_DECREF); false for a plain value.
bool linkOf(const void* view, Link& l, ViewKind kind1, ViewKind kind2) {
  auto it = links().find(view);
  if (it == links().end() || (it->second.kind != kind1 && it->second.kind != kind2)) return false;
  l = it->second;
  Py_INCREF(l.receiver);
  return true;
}

void unlink(const void* view) {
  auto it = links().find(view);
  if (it == links().end()) return;
  PyObject* receiver = it->second.receiver;
  links().erase(it);
  --linkCount;
  Py_DECREF(receiver);
}

/// The object a method was called on: `self` is its wrapper, or null for a
/// call through the class, whose first argument is the instance.
struct Receiver {
  PyObject* object;  // borrowed
  bool isWrapper;
};
Receiver receiverOf(PyObject* self, PyObject* const* args, Py_ssize_t nargs) {
  if (!self) return {nargs > 0 ? args[0] : nullptr, false};
  PyObject* inst = reinterpret_cast<sipThisType*>(self)->sipSelf;
  return inst ? Receiver{inst, false} : Receiver{self, true};
}

/// The native object of a receiver, or null once it has gone.
template <class T>
T* nativeOf(const Link& l, PyTypeObject* cls) {
  sipThisType* w = l.isWrapper ? reinterpret_cast<sipThisType*>(l.receiver) : sipGetWrapper(l.receiver);
  void* p = w ? sipGetCppPtr(w, cls) : nullptr;
  if (!p) PyErr_Clear();
  return static_cast<T*>(p);
}

/// Wraps a new view of a part of the receiver.
PyObject* makeView(void* native, PyTypeObject* cls, Receiver r, ViewKind kind, QPalette::ColorGroup group, int role) {
  PyObject* v = sipWrapNew(native, cls);
  if (v && r.object) {
    links().emplace(native, Link{Py_NewRef(r.object), r.isWrapper, kind, group, role});
    ++linkCount;
  }
  return v;
}

/// Re-reads one role (every role for -1) of a colour group from its palette.
void pullGroup(q3::QColorGroup* cg, int role) {
  Link l;
  if (!linkOf(cg, l, PaletteGroupView, PaletteGroupView)) return;
  if (auto* p = nativeOf<QPalette>(l, sipClass_QPalette)) {
    if (role < 0)
      *cg = q3::QColorGroup(*p, l.group);
    else
      cg->setBrush(role, p->brush(l.group, QPalette::ColorRole(role)));
  } else {
    unlink(cg);
  }
  Py_DECREF(l.receiver);
}

void pullBrush(QBrush* b) {
  Link l;
  if (!linkOf(b, l, PaletteBrushView, GroupBrushView)) return;
  if (l.kind == GroupBrushView) {
    if (auto* g = nativeOf<q3::QColorGroup>(l, sipClass_QColorGroup)) {
      pullGroup(g, l.role);
      *b = g->brush(l.role);
    } else {
      unlink(b);
    }
  } else if (auto* p = nativeOf<QPalette>(l, sipClass_QPalette)) {
    *b = p->brush(l.group, QPalette::ColorRole(l.role));
  } else {
    unlink(b);
  }
  Py_DECREF(l.receiver);
}

/// Writes one role of a colour group back into its palette.
void pushGroup(const q3::QColorGroup* cg, int role) {
  Link l;
  if (!linkOf(cg, l, PaletteGroupView, PaletteGroupView)) return;
  if (auto* p = nativeOf<QPalette>(l, sipClass_QPalette))
    p->setBrush(l.group, QPalette::ColorRole(role), cg->brush(role));
  else
    unlink(cg);
  Py_DECREF(l.receiver);
}

void pushBrush(const QBrush* b) {
  Link l;
  if (!linkOf(b, l, PaletteBrushView, GroupBrushView)) return;
  if (l.kind == GroupBrushView) {
    if (auto* g = nativeOf<q3::QColorGroup>(l, sipClass_QColorGroup)) {
      g->setBrush(l.role, *b);
      pushGroup(g, l.role);
    } else {
      unlink(b);
    }
  } else if (auto* p = nativeOf<QPalette>(l, sipClass_QPalette)) {
    p->setBrush(l.group, QPalette::ColorRole(l.role), *b);
  } else {
    unlink(b);
  }
  Py_DECREF(l.receiver);
}

/// Forgets a view being destroyed (called without the interpreter lock).
void forget(const void* native) {
  if (linkCount.load() == 0) return;
  PyGILState_STATE gs = sipEnsureLock();
  unlink(native);
  PyGILState_Release(gs);
}

[[gnu::noinline]] PyObject* refuse(const char* message) {
  PyErr_SetString(PyExc_ValueError, message);
  return nullptr;
}

bool roleOk(long role) { return role >= 0 && role < q3::QColorGroup::NColorRoles; }
bool groupOk(long group) { return group >= q3::qt3::Disabled && group <= q3::qt3::Inactive; }

PyObject* wrapColor(const QColor& c) { return sipWrapNew(new QColor(c), sipClass_QColor); }

PyObject* groupView(PyObject* self, PyObject* const* args, Py_ssize_t nargs, int qt3Group, const char* name) {
  sipParseRec rec;
  QPalette* p;
  if (sipParseArgs(&rec, self, args, nargs, "m", sipClass_QPalette, &p)) {
    const QPalette::ColorGroup group = q3::paletteGroupToQt6(qt3Group);
    return makeView(new q3::QColorGroup(*p, group), sipClass_QColorGroup, receiverOf(self, args, nargs),
                    PaletteGroupView, group, -1);
  }
  return sipNoMethod(&rec, "QPalette", name);
}

}  // namespace

void releaseBrush(void* p, int) {
  forget(p);
  delete static_cast<QBrush*>(p);
}

void releaseColorGroup(void* p, int) {
  forget(p);
  delete static_cast<q3::QColorGroup*>(p);
}

}  // namespace qtc

using namespace qtc;

PyObject* sipQPalette_brush(PyObject* self, PyObject* const* args, Py_ssize_t nargs) {
  sipParseRec rec;
  QPalette* p;
  long group, role;
  if (sipParseArgs(&rec, self, args, nargs, "mll", sipClass_QPalette, &p, &group, &role)) {
    if (!groupOk(group)) return refuse("unknown colour group");
    if (!roleOk(role)) return refuse("unknown colour role");
    const QPalette::ColorGroup g = q3::paletteGroupToQt6(int(group));
    return makeView(new QBrush(p->brush(g, QPalette::ColorRole(role))), sipClass_QBrush, receiverOf(self, args, nargs),
                    PaletteBrushView, g, int(role));
  }
  return sipNoMethod(&rec, "QPalette", "brush");
}

PyObject* sipQPalette_active(PyObject* self, PyObject* const* args, Py_ssize_t nargs) {
  return groupView(self, args, nargs, q3::qt3::Active, "active");
}

PyObject* sipQPalette_disabled(PyObject* self, PyObject* const* args, Py_ssize_t nargs) {
  return groupView(self, args, nargs, q3::qt3::Disabled, "disabled");
}

PyObject* sipQPalette_inactive(PyObject* self, PyObject* const* args, Py_ssize_t nargs) {
  return groupView(self, args, nargs, q3::qt3::Inactive, "inactive");
}

PyObject* sipQPalette_normal(PyObject* self, PyObject* const* args, Py_ssize_t nargs) {
  return groupView(self, args, nargs, q3::qt3::Active, "normal");
}

PyObject* sipQColorGroup_color(PyObject* self, PyObject* const* args, Py_ssize_t nargs) {
  sipParseRec rec;
  q3::QColorGroup* cg;
  long role;
  if (sipParseArgs(&rec, self, args, nargs, "ml", sipClass_QColorGroup, &cg, &role)) {
    if (!roleOk(role)) return refuse("unknown colour role");
    pullGroup(cg, int(role));
    return wrapColor(cg->color(int(role)));
  }
  return sipNoMethod(&rec, "QColorGroup", "color");
}

PyObject* sipQtcColorGroupRole(PyObject* self, PyObject* const* args, Py_ssize_t nargs, int role, const char* name) {
  sipParseRec rec;
  q3::QColorGroup* cg;
  if (sipParseSelf(&rec, self, args, nargs, sipClass_QColorGroup, &cg)) {
    pullGroup(cg, role);
    return wrapColor(cg->color(role));
  }
  return sipNoMethod(&rec, "QColorGroup", name);
}

PyObject* sipQColorGroup_brush(PyObject* self, PyObject* const* args, Py_ssize_t nargs) {
  sipParseRec rec;
  q3::QColorGroup* cg;
  long role;
  if (sipParseArgs(&rec, self, args, nargs, "ml", sipClass_QColorGroup, &cg, &role)) {
    if (!roleOk(role)) return refuse("unknown colour role");
    pullGroup(cg, int(role));
    return makeView(new QBrush(cg->brush(int(role))), sipClass_QBrush, receiverOf(self, args, nargs), GroupBrushView,
                    QPalette::Active, int(role));
  }
  return sipNoMethod(&rec, "QColorGroup", "brush");
}

PyObject* sipQColorGroup_setColor(PyObject* self, PyObject* const* args, Py_ssize_t nargs) {
  sipParseRec rec;
  q3::QColorGroup* cg;
  long role;
  QColor* c;
  if (sipParseArgs(&rec, self, args, nargs, "mlJ1", sipClass_QColorGroup, &cg, &role, sipClass_QColor, &c)) {
    if (!roleOk(role)) return refuse("unknown colour role");
    cg->setColor(int(role), *c);
    pushGroup(cg, int(role));
    Py_RETURN_NONE;
  }
  return sipNoMethod(&rec, "QColorGroup", "setColor");
}

PyObject* sipQColorGroup_setBrush(PyObject* self, PyObject* const* args, Py_ssize_t nargs) {
  sipParseRec rec;
  q3::QColorGroup* cg;
  long role;
  QBrush* b;
  if (sipParseArgs(&rec, self, args, nargs, "mlJ1", sipClass_QColorGroup, &cg, &role, sipClass_QBrush, &b)) {
    if (!roleOk(role)) return refuse("unknown colour role");
    cg->setBrush(int(role), *b);
    pushGroup(cg, int(role));
    Py_RETURN_NONE;
  }
  return sipNoMethod(&rec, "QColorGroup", "setBrush");
}

PyObject* sipQBrush_color(PyObject* self, PyObject* const* args, Py_ssize_t nargs) {
  sipParseRec rec;
  QBrush* b;
  if (sipParseSelf(&rec, self, args, nargs, sipClass_QBrush, &b)) {
    pullBrush(b);
    return wrapColor(b->color());
  }
  return sipNoMethod(&rec, "QBrush", "color");
}

PyObject* sipQBrush_setColor(PyObject* self, PyObject* const* args, Py_ssize_t nargs) {
  sipParseRec rec;
  QBrush* b;
  QColor* c;
  if (sipParseArgs(&rec, self, args, nargs, "mJ1", sipClass_QBrush, &b, sipClass_QColor, &c)) {
    b->setColor(*c);
    pushBrush(b);
    Py_RETURN_NONE;
  }
  return sipNoMethod(&rec, "QBrush", "setColor");
}
