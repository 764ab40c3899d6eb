// The paint classes' helpers that are more than a line (see the header).
//
// QPixmap's constructors are written by hand because the XPM form reads the
// Python list with the interpreter lock held: each line's text is held as a
// bytes object of our own for the whole call, so nothing the application
// does to the list meanwhile can free it, and the line array ends with a
// null entry, after which Qt reads nothing.
#include "qt/core/qpainter.h"

#include "qt/core/qstring.h"
#include "sipclassbase.h"
#include "sipclass_QPixmap.h"
#include "sipclass_QString.h"
#include "sip_QPixmap.h"

#include <QBitmap>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <new>

namespace qtc {

QPixmap grabWindow(void* window, int x, int y, int w, int h) {
  needApplication();
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return QPixmap();
  return screen->grabWindow(WId(reinterpret_cast<quintptr>(window)), x, y, w, h);
}

QPixmap grabWidget(::QWidget* widget, int x, int y, int w, int h) {
  // Qt's grab() adds the corner and the size in int: an area whose far edge
  // or size no widget can reach is cut to the widget first (a negative size
  // still reaches the widget's far edge, as Qt 3's -1 did).
  auto fits = [](long long pos, long long size) {
    return pos >= -QWIDGETSIZE_MAX && pos <= QWIDGETSIZE_MAX && size <= QWIDGETSIZE_MAX;
  };
  if (fits(x, w) && fits(y, h)) return widget->grab(QRect(x, y, w, h));
  const long long W = widget->width(), H = widget->height();
  const long long l = std::max<long long>(x, 0), t = std::max<long long>(y, 0);
  const long long r = std::min(w < 0 ? W : (long long)x + w, W), b = std::min(h < 0 ? H : (long long)y + h, H);
  if (l >= r || t >= b) return QPixmap();
  return widget->grab(QRect(int(l), int(t), int(r - l), int(b - t)));
}

}  // namespace qtc

namespace {

// A painter whose font, pen or brush Python holds is going: those wrappers
// report the deleted object from now on instead of reading freed memory.
void detachHeldState(const q3::QPainter* p) {
  if (!sipCallbacksAllowed()) return;
  PyGILState_STATE gs = sipEnsureLock();
  sipDetachAddress(sipAddr(p->heldFont()));
  sipDetachAddress(sipAddr(p->heldPen()));
  sipDetachAddress(sipAddr(p->heldBrush()));
  PyGILState_Release(gs);
}

const bool hookInstalled = (q3::QPainter::setDestroyHook(detachHeldState), true);

}  // namespace

void sipReleaseQPixmap(void* ptr, int) {
  auto* pm = static_cast<QPixmap*>(ptr);
  qtc::deviceGoing(pm);
  delete pm;
}

void sipReleaseQPaintDevice(void* ptr, int) {
  auto* d = static_cast<QPaintDevice*>(ptr);
  qtc::deviceGoing(d);
  delete d;
}

void sipReleaseQPrinter(void* ptr, int) {
  auto* printer = static_cast<q3::QPrinter*>(ptr);
  qtc::deviceGoing(printer);
  delete printer;
}

namespace {

// The XPM lines of a Python list: owned bytes objects, and the array of
// their texts that Qt reads, ended by a null entry.
class XpmLines {
 public:
  XpmLines() = default;
  XpmLines(const XpmLines&) = delete;
  XpmLines& operator=(const XpmLines&) = delete;
  ~XpmLines() {
    for (Py_ssize_t i = 0; i < n_; ++i) Py_XDECREF(bytes_[i]);
  }

  /// Takes the lines; false with the exception set.
  bool read(PyObject* list) {
    n_ = PyList_GET_SIZE(list);
    bytes_.reset(new (std::nothrow) PyObject*[n_ + 1]());
    lines_.reset(new (std::nothrow) const char*[n_ + 1]());
    if (!bytes_ || !lines_) {
      PyErr_NoMemory();
      return false;
    }
    for (Py_ssize_t i = 0; i < n_; ++i) {
      // The list may have shrunk under a callback of an earlier item's conversion.
      if (i >= PyList_GET_SIZE(list)) {
        PyErr_SetString(PyExc_RuntimeError, "XPM list changed size during the conversion");
        return false;
      }
      PyObject* item = PyList_GET_ITEM(list, i);
      PyObject* b = PyUnicode_Check(item) ? PyUnicode_AsEncodedString(item, "utf-8", "surrogateescape")
                    : PyBytes_Check(item) ? Py_NewRef(item)
                                          : nullptr;
      if (!b) {
        if (!PyErr_Occurred())
          PyErr_Format(PyExc_TypeError, "expected string or Unicode object, %.200s found", Py_TYPE(item)->tp_name);
        return false;
      }
      bytes_[i] = b;
      lines_[i] = PyBytes_AS_STRING(b);
    }
    return true;
  }

  /// Whether the list holds the header's colour and pixel lines: Qt reads
  /// as many as the header declares.
  bool complete() const {
    int w, h, colours, cpp;
    if (n_ < 1 || std::sscanf(lines_[0], "%d %d %d %d", &w, &h, &colours, &cpp) != 4) return false;
    return w >= 0 && h >= 0 && colours >= 0 && n_ - 1 >= Py_ssize_t(colours) + h;
  }

  const char* const* lines() const { return lines_.get(); }

 private:
  Py_ssize_t n_ = 0;
  std::unique_ptr<PyObject*[]> bytes_;
  std::unique_ptr<const char*[]> lines_;
};

constexpr long long kMaxPixels = 1LL << 27;

/// Whether a pixmap may be made now: there is an application, which a
/// worker's construction keeps from going until it is over.
bool haveApplication(sipParseRec* rec) {
  if (!sipUseApplication(rec)) {
    sipRefuseNoApplication("QPixmap");
    return false;
  }
  if (QGuiApplication::instance()) return true;
  try {
    qtc::needApplication();
  } catch (const sipError& e) {
    PyErr_SetString(e.type, e.message);
  }
  return false;
}

}  // namespace

PyObject* sipNewQPixmap(PyObject* self, PyObject* argsTuple) {
  void* pending;
  int flags = sipPythonOwned;
  if (sipGetPending(self, &pending, &flags)) return sipCreateThis(self, pending, &sipDef_QPixmap, flags);
  PyObject* const* args = &PyTuple_GET_ITEM(argsTuple, 0);
  const Py_ssize_t nargs = PyTuple_GET_SIZE(argsTuple);
  sipParseRec rec;
  QPixmap* pm = nullptr;
  int w = 0, h = 0, depth = -1, optim = 0, mode = 0;
  QString* file = nullptr;
  const char* format = nullptr;
  PyObject* list = nullptr;
  if (sipParseArgs(&rec, nullptr, args, nargs, "")) {
    if (!haveApplication(&rec)) return nullptr;
    SIP_NATIVE(pm = sipNewDerivedQPixmap(QPixmap()));
  } else if (sipParseArgs(&rec, nullptr, args, nargs, "ii|ii", &w, &h, &depth, &optim)) {
    if (!haveApplication(&rec)) return nullptr;
    // Beyond 128 M pixels (512 MB) a MemoryError, rather than an allocation
    // that fails, or succeeds and exhausts the machine once filled.
    if (w > 0 && h > 0 && (long long)w * h > kMaxPixels) {
      PyErr_SetString(PyExc_MemoryError, "pixmap size too large");
      return nullptr;
    }
    // Qt 6 has depth 1 (a bitmap) and the display's depth, and no
    // optimization hints.
    SIP_NATIVE(pm = sipNewDerivedQPixmap(depth == 1 ? QPixmap(QBitmap(w, h)) : QPixmap(w, h)));
  } else if (sipParseArgs(&rec, nullptr, args, nargs, "M1|si", reinterpret_cast<sipConvertFunc>(sipConvertToQString),
                          &file, sipDeleteAs<QString>, &format, &mode)) {
    if (!haveApplication(&rec)) return nullptr;
    SIP_NATIVE({
      QPixmap loaded;
      loaded.load(*file, format, qtc::colorMode(mode));
      pm = sipNewDerivedQPixmap(loaded);
    });
  } else if (sipParseArgs(&rec, nullptr, args, nargs, "T", &PyList_Type, &list)) {
    if (!haveApplication(&rec)) return nullptr;
    XpmLines xpm;
    if (!xpm.read(list)) return nullptr;
    const bool complete = xpm.complete();
    SIP_NATIVE(pm = sipNewDerivedQPixmap(complete ? QPixmap(xpm.lines()) : QPixmap()));
  } else {
    return sipNoCtor(&rec, "QPixmap");
  }
  PyObject* r = sipCreateThis(self, pm, &sipDef_QPixmap, flags);
  if (r) sipSetPyThisQPixmap(pm, sipGetWrapper(self));
  return r;
}

QPixmap* sipForceConvertToQPixmap(PyObject* obj, int* iserr) {
  if (*iserr || !obj || obj == Py_None) return nullptr;
  if (PyObject_TypeCheck(obj, sipClass_QPixmap))
    return static_cast<QPixmap*>(sipConvertToCpp(obj, sipClass_QPixmap, iserr));
  PyErr_Format(PyExc_TypeError, "Cannot convert Python object to an instance of %s", "QPixmap");
  *iserr = 1;
  return nullptr;
}
