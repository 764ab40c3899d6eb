// Widgets that Python did not make, handed to Python: plain Qt 6 widgets of
// each kind and compat widgets C++ made. Every protected method of QWidget,
// called through the class, raises the protected-access error; under UBSan
// nothing is cast to a class the object lacks.
#include "sip/sip.h"

#include "sipclassbase.h"
#include "sipclass_QFrame.h"
#include "sipclass_QWidget.h"

#include "compat/widgets/q3frame.h"
#include "compat/widgets/q3widget.h"

#include <gtest/gtest.h>

#include "tests/support/embedded_python.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <string>

namespace {

PyObject* ns = nullptr;

using qthost_test::pendingError;

/// Runs Python statements in the test namespace; "" or the error they raised.
std::string run(const std::string& code) { return qthost_test::runIn(ns, code); }

/// Binds `name` to the wrapper Python gets for a native object of class `cls`.
void expose(const char* name, void* native, PyTypeObject* cls) {
  ASSERT_EQ(qthost_test::expose(ns, name, native, cls), "");
}

// The calls, as (method, arguments) pairs; the wrapper is `w`.
constexpr const char* calls = R"(
P = QPoint(1, 1)
CALLS = [
    ('customEvent', lambda: (QCustomEvent(QEvent.User),)),
    ('mousePressEvent', lambda: (QMouseEvent(QEvent.MouseButtonPress, P, Qt.LeftButton, 0),)),
    ('mouseReleaseEvent', lambda: (QMouseEvent(QEvent.MouseButtonRelease, P, Qt.LeftButton, 0),)),
    ('mouseDoubleClickEvent', lambda: (QMouseEvent(QEvent.MouseButtonDblClick, P, Qt.LeftButton, 0),)),
    ('mouseMoveEvent', lambda: (QMouseEvent(QEvent.MouseMove, P, 0, 0),)),
    ('keyPressEvent', lambda: (QKeyEvent(QEvent.KeyPress, Qt.Key_A, 97, 0, 'a'),)),
    ('keyReleaseEvent', lambda: (QKeyEvent(QEvent.KeyRelease, Qt.Key_A, 97, 0, 'a'),)),
    ('enterEvent', lambda: (QEvent(QEvent.Enter),)),
    ('leaveEvent', lambda: (QEvent(QEvent.Leave),)),
    ('paintEvent', lambda: (QPaintEvent(QRect(0, 0, 4, 4)),)),
    ('moveEvent', lambda: (QMoveEvent(P, P),)),
    ('resizeEvent', lambda: (QResizeEvent(QSize(4, 4), QSize(2, 2)),)),
    ('closeEvent', lambda: (QCloseEvent(),)),
    ('contextMenuEvent', lambda: (QContextMenuEvent(QContextMenuEvent.Mouse, P, 0),)),
    ('dragEnterEvent', lambda: (QDragEnterEvent(P),)),
    ('dragMoveEvent', lambda: (QDragMoveEvent(P),)),
    ('dragLeaveEvent', lambda: (QDragLeaveEvent(),)),
    ('dropEvent', lambda: (QDropEvent(P),)),
    ('showEvent', lambda: (QShowEvent(),)),
    ('hideEvent', lambda: (QHideEvent(),)),
    ('windowActivationChange', lambda: (False,)),
    ('focusNextPrevChild', lambda: (True,)),
    ('clearWState', lambda: (0xffffffff,)),
    ('destroy', lambda: ()),
]
def not_refused(w):
    return [name for name, args in CALLS if error(lambda: getattr(QWidget, name)(w, *args())) != PROTECTED]
)";

class NotMadeByPython : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char arg0[] = "qt_protected_qtmade";
    static char* argv[] = {arg0, nullptr};
    app = new QApplication(argc, argv);
    ns = qthost_test::startPython();
    ASSERT_EQ(run(QTHOST_TEST_QT_PRELUDE), "");
    ASSERT_EQ(run(calls), "");
  }
  static QApplication* app;
};
QApplication* NotMadeByPython::app = nullptr;

TEST_F(NotMadeByPython, EveryProtectedMethodIsRefused) {
  ::QWidget plain;
  ::QFrame frame;
  ::QLabel label("plain");
  ::QPushButton button("plain");
  q3::QWidget compat;
  compat.setWState(4);
  q3::QFrame compatFrame;
  struct Row {
    const char* name;
    void* native;
    PyTypeObject* cls;
  } rows[] = {
      {"plain", &plain, sipClass_QWidget},
      {"frame", static_cast<::QWidget*>(&frame), sipClass_QWidget},
      {"label", static_cast<::QWidget*>(&label), sipClass_QWidget},
      {"button", static_cast<::QWidget*>(&button), sipClass_QWidget},
      {"compat", static_cast<::QWidget*>(&compat), sipClass_QWidget},
      {"compat_frame", static_cast<::QWidget*>(&compatFrame), sipClass_QFrame},
  };
  for (const Row& r : rows) {
    expose("w", r.native, r.cls);
    EXPECT_EQ(run("assert not_refused(w) == [], not_refused(w)"), "") << r.name;
  }
  EXPECT_EQ(compat.testWState(4), 4u);  // clearWState did not reach it
}

}  // namespace
