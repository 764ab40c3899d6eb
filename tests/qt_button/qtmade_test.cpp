// Buttons that Qt made itself, handed to Python: plain Qt 6 buttons (no
// compat part) and compat buttons C++ made. Their public methods work, with
// the Qt 6 equivalent where a button has no Qt 3 part; the push button's
// setOn and setToggleButton are public; protected methods and emitters are
// refused. Run under UBSan, nothing is cast to a class the object lacks.
#include "sip/sip.h"

#include "sipclassbase.h"
#include "sipclass_QCheckBox.h"
#include "sipclass_QPushButton.h"
#include "sipclass_QRadioButton.h"

#include "compat/widgets/q3checkbox.h"

#include <gtest/gtest.h>

#include "tests/support/embedded_python.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>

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

class QtMade : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char arg0[] = "qtmade_test";
    static char* argv[] = {arg0, nullptr};
    app = new QApplication(argc, argv);
    ns = qthost_test::startPython();
    ASSERT_EQ(run(QTHOST_TEST_QT_PRELUDE), "");
  }
  static QApplication* app;
};
QApplication* QtMade::app = nullptr;

TEST_F(QtMade, PlainPushButtonOfADialogButtonBox) {
  QDialogButtonBox box(QDialogButtonBox::Ok);
  ::QPushButton* ok = box.button(QDialogButtonBox::Ok);
  ok->setText("OK");
  expose("ok", ok, sipClass_QPushButton);
  const char* rows[] = {
      "assert str(ok.text()) == 'OK' and ok.state() == QButton.Off and not ok.isToggleButton()",
      "ok.setToggleButton(1); assert ok.isToggleButton() and ok.toggleType() == QButton.Toggle",
      "ok.setOn(1); assert ok.isOn() and ok.state() == QButton.On",
      "ok.toggle(); assert not ok.isOn()",
      "ok.setText('Fine'); assert str(ok.text()) == 'Fine'",
      "ok.setAccel(QString('Ctrl+F')); ok.setAccel(Qt.CTRL + Qt.Key_G)",
      "ok.setDown(1); assert ok.isDown(); ok.setDown(0)",
      "ok.setAutoRepeat(1); assert ok.autoRepeat()",
      "ok.setFlat(1); assert ok.isFlat(); ok.setDefault(1); ok.setAutoDefault(0)",
      "assert ok.pixmap() is None and ok.group() is None and ok.sizeHint().width() > 0",
      "ok.resize(QSize(80, 24)); ok.move(1, 2); ok.setGeometry(1, 2, 70, 20)",
      "assert error(ok.animateClick) is None",
      // protected methods and emitters need an object Python made
      "assert error(lambda: ok.setState(2)) == PROTECTED",
      "assert error(lambda: ok.drawButton(None)) == PROTECTED",
      "assert error(lambda: ok.mousePressEvent(QMouseEvent(QEvent.MouseButtonPress, QPoint(1, 1), 1, 0))) == PROTECTED",
      "assert error(lambda: QButton.hitButton(ok, QPoint(1, 1))) == PROTECTED",
      "assert error(lambda: ok.emit('2clicked()', ())) == PROTECTED",
  };
  for (const char* row : rows) EXPECT_EQ(run(row), "") << row;
  EXPECT_TRUE(ok->isCheckable());
  EXPECT_EQ(ok->text(), "Fine");
}

TEST_F(QtMade, PlainCheckBoxAndRadioButton) {
  ::QCheckBox box;
  ::QRadioButton radio;
  expose("box", &box, sipClass_QCheckBox);
  expose("radio", &radio, sipClass_QRadioButton);
  const char* rows[] = {
      "box.setChecked(1); assert box.isChecked() and box.state() == QButton.On",
      "box.setNoChange(); assert box.isTristate() and box.state() == QButton.NoChange",
      "assert box.toggleType() == QButton.Tristate",
      "box.setTristate(0); assert not box.isTristate()",
      "radio.setChecked(1); assert radio.isChecked() and radio.sizeHint().height() > 0",
      // public on push buttons only
      "assert error(lambda: box.setOn(1)) == PROTECTED",
      "assert error(lambda: box.setToggleButton(1)) == PROTECTED",
      "assert error(lambda: radio.setOn(1)) == PROTECTED",
      "assert error(lambda: radio.setToggleButton(0)) == PROTECTED",
      "assert error(lambda: box.emit('2toggled(bool)', (1,))) == PROTECTED",
  };
  for (const char* row : rows) EXPECT_EQ(run(row), "") << row;
  EXPECT_EQ(box.checkState(), Qt::Checked);  // leaving tristate, "no change" becomes on (as compat)
  EXPECT_TRUE(radio.isChecked());
}

TEST_F(QtMade, CompatCheckBoxMadeByCxx) {
  q3::QCheckBox box("made by C++", nullptr);
  expose("cb", static_cast<::QCheckBox*>(&box), sipClass_QCheckBox);
  EXPECT_EQ(run("cb.setChecked(1); assert cb.state() == QButton.On and cb.isOn()"), "");
  EXPECT_EQ(run("assert error(lambda: cb.setState(0)) == PROTECTED"), "");
  EXPECT_EQ(box.state(), q3::ButtonOps::On);
}

TEST_F(QtMade, DeletedButton) {
  auto* b = new ::QPushButton("gone");
  expose("gone", b, sipClass_QPushButton);
  delete b;
  EXPECT_EQ(run("assert error(gone.text) == 'RuntimeError: Underlying C/C++ object has been deleted'"), "");
}

}  // namespace
