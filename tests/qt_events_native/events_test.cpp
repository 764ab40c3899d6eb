// Events that Qt itself makes, handed to Python through the wrapping rule:
// the class each type selects, Qt 3's buttons, state bits and key codes, and
// wrappers that Python keeps after the handler's scope.
#include "qt/core/qevent.h"

#include <gtest/gtest.h>

#include "tests/support/embedded_python.h"

#include <QChildEvent>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QTimerEvent>
#include <QWheelEvent>

#include <functional>
#include <memory>
#include <string>

namespace {

PyObject* ns = nullptr;

using qthost_test::pendingError;

std::string className(PyObject* o) { return Py_TYPE(o)->tp_name; }

long callInt(PyObject* o, const char* method) {
  PyObject* r = PyObject_CallMethod(o, method, nullptr);
  if (!r) {
    ADD_FAILURE() << method << ": " << pendingError();
    return -12345;
  }
  long v = PyLong_AsLong(r);
  Py_DECREF(r);
  return v;
}

/// Wraps `e` inside a handler's scope and runs `check` on the wrapper.
void deliver(QEvent* e, const std::function<void(PyObject*)>& check) {
  sipTempScope scope;
  PyObject* w = sipQtcWrapEvent(e);
  ASSERT_NE(w, nullptr) << pendingError();
  check(w);
  Py_DECREF(w);
}

class Events : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char arg0[] = "events_test";
    static char* argv[] = {arg0, nullptr};
    app = new QGuiApplication(argc, argv);
    ns = qthost_test::startPython();
    PyObject* r = PyRun_String("import sys\nsys.path.insert(0, '" QTHOST_BINARY_DIR "')\nfrom qt import *\n",
                               Py_file_input, ns, ns);
    ASSERT_NE(r, nullptr) << pendingError();
    Py_DECREF(r);
  }
  static QGuiApplication* app;
};
QGuiApplication* Events::app = nullptr;

TEST_F(Events, TypeSelectsTheClass) {
  struct Row {
    const char* name;
    std::function<QEvent*()> make;
    const char* cls;
    long type;
  };
  const QPointF p(1, 2);
  const Row rows[] = {
      {"timer", [] { return new QTimerEvent(3); }, "QTimerEvent", 1},
      {"mouse press",
       [p] { return new QMouseEvent(QEvent::MouseButtonPress, p, p, Qt::LeftButton, Qt::LeftButton, {}); },
       "QMouseEvent", 2},
      {"mouse move", [p] { return new QMouseEvent(QEvent::MouseMove, p, p, Qt::NoButton, {}, {}); }, "QMouseEvent", 5},
      {"key release", [] { return new QKeyEvent(QEvent::KeyRelease, Qt::Key_A, {}); }, "QKeyEvent", 7},
      {"focus out", [] { return new QFocusEvent(QEvent::FocusOut); }, "QFocusEvent", 9},
      {"enter", [] { return new QEvent(QEvent::Enter); }, "QEvent", 10},
      {"paint", [] { return new QPaintEvent(QRect(0, 0, 5, 5)); }, "QPaintEvent", 12},
      {"move", [] { return new QMoveEvent(QPoint(1, 1), QPoint(0, 0)); }, "QMoveEvent", 13},
      {"resize", [] { return new QResizeEvent(QSize(1, 1), QSize(0, 0)); }, "QResizeEvent", 14},
      {"show", [] { return new QShowEvent(); }, "QShowEvent", 17},
      {"hide", [] { return new QHideEvent(); }, "QHideEvent", 18},
      {"close", [] { return new QCloseEvent(); }, "QCloseEvent", 19},
      {"wheel",
       [p] {
         return new QWheelEvent(p, p, {}, {0, 120}, {}, {}, Qt::NoScrollPhase, false);
       },
       "QEvent", 31},
      {"shortcut override is Qt 3's accel override",
       [] { return new QKeyEvent(QEvent::ShortcutOverride, Qt::Key_A, {}); }, "QEvent", 51},
      {"drag leave", [] { return new QDragLeaveEvent(); }, "QDragLeaveEvent", 62},
      {"child added is Qt 3's child inserted", [] { return new QChildEvent(QEvent::ChildAdded, nullptr); }, "QEvent",
       70},
      {"layout request is Qt 3's layout hint", [] { return new QEvent(QEvent::LayoutRequest); }, "QEvent", 72},
      {"context menu", [] { return new QContextMenuEvent(QContextMenuEvent::Mouse, QPoint(1, 2)); },
       "QContextMenuEvent", 82},
      {"type 999", [] { return new QEvent(QEvent::Type(999)); }, "QEvent", 999},
      {"user", [] { return new QEvent(QEvent::User); }, "QCustomEvent", 1000},
      {"max user", [] { return new QEvent(QEvent::MaxUser); }, "QCustomEvent", 65535},
      {"a plain event of a mouse type", [] { return new QEvent(QEvent::MouseButtonPress); }, "QEvent", 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::unique_ptr<QEvent> e(row.make());
    EXPECT_TRUE(sipQtcEventReachesPython(e.get()));
    deliver(e.get(), [&](PyObject* w) {
      EXPECT_EQ(className(w), row.cls);
      EXPECT_EQ(callInt(w, "type"), row.type);
    });
  }
}

TEST_F(Events, QtSixOnlyTypesNeverReachPython) {
  for (QEvent::Type t : {QEvent::ThreadChange, QEvent::FocusAboutToChange, QEvent::ApplicationWindowIconChange,
                         QEvent::ApplicationLayoutDirectionChange, QEvent::MetaCall, QEvent::ChildPolished,
                         QEvent::Polish, QEvent::UpdateRequest}) {
    SCOPED_TRACE(t);
    QEvent e(t);
    EXPECT_FALSE(sipQtcEventReachesPython(&e));
  }
}

TEST_F(Events, MouseButtonsAndState) {
  struct Row {
    const char* name;
    QEvent::Type type;
    Qt::MouseButton button;
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers mods;
    long qt3Button, state, stateAfter;
  };
  const Row rows[] = {
      {"press left with shift", QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier, 1, 0x100,
       0x101},
      {"release left", QEvent::MouseButtonRelease, Qt::LeftButton, {}, {}, 1, 1, 0},
      {"move with two buttons and ctrl", QEvent::MouseMove, Qt::NoButton, Qt::LeftButton | Qt::RightButton,
       Qt::ControlModifier, 0, 0x203, 0x203},
      {"double click mid", QEvent::MouseButtonDblClick, Qt::MiddleButton, Qt::MiddleButton, Qt::AltModifier, 4, 0x400,
       0x404},
      {"press back", QEvent::MouseButtonPress, Qt::BackButton, Qt::BackButton, {}, 0, 0, 0},
      {"extra button 6 sets no shift bit", QEvent::MouseMove, Qt::NoButton, Qt::ExtraButton6, {}, 0, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QMouseEvent e(row.type, QPointF(3, 4), QPointF(30, 40), row.button, row.buttons, row.mods);
    deliver(&e, [&](PyObject* w) {
      EXPECT_EQ(callInt(w, "button"), row.qt3Button);
      EXPECT_EQ(callInt(w, "state"), row.state);
      EXPECT_EQ(callInt(w, "stateAfter"), row.stateAfter);
      EXPECT_EQ(callInt(w, "x"), 3);
      EXPECT_EQ(callInt(w, "globalY"), 40);
    });
  }
}

TEST_F(Events, KeyCodesAndState) {
  struct Row {
    const char* name;
    QEvent::Type type;
    int key;
    Qt::KeyboardModifiers mods;
    const char* text;
    long qt3Key, state, stateAfter, ascii;
  };
  const Row rows[] = {
      {"shift press", QEvent::KeyPress, Qt::Key_Shift, {}, "", 0x1020, 0, 0x100, 0},
      {"shift release", QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier, "", 0x1020, 0x100, 0, 0},
      {"ctrl-a", QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, "\x01", 0x41, 0x200, 0x200, 1},
      {"F1", QEvent::KeyPress, Qt::Key_F1, {}, "", 0x1030, 0, 0, 0},
      {"unknown", QEvent::KeyPress, Qt::Key_unknown, {}, "", 0xffff, 0, 0, 0},
      {"unicode key that would read as Key_Left", QEvent::KeyPress, 0x1012, {}, "", 0xffff, 0, 0, 0},
      {"keypad digit", QEvent::KeyPress, Qt::Key_5, Qt::KeypadModifier, "5", 0x35, 0x4000, 0x4000, 0x35},
      {"e acute", QEvent::KeyPress, 0xc9, {}, "\xc3\xa9", 0xc9, 0, 0, 0xe9},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QKeyEvent e(row.type, row.key, row.mods, QString::fromUtf8(row.text));
    deliver(&e, [&](PyObject* w) {
      EXPECT_EQ(callInt(w, "key"), row.qt3Key);
      EXPECT_EQ(callInt(w, "state"), row.state);
      EXPECT_EQ(callInt(w, "stateAfter"), row.stateAfter);
      EXPECT_EQ(callInt(w, "ascii"), row.ascii);
    });
  }
}

TEST_F(Events, FocusReasonAndContextMenu) {
  struct Row {
    Qt::FocusReason reason;
    long qt3;
  };
  for (Row row : {Row{Qt::TabFocusReason, 1}, Row{Qt::MenuBarFocusReason, 6}, Row{Qt::OtherFocusReason, 6},
                  Row{Qt::NoFocusReason, 6}, Row{Qt::ShortcutFocusReason, 5}}) {
    SCOPED_TRACE(row.reason);
    QFocusEvent e(QEvent::FocusIn, row.reason);
    deliver(&e, [&](PyObject* w) {
      PyObject* cls = PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(w)), "reason");
      PyObject* r = cls ? PyObject_CallNoArgs(cls) : nullptr;
      ASSERT_NE(r, nullptr) << pendingError();
      EXPECT_EQ(PyLong_AsLong(r), row.qt3);
      Py_DECREF(r);
      Py_DECREF(cls);
    });
  }
  QContextMenuEvent c(QContextMenuEvent::Keyboard, QPoint(1, 2), QPoint(3, 4), Qt::ShiftModifier);
  deliver(&c, [&](PyObject* w) {
    EXPECT_EQ(callInt(w, "reason"), 1);
    EXPECT_EQ(callInt(w, "state"), 0x100);
    EXPECT_EQ(callInt(w, "isConsumed"), 1);
    EXPECT_EQ(callInt(w, "globalX"), 3);
  });
}

TEST_F(Events, KeptWrapperIsDetachedAfterTheHandler) {
  {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, {});
    deliver(&e, [&](PyObject* w) { PyDict_SetItemString(ns, "kept", w); });
  }
  // A key event at what may be the same address must not come back as the kept mouse event.
  QKeyEvent k(QEvent::KeyPress, Qt::Key_A, {});
  deliver(&k, [&](PyObject* w) { EXPECT_EQ(className(w), "QKeyEvent"); });
  PyObject* r = PyRun_String("kept.type()", Py_eval_input, ns, ns);
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(pendingError(), "RuntimeError: Underlying C/C++ object has been deleted");
  Py_XDECREF(r);
}

TEST_F(Events, PythonMadeEventArrivesAsItself) {
  PyObject* r = PyRun_String(
      "class Mine(QCustomEvent): pass\n"
      "data = object()\n"
      "posted = Mine(1005, data)\n"
      "posted.note = 'kept'\n",
      Py_file_input, ns, ns);
  ASSERT_NE(r, nullptr) << pendingError();
  Py_DECREF(r);
  PyObject* posted = PyDict_GetItemString(ns, "posted");
  PyObject* cls = PyDict_GetItemString(ns, "QEvent");
  int err = 0;
  auto* e = static_cast<QEvent*>(sipConvertToCpp(posted, reinterpret_cast<PyTypeObject*>(cls), &err));
  ASSERT_FALSE(err);
  deliver(e, [&](PyObject* w) {
    EXPECT_EQ(w, posted);
    PyObject* d = PyObject_CallMethod(w, "data", nullptr);
    EXPECT_EQ(d, PyDict_GetItemString(ns, "data"));
    Py_XDECREF(d);
  });
  // Still usable: Python owns it and the handler's scope did not detach it.
  EXPECT_EQ(callInt(posted, "type"), 1005);
}

TEST_F(Events, ToolkitDropEvent) {
  QMimeData data;
  data.setText("hi");
  QDragMoveEvent e(QPoint(3, 4), Qt::CopyAction | Qt::MoveAction, &data, {}, {});
  e.setDropAction(Qt::MoveAction);
  deliver(&e, [&](PyObject* w) {
    EXPECT_EQ(className(w), "QDragMoveEvent");
    EXPECT_EQ(callInt(w, "action"), 2);
    PyDict_SetItemString(ns, "drop", w);
    PyObject* r =
        PyRun_String("(drop.format(), drop.format(1), drop.provides('text/plain'), drop.provides('image/png'))",
                     Py_eval_input, ns, ns);
    ASSERT_NE(r, nullptr) << pendingError();
    PyObject* text = PyObject_Repr(r);
    EXPECT_STREQ(PyUnicode_AsUTF8(text), "('text/plain', None, True, False)");
    Py_DECREF(text);
    Py_DECREF(r);
    PyDict_DelItemString(ns, "drop");
  });
}

TEST_F(Events, DropEventsMadeFromPython) {
  // Qt 6 asks the application's drag support while making drop events, so
  // these run here, where the application exists.
  PyObject* r = PyRun_String(
      "d = QDropEvent(QPoint(1, 2))\n"
      "state = [d.type(), d.action(), d.isAccepted(), d.isActionAccepted(), d.format(), d.provides('text/plain')]\n"
      "d.setPoint(QPoint(5, 6)); d.setAction(QDropEvent.Link); d.acceptAction()\n"
      "state += [d.pos().x(), d.pos().y(), d.action(), d.isAccepted(), d.isActionAccepted()]\n"
      "copy = QDropEvent(d); del d\n"
      "state += [copy.pos().y(), copy.format()]\n"
      "m = QDragMoveEvent(QPoint(1, 2)); a = m.answerRect()\n"
      "state += [m.type(), a.x(), a.y(), a.width(), a.height()]\n"
      "m.accept(QRect(0, 0, 4, 4)); state += [m.isAccepted(), m.answerRect().width()]\n"
      "m.ignore(); state += [m.isAccepted(), QDragEnterEvent(QPoint(1, 2)).type(), QDropEvent(QPoint(0, 0), "
      "61).type()]\n",
      Py_file_input, ns, ns);
  ASSERT_NE(r, nullptr) << pendingError();
  Py_DECREF(r);
  PyObject* state = PyRun_String("repr(state)", Py_eval_input, ns, ns);
  ASSERT_NE(state, nullptr) << pendingError();
  EXPECT_STREQ(
      PyUnicode_AsUTF8(state),
      "[63, 0, False, False, None, False, 5, 6, 1, True, True, 6, None, 61, 1, 2, 1, 1, True, 4, False, 60, 61]");
  Py_DECREF(state);
}

TEST_F(Events, PostedEventDeletedByQtDetachesItsPythonObject) {
  PyObject* r = PyRun_String(
      "import sys, weakref\n"
      "payload = object()\n"
      "base = sys.getrefcount(payload)\n"
      "handed = QCustomEvent(1007, payload)\n",
      Py_file_input, ns, ns);
  ASSERT_NE(r, nullptr) << pendingError();
  Py_DECREF(r);
  PyObject* handed = PyDict_GetItemString(ns, "handed");
  int err = 0;
  auto* e = static_cast<QEvent*>(
      sipConvertToCpp(handed, reinterpret_cast<PyTypeObject*>(PyDict_GetItemString(ns, "QEvent")), &err));
  ASSERT_FALSE(err);
  sipTransfer(handed, true);  // as posting does: the toolkit deletes it after delivery
  Py_BEGIN_ALLOW_THREADS delete e;
  Py_END_ALLOW_THREADS r = PyRun_String("handed.type()", Py_eval_input, ns, ns);
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(pendingError(), "RuntimeError: Underlying C/C++ object has been deleted");
  Py_XDECREF(r);
  r = PyRun_String("sys.getrefcount(payload) == base", Py_eval_input, ns, ns);
  ASSERT_NE(r, nullptr) << pendingError();
  EXPECT_EQ(r, Py_True) << "the event's reference to its data is released";
  Py_DECREF(r);
  r = PyRun_String("weakref.ref(handed) and sys.getrefcount(handed)", Py_eval_input, ns, ns);
  ASSERT_NE(r, nullptr) << pendingError();
  EXPECT_EQ(PyLong_AsLong(r), 2) << "only the namespace still holds the posted object";
  Py_DECREF(r);
}

}  // namespace
