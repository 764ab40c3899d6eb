// Frames and labels seen from Qt's side: plain Qt 6 frames and labels that Qt
// made, wrapped for Python; a Qt 6 layout asking Python's size hints; and
// the Qt 3 virtual setters, called the way Qt calls them, reaching Python.
#include "sip/sip.h"  // Python's headers first: Qt's `slots` would clash with them

#include <gtest/gtest.h>

#include "tests/support/embedded_python.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>

#include <memory>
#include <string>

#include "compat/widgets/q3label.h"
#include "sipclassbase.h"
#include "sipclass_QFrame.h"
#include "sipclass_QLabel.h"
#include "sipclass_QWidget.h"

namespace {

PyObject* ns = nullptr;

using qthost_test::pendingError;

/// Runs Python statements in the test namespace; false (and a failure) when they raise.
bool run(const char* code) {
  PyObject* r = PyRun_String(code, Py_file_input, ns, ns);
  if (!r) {
    ADD_FAILURE() << pendingError() << "\nin:\n" << code;
    return false;
  }
  Py_DECREF(r);
  return true;
}

/// Binds `name` to the wrapper Python gets for a native object of class `cls`.
void bind(const char* name, void* native, PyTypeObject* cls) {
  ASSERT_EQ(qthost_test::expose(ns, name, native, cls), "");
}

/// The native widget of a Python object of the test namespace.
QWidget* widgetOf(const char* name) {
  int err = 0;
  void* p = sipConvertToCpp(PyDict_GetItemString(ns, name), sipClass_QWidget, &err);
  EXPECT_EQ(err, 0) << pendingError();
  return static_cast<QWidget*>(p);
}

class FrameNative : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ns = qthost_test::startPython();
    run("import io, sys\nsys.path.insert(0, '" QTHOST_BINARY_DIR
        "')\nfrom qt import *\n"
        "app = QApplication(['frame_native'])\n"
        "PROTECTED = ('RuntimeError', 'No access to protected functions or signals for object not created from "
        "Python')\n"
        "def error(call):\n"
        "    try:\n"
        "        call()\n"
        "    except Exception as e:\n"
        "        return type(e).__name__, str(e)\n");
  }
};

TEST_F(FrameNative, PlainQtFramesAndLabels) {
  auto frame = std::make_unique<::QFrame>();
  frame->setFrameStyle(::QFrame::Panel | ::QFrame::Raised);
  frame->setLineWidth(2);
  auto label = std::make_unique<::QLabel>("plain");
  auto edit = std::make_unique<::QLineEdit>();  // a frame in Qt 3, none in Qt 6
  bind("f", static_cast<QWidget*>(frame.get()), sipClass_QFrame);
  bind("l", label.get(), sipClass_QLabel);
  bind("e", static_cast<QWidget*>(edit.get()), sipClass_QFrame);

  ASSERT_TRUE(
      run("assert (f.frameStyle(), f.frameShape(), f.frameShadow()) == (QFrame.Panel | QFrame.Raised, QFrame.Panel, "
          "QFrame.Raised)\n"
          "assert (f.lineWidth(), f.frameWidth(), f.margin()) == (2, 2, 0)\n"
          "f.setFrameShape(QFrame.Box)\n"
          "f.setMidLineWidth(1)\n"
          "assert f.frameStyle() == QFrame.Box | QFrame.Raised\n"
          "f.setFrameStyle(QFrame.PopupPanel | QFrame.Sunken)\n"
          "assert (e.frameStyle(), e.frameWidth(), e.lineWidth()) == (QFrame.NoFrame, 0, 0)\n"
          "e.setFrameShape(QFrame.Box)\n"
          "e.setLineWidth(3)\n"
          "assert e.frameStyle() == QFrame.NoFrame\n"
          "assert str(l.text()) == 'plain' and l.pixmap() is None and l.movie() is None\n"
          "l.setText('changed')\n"
          "l.setAlignment(Qt.AlignRight | Qt.WordBreak)\n"
          "pm = QPixmap(3, 2)\n"
          "l.setPixmap(pm)\n"
          "assert (l.pixmap().width(), l.pixmap().height()) == (3, 2)\n"
          "l.setBuddy(f)\n"
          "l.setMargin(4)\n"
          "assert l.margin() == 4\n"
          "p = QPainter(pm)\n"
          "ev = QMouseEvent(QEvent.MouseButtonPress, QPoint(1, 1), 1, 0)\n"
          "pe = QPaintEvent(QRect(0, 0, 2, 2))\n"
          "for call in (lambda: QFrame.drawContents(f, p), lambda: f.drawFrame(p), lambda: f.paintEvent(pe),\n"
          "             lambda: l.drawContents(p), lambda: l.mousePressEvent(ev), lambda: l.resizeEvent(None),\n"
          "             lambda: QFrame.paintEvent(l, pe), lambda: l.clearWState(1), lambda: e.focusNextPrevChild(1)):\n"
          "    assert error(call) == PROTECTED, error(call)\n"
          "p.end()\n"));
  EXPECT_EQ(frame->frameStyle(), ::QFrame::StyledPanel | ::QFrame::Sunken);  // Qt 6 has no pop-up panel
  EXPECT_EQ(frame->midLineWidth(), 1);
  EXPECT_EQ(label->text(), QString());  // the pixmap replaced the text
  EXPECT_TRUE(label->alignment() & Qt::AlignRight);
  EXPECT_TRUE(label->wordWrap());
  EXPECT_EQ(label->buddy(), frame.get());
  EXPECT_EQ(label->margin(), 4);
  run("del f, l, e, p\n");
}

TEST_F(FrameNative, QtLayoutAsksPythonSizeHints) {
  ASSERT_TRUE(
      run("class F(QFrame):\n"
          "    def sizeHint(self):\n"
          "        return QSize(77, 33)\n"
          "class L(QLabel):\n"
          "    def sizeHint(self):\n"
          "        return QSize(55, 21)\n"
          "sized = [F(), L('text', None)]\n"));
  QWidget box;
  auto* layout = new QHBoxLayout(&box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  PyObject* items = PyDict_GetItemString(ns, "sized");
  for (Py_ssize_t i = 0; i < 2; ++i) {
    int err = 0;
    layout->addWidget(static_cast<QWidget*>(sipConvertToCpp(PyList_GET_ITEM(items, i), sipClass_QWidget, &err)));
  }
  EXPECT_EQ(layout->sizeHint(), QSize(77 + 55, 33));
  box.resize(layout->sizeHint());
  layout->activate();
  EXPECT_EQ(layout->itemAt(0)->widget()->width(), 77);
  EXPECT_EQ(layout->itemAt(1)->widget()->width(), 55);
  run("del sized\n");
}

TEST_F(FrameNative, QtCallsOfTheVirtualSettersReachPython) {
  ASSERT_TRUE(
      run("class F(QFrame):\n"
          "    seen = []\n"
          "    def setFrameRect(self, r): self.seen.append(('setFrameRect', r.rect()))\n"
          "    def setMargin(self, m): self.seen.append(('setMargin', m))\n"
          "    def setLineWidth(self, w): self.seen.append(('setLineWidth', w))\n"
          "    def setMidLineWidth(self, w): self.seen.append(('setMidLineWidth', w))\n"
          "    def setFrameStyle(self, s): self.seen.append(('setFrameStyle', s))\n"
          "class L(QLabel):\n"
          "    seen = []\n"
          "    def setText(self, t):\n"
          "        self.seen.append(('setText', str(t)))\n"
          "        QLabel.setText(self, t)\n"
          "    def setNum(self, n): self.seen.append(('setNum', n))\n"
          "    def setPixmap(self, pm): self.seen.append(('setPixmap', type(pm).__name__, pm.width()))\n"
          "    def setMovie(self, m): self.seen.append(('setMovie', type(m).__name__))\n"
          "    def setBuddy(self, b): self.seen.append(('setBuddy', b))\n"
          "    def setAlignment(self, a):\n"
          "        self.seen.append(('setAlignment', a))\n"
          "        return 1\n"
          "f = F()\n"
          "l = L(None)\n"
          "buddy = QWidget()\n"
          "err = io.StringIO()\n"));
  q3::FrameOps* ops = q3::frameOps(widgetOf("f"));
  ASSERT_NE(ops, nullptr);
  ops->setFrameRect(QRect(1, 2, 3, 4));
  ops->setMargin(5);
  ops->setLineWidth(6);
  ops->setMidLineWidth(7);
  ops->setFrameShape(q3::FrameOps::Box);
  EXPECT_TRUE(run(
      "assert F.seen == [('setFrameRect', (1, 2, 3, 4)), ('setMargin', 5), ('setLineWidth', 6),\n"
      "                  ('setMidLineWidth', 7), ('setFrameStyle', QFrame.Box)], F.seen\n"
      "assert (f.frameStyle(), f.margin(), f.lineWidth()) == (QFrame.NoFrame, 0, 1)   # the overrides kept Qt out\n"));

  auto* label = dynamic_cast<q3::QLabel*>(widgetOf("l"));
  ASSERT_NE(label, nullptr);
  const int alignment = label->alignment();
  // Signals reach the label's slots through its meta-object, as a native call.
  PyRun_SimpleString("sys.stderr, saved = err, sys.stderr\n");
  EXPECT_TRUE(QMetaObject::invokeMethod(label, "setText", Q_ARG(QString, "from a signal")));
  EXPECT_TRUE(QMetaObject::invokeMethod(label, "setNum", Q_ARG(int, 42)));
  EXPECT_TRUE(QMetaObject::invokeMethod(label, "setAlignment", Q_ARG(int, 0x0002)));
  PyRun_SimpleString("sys.stderr = saved\n");
  EXPECT_EQ(label->alignment(), alignment);  // the override returned a value: Qt's code did not run
  EXPECT_EQ(label->text(), "42");
  label->setPixmap(QPixmap(3, 2));
  label->setMovie(q3::QMovie());
  label->setBuddy(widgetOf("buddy"));
  label->setBuddy(nullptr);
  auto plain = std::make_unique<QWidget>();
  label->setBuddy(plain.get());
  EXPECT_TRUE(
      run("assert L.seen[:3] == [('setText', 'from a signal'), ('setText', '42'), ('setAlignment', 2)], L.seen\n"
          "assert 'TypeError: Invalid result type from QLabel.setAlignment()' in err.getvalue(), err.getvalue()\n"
          "assert L.seen[3:6] == [('setPixmap', 'QPixmap', 3), ('setMovie', 'QMovie'), ('setBuddy', buddy)], L.seen\n"
          "assert L.seen[6] == ('setBuddy', None)\n"
          "assert type(L.seen[7][1]).__name__ == 'QWidget'\n"
          "del f, l, buddy, L.seen[:], F.seen[:]\n"));
}

}  // namespace
