// The compat widgets under a real display: frames, labels and buttons as
// they paint, and C++ overrides (standing in for the binding's derived
// classes) reached from Qt's own calls.
#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTest>

#include "compat/widgets/q3button.h"
#include "compat/widgets/q3checkbox.h"
#include "compat/widgets/q3frame.h"
#include "compat/widgets/q3label.h"
#include "compat/core/q3painter.h"
#include "compat/widgets/q3pushbutton.h"
#include "compat/widgets/q3radiobutton.h"
#include "compat/widgets/q3widget.h"
#include "compat/qt3constants.h"
#include "support.h"
#include "x11close.h"

namespace {

using namespace compat_test;
using q3::qt3::AlignBottom;
using q3::qt3::AlignCenter;
using q3::qt3::AlignLeft;
using q3::qt3::AlignRight;
using q3::qt3::AlignTop;

// ---------------------------------------------------------------- frames

struct FrameRow {
  const char* name;
  int style;
  int lineWidth;
  int midLineWidth;
  int margin;
  int frameWidth;
};

TEST(Frame, FrameWidthAndContentsRect) {
  const FrameRow rows[] = {
      {"NoFrame", q3::QFrame::NoFrame, 1, 0, 0, 0},
      {"Box|Plain lw2", q3::QFrame::Box | q3::QFrame::Plain, 2, 0, 0, 2},
      {"Box|Sunken lw2 mlw1", q3::QFrame::Box | q3::QFrame::Sunken, 2, 1, 0, 5},
      {"Panel|Raised lw3", q3::QFrame::Panel | q3::QFrame::Raised, 3, 7, 0, 3},
      {"WinPanel ignores lw", q3::QFrame::WinPanel | q3::QFrame::Sunken, 5, 0, 0, 2},
      {"HLine|Sunken lw1 mlw1", q3::QFrame::HLine | q3::QFrame::Sunken, 1, 1, 0, 3},
      {"StyledPanel lw1 margin 4", q3::QFrame::StyledPanel | q3::QFrame::Sunken, 1, 0, 4, 5},
      {"LineEditPanel lw2", q3::QFrame::LineEditPanel | q3::QFrame::Sunken, 2, 0, 0, 2},
      {"NoFrame margin 3", q3::QFrame::NoFrame, 1, 0, 3, 3},
  };
  for (const FrameRow& r : rows) {
    SCOPED_TRACE(r.name);
    q3::QFrame f;
    f.resize(60, 40);
    f.setFrameStyle(r.style);
    f.setLineWidth(r.lineWidth);
    f.setMidLineWidth(r.midLineWidth);
    f.setMargin(r.margin);
    EXPECT_EQ(f.frameWidth(), r.frameWidth);
    EXPECT_EQ(f.frameStyle(), r.style);
    const QRect cr = f.contentsRect();
    EXPECT_EQ(cr, QRect(0, 0, 60, 40).adjusted(r.frameWidth, r.frameWidth, -r.frameWidth, -r.frameWidth));
    // Qt 6 code (layouts, size hints) sees the same inner rectangle.
    EXPECT_EQ(f.::QWidget::contentsRect(), cr);
  }
  // The Qt 3-only panels have a frame and report their Qt 3 shape.
  for (int shape = q3::QFrame::PopupPanel; shape <= q3::QFrame::TabWidgetPanel; ++shape) {
    q3::QFrame f;
    f.setFrameStyle(shape | q3::QFrame::Raised);
    EXPECT_EQ(f.frameShape(), shape);
    EXPECT_EQ(f.frameStyle(), shape | 0x20);
    // The menu-bar and tool-bar panels are as wide as the style makes them.
    const bool styleWidth = shape == q3::QFrame::MenuBarPanel || shape == q3::QFrame::ToolBarPanel;
    EXPECT_GE(f.frameWidth(), styleWidth ? 0 : 1) << shape;
  }
}

TEST(Frame, EachShapeAndShadowPaints) {
  struct Shot {
    const char* name;
    int style;
  };
  const int shapes[] = {q3::QFrame::Box,         q3::QFrame::Panel, q3::QFrame::WinPanel,
                        q3::QFrame::StyledPanel, q3::QFrame::HLine, q3::QFrame::VLine};
  const int shadows[] = {q3::QFrame::Plain, q3::QFrame::Raised, q3::QFrame::Sunken};
  QImage sheet(6 * 64, 3 * 44, QImage::Format_RGB32);
  sheet.fill(Qt::gray);
  QPainter sheetPainter(&sheet);
  for (int si = 0; si < 6; ++si) {
    QImage bySh[3];
    for (int di = 0; di < 3; ++di) {
      SCOPED_TRACE(testing::Message() << "shape " << shapes[si] << " shadow " << shadows[di]);
      q3::QFrame f;
      f.resize(60, 40);
      f.setFrameStyle(shapes[si] | shadows[di]);
      f.setLineWidth(2);
      const QImage img = grab(f);
      bySh[di] = img;
      sheetPainter.drawImage(si * 64 + 2, di * 44 + 2, img);
      const bool line = shapes[si] == q3::QFrame::HLine || shapes[si] == q3::QFrame::VLine;
      if (line) {
        const bool h = shapes[si] == q3::QFrame::HLine;
        EXPECT_NE(at(img, 30, 20), kWindow) << "the line is drawn across the middle";
        EXPECT_EQ(h ? at(img, 30, 2) : at(img, 2, 20), kWindow) << "and nowhere else";
        if (shadows[di] == q3::QFrame::Plain) {
          EXPECT_EQ(h ? at(img, 0, 20) : at(img, 30, 0), kText) << "from the first pixel";
          EXPECT_EQ(h ? at(img, 59, 20) : at(img, 30, 39), kText) << "to the last";
        }
      } else {
        EXPECT_NE(at(img, 0, 20), kWindow) << "left edge";
        EXPECT_NE(at(img, 59, 20), kWindow) << "right edge";
        EXPECT_EQ(at(img, 30, 20), kWindow) << "inside";
      }
      if (shadows[di] == q3::QFrame::Plain && !line) {
        EXPECT_EQ(at(img, 0, 20), kText);
        EXPECT_EQ(at(img, 59, 20), kText);
      }
    }
    // Raised and sunken are mirror images of each other's shading.
    const bool line = shapes[si] == q3::QFrame::HLine || shapes[si] == q3::QFrame::VLine;
    if (!line && shapes[si] != q3::QFrame::StyledPanel) {
      EXPECT_NE(at(bySh[1], 0, 20), at(bySh[1], 59, 20)) << "shape " << shapes[si];
      EXPECT_EQ(at(bySh[1], 0, 20), at(bySh[2], 59, 20)) << "shape " << shapes[si];
    }
    if (shapes[si] == q3::QFrame::Panel) {
      EXPECT_EQ(at(bySh[2], 0, 20), kDark) << "a sunken panel is dark at the top left";
      EXPECT_EQ(at(bySh[2], 59, 20), kLight) << "and light at the bottom right";
    }
  }
  sheetPainter.end();
  saveShot(sheet, "frames");
}

class RecordingFrame : public q3::QFrame {
 public:
  using q3::QFrame::QFrame;
  void drawContents(q3::QPainter* p) override {
    ++contentsCalls;
    clip = p->clipBoundingRect().toRect();
    p->fillRect(rect(), Qt::red);  // clipped to the contents
  }
  void setFrameStyle(int style) override {
    styles.push_back(style);
    q3::QFrame::setFrameStyle(style);
  }
  int contentsCalls = 0;
  QRect clip;
  std::vector<int> styles;
};

TEST(Frame, DrawContentsIsReachedFromPaintingAndClippedToTheContents) {
  RecordingFrame f;
  f.resize(60, 40);
  f.setFrameStyle(q3::QFrame::Box | q3::QFrame::Plain);
  f.setLineWidth(3);
  const QImage img = grab(f);
  EXPECT_GE(f.contentsCalls, 1);
  EXPECT_EQ(f.clip, f.contentsRect());
  EXPECT_EQ(at(img, 1, 20), kText) << "the frame is not painted over";
  EXPECT_EQ(at(img, 30, 20), QColor(Qt::red));
}

TEST(Frame, ShapeAndShadowGoThroughTheVirtualSetFrameStyle) {
  RecordingFrame f;
  f.setFrameStyle(q3::QFrame::Panel | q3::QFrame::Sunken);
  f.styles.clear();
  f.setFrameShape(q3::QFrame::Box);
  f.setFrameShadow(q3::QFrame::Raised);
  EXPECT_EQ(f.styles, (std::vector<int>{0x31, 0x21}));
}

// ---------------------------------------------------------------- labels

QPixmap solid(int w, int h, const QColor& c) {
  QPixmap pm(w, h);
  pm.fill(c);
  return pm;
}

TEST(Label, PixmapIsPlacedByTheQt3Alignment) {
  struct Row {
    const char* name;
    int align;
    QPoint inside;
  };
  const Row rows[] = {{"center", AlignCenter, QPoint(50, 25)},
                      {"top left", AlignTop | AlignLeft, QPoint(3, 3)},
                      {"bottom right", AlignBottom | AlignRight, QPoint(96, 46)}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    q3::QLabel l(nullptr);
    l.resize(100, 50);
    l.setPixmap(solid(10, 10, Qt::red));
    l.setAlignment(r.align);
    EXPECT_EQ(l.alignment(), r.align);
    const QImage img = grab(l);
    EXPECT_EQ(at(img, r.inside.x(), r.inside.y()), QColor(Qt::red));
    EXPECT_EQ(countOther(img, img.rect(), kWindow), 100) << "exactly the pixmap is drawn";
  }
}

TEST(Label, TextOrPixmapAndFrame) {
  q3::QLabel l("Hello", nullptr);
  l.resize(120, 40);
  l.setFrameStyle(q3::QFrame::Box | q3::QFrame::Plain);
  EXPECT_EQ(l.pixmap(), nullptr);
  QImage img = grab(l);
  saveShot(img, "label-text");
  EXPECT_EQ(at(img, 0, 20), kText) << "the frame";
  EXPECT_GT(countOther(img, l.contentsRect(), kWindow), 20) << "the text";

  l.setPixmap(solid(8, 8, Qt::blue));
  ASSERT_NE(l.pixmap(), nullptr);
  EXPECT_EQ(l.pixmap()->size(), QSize(8, 8));
  img = grab(l);
  saveShot(img, "label-pixmap");
  EXPECT_EQ(countOther(img, l.contentsRect(), kWindow), 64) << "the pixmap replaces the text";

  l.setText("again");
  EXPECT_EQ(l.pixmap(), nullptr);
  EXPECT_EQ(l.text(), "again");
}

TEST(Label, IndentAndBuddy) {
  q3::QLabel plain("x", nullptr);
  EXPECT_EQ(plain.indent(), -1);
  q3::QLabel l("&Name", nullptr);
  l.resize(100, 30);
  l.setAlignment(AlignLeft | q3::qt3::AlignVCenter);
  l.setIndent(20);
  QImage img = grab(l);
  EXPECT_EQ(countOther(img, QRect(0, 0, 20, 30), kWindow), 0) << "nothing inside the indent";
  EXPECT_GT(countOther(img, QRect(20, 0, 80, 30), kWindow), 0);

  q3::QWidget buddy;
  EXPECT_EQ(l.buddy(), nullptr);
  l.setBuddy(&buddy);
  EXPECT_EQ(l.buddy(), &buddy);
  const QImage withBuddy = grab(l);
  EXPECT_NE(img, withBuddy) << "with a buddy the & becomes an underline";
}

TEST(Label, PlainRichAndWrappedText) {
  auto shot = [](const QString& text, int align, int format) {
    q3::QLabel l(text, nullptr);
    l.resize(80, 60);
    l.setTextFormat(format);
    l.setAlignment(align);
    return grab(l);
  };
  const int top = AlignLeft | AlignTop;
  const QImage plain = shot("<b>bold</b> words", top, Qt::PlainText);
  const QImage rich = shot("<b>bold</b> words", top, Qt::AutoText);
  const QImage wrapped = shot("several words that need more than one line", top | q3::qt3::WordBreak, Qt::PlainText);
  const QImage oneLine = shot("several words that need more than one line", top, Qt::PlainText);
  saveShot(rich, "label-rich");
  saveShot(wrapped, "label-wrapped");
  EXPECT_NE(plain, rich) << "rich text is rendered, not shown as markup";
  EXPECT_GT(countOther(rich, rich.rect(), kWindow), 0);
  EXPECT_GT(countOther(wrapped, QRect(0, 25, 80, 35), kWindow), 0) << "WordBreak wraps onto more lines";
  EXPECT_EQ(countOther(oneLine, QRect(0, 25, 80, 35), kWindow), 0) << "without it the text stays on one line";
  // Qt 3 knows plain, rich and automatic text; anything else is automatic.
  EXPECT_EQ(shot("<b>bold</b> words", top, 3), rich);
  EXPECT_EQ(shot("<b>bold</b> words", top, -7), rich);
}

class ContentsLabel : public q3::QLabel {
 public:
  using q3::QLabel::QLabel;
  void drawContents(q3::QPainter*) override { ++calls; }
  int calls = 0;
};

TEST(Label, ADerivedDrawContentsReplacesTheLabelsOwn) {
  ContentsLabel l("Hello", nullptr);
  l.resize(100, 30);
  const QImage img = grab(l);
  EXPECT_GE(l.calls, 1);
  EXPECT_EQ(countOther(img, img.rect(), kWindow), 0);
}

class SlotLabel : public q3::QLabel {
 public:
  using q3::QLabel::QLabel;
  void setText(const QString& t) override { seen.push_back(t); }
  QStringList seen;
};

TEST(Label, Qt3SlotStringsReachTheVirtualSetter) {
  SlotLabel l(nullptr);
  q3::QButton sender(nullptr);
  QObject::connect(&sender, SIGNAL(objectNameChanged(QString)), &l, SLOT(setText(const QString&)));
  sender.setObjectName("from a signal");
  EXPECT_EQ(l.seen, QStringList{"from a signal"});
  EXPECT_EQ(l.text(), "") << "the override did not call the base";
}

// ---------------------------------------------------------------- buttons

TEST(Button, StatesPaintDifferently) {
  q3::QCheckBox box("check", nullptr);
  box.resize(100, 24);
  box.setTristate();
  QImage shots[3];
  for (int s : {q3::ButtonOps::Off, q3::ButtonOps::NoChange, q3::ButtonOps::On}) {
    box.setState(s);
    EXPECT_EQ(box.state(), s);
    EXPECT_EQ(box.checkState(), Qt::CheckState(s)) << "Qt 6 follows the Qt 3 state";
    shots[s] = grab(box);
    saveShot(shots[s], QString("checkbox-%1").arg(s));
  }
  EXPECT_NE(shots[0], shots[1]);
  EXPECT_NE(shots[1], shots[2]);
  EXPECT_NE(shots[0], shots[2]);

  q3::QPushButton push("push", nullptr);
  push.resize(80, 30);
  push.setToggleButton(true);
  const QImage off = grab(push);
  push.setOn(true);
  const QImage on = grab(push);
  saveShot(off, "pushbutton-off");
  saveShot(on, "pushbutton-on");
  EXPECT_NE(off, on);
  push.setDown(true);
  EXPECT_TRUE(push.isDown());

  q3::QRadioButton radio("radio", nullptr);
  radio.resize(100, 24);
  const QImage radioOff = grab(radio);
  radio.setChecked(true);
  const QImage radioOn = grab(radio);
  saveShot(radioOn, "radio-on");
  EXPECT_NE(radioOff, radioOn);
}

TEST(Button, PixmapTakesThePlaceOfTheText) {
  q3::QPushButton withText("text", nullptr);
  q3::QPushButton withPixmap("text", nullptr);
  withText.resize(80, 30);
  withPixmap.resize(80, 30);
  withPixmap.setPixmap(solid(12, 12, Qt::red));
  ASSERT_NE(withPixmap.pixmap(), nullptr);
  const QImage img = grab(withPixmap);
  saveShot(img, "pushbutton-pixmap");
  EXPECT_EQ(at(img, 40, 15), QColor(Qt::red));
  EXPECT_NE(img, grab(withText));
  withPixmap.setText("t");
  EXPECT_EQ(withPixmap.pixmap(), nullptr);
}

class StateButton : public q3::QCheckBox {
 public:
  using q3::QCheckBox::QCheckBox;
  void setState(int s) override {
    seen.push_back(s);
    if (!veto) q3::QCheckBox::setState(s);
  }
  void setToggleType(int t) override {
    types.push_back(t);
    q3::QCheckBox::setToggleType(t);
  }
  std::vector<int> seen, types;
  bool veto = false;
};

TEST(Button, SetStateIsReachedFromQt3Forwards) {
  StateButton b("b", nullptr);
  QSignalSpy changed(&b, SIGNAL(stateChanged(int)));
  QSignalSpy toggled(&b, SIGNAL(toggled(bool)));
  b.setChecked(true);
  b.setChecked(false);
  b.setOn(true);
  b.toggle();
  EXPECT_EQ(b.seen, (std::vector<int>{2, 0, 2, 0}));
  EXPECT_EQ(changed.count(), 4);
  EXPECT_EQ(toggled.count(), 4);
  b.setNoChange();
  EXPECT_EQ(b.types.back(), q3::ButtonOps::Tristate);
  EXPECT_EQ(b.seen.back(), 1);
  EXPECT_EQ(b.state(), 1);

  // A signal connected to the Qt 3 slot string reaches setState too.
  b.seen.clear();
  q3::QPushButton src("src", nullptr);
  src.setToggleButton(true);
  QObject::connect(&src, SIGNAL(toggled(bool)), &b, SLOT(setChecked(bool)));
  src.setOn(true);
  EXPECT_EQ(b.seen, std::vector<int>{2});

  // An override that skips the base vetoes the change: no state, no signals.
  b.veto = true;
  changed.clear();
  b.setChecked(false);
  EXPECT_EQ(b.state(), 2);
  EXPECT_TRUE(b.isChecked());
  EXPECT_EQ(changed.count(), 0);
}

TEST(Button, SingleShotButtonsRefuseStates) {
  q3::QPushButton b("b", nullptr);
  EXPECT_FALSE(b.isToggleButton());
  b.setOn(true);
  EXPECT_EQ(b.state(), 0);
  EXPECT_FALSE(b.isChecked());
}

class HitButton : public q3::QPushButton {
 public:
  using q3::QPushButton::QPushButton;
  bool hitButton(const QPoint& pos) const override {
    asked.push_back(pos);
    return answer;
  }
  mutable std::vector<QPoint> asked;
  bool answer = true;
};

TEST(Button, HitButtonDecidesWhetherARealClickCounts) {
  for (bool answer : {true, false}) {
    SCOPED_TRACE(answer);
    HitButton b("hit", nullptr);
    b.answer = answer;
    b.resize(80, 30);
    b.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
    QSignalSpy clicked(&b, SIGNAL(clicked()));
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(b.asked.empty());
    EXPECT_EQ(b.asked.front(), QPoint(10, 10));
    EXPECT_EQ(clicked.count(), answer ? 1 : 0);
  }
}

// The button's own handlers, asked for from outside the class (Qt 3's
// qualified calls), never reach an override of the same handler; what they
// call virtually themselves (hitButton) still reaches one.
class PressButton : public HitButton {
 public:
  using HitButton::HitButton;
  void mousePressEvent(QMouseEvent*) override { ++overridden; }
  bool hitButton(const QPoint& pos) const override { return HitButton::hitButton(pos); }
  int overridden = 0;
};

TEST(Button, OwnHandlersSkipOverrides) {
  PressButton b("own", nullptr);
  b.setToggleButton(true);
  b.resize(80, 30);
  QSignalSpy clicked(&b, SIGNAL(clicked()));
  q3::ButtonOps* ops = q3::buttonOps(&b);
  ASSERT_NE(ops, nullptr);
  EXPECT_TRUE(ops->ownHitButton(QPoint(10, 10)));
  EXPECT_FALSE(ops->ownHitButton(QPoint(500, 10)));
  EXPECT_TRUE(b.asked.empty());
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton, {});
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, {}, {});
  ops->ownHandler(q3::ButtonOps::Handler::MousePress, &press);
  ops->ownHandler(q3::ButtonOps::Handler::MouseRelease, &release);
  EXPECT_EQ(b.overridden, 0);
  EXPECT_EQ(clicked.count(), 1);
  EXPECT_TRUE(b.isOn());
  EXPECT_FALSE(b.asked.empty());
  QEvent enter(QEvent::Enter);  // not Qt 6's enter event class: nothing to do
  ops->ownHandler(q3::ButtonOps::Handler::Enter, &enter);
}

TEST(Button, ClicksFollowQt3StateRules) {
  struct Row {
    const char* name;
    int toggleType;
    std::vector<int> states;  // after each click
  };
  const Row rows[] = {{"single shot", q3::ButtonOps::SingleShot, {0, 0, 0}},
                      {"toggle", q3::ButtonOps::Toggle, {2, 0, 2}},
                      {"tristate", q3::ButtonOps::Tristate, {1, 2, 0}}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    StateButton b("b", nullptr);
    b.setToggleType(r.toggleType);
    b.resize(100, 24);
    b.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
    QSignalSpy changed(&b, SIGNAL(stateChanged(int)));
    std::vector<int> after;
    for (size_t i = 0; i < r.states.size(); ++i) {
      QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(8, 12));
      after.push_back(b.state());
    }
    EXPECT_EQ(after, r.states);
    EXPECT_TRUE(b.seen.empty()) << "a click does not go through setState";
    EXPECT_EQ(changed.count(), r.toggleType == q3::ButtonOps::SingleShot ? 0 : 3);
  }
}

TEST(Button, AutoRepeatAndAccelerator) {
  q3::QPushButton b("&Save", nullptr);
  EXPECT_EQ(b.accel(), QKeySequence(Qt::ALT | Qt::Key_S)) << "the text's accelerator";
  b.setAccel(QKeySequence(Qt::CTRL | Qt::Key_Q));
  EXPECT_EQ(b.accel(), QKeySequence(Qt::CTRL | Qt::Key_Q));
  b.setAutoRepeat(true);
  EXPECT_TRUE(b.autoRepeat());
  b.resize(80, 30);
  b.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
  QSignalSpy clicked(&b, SIGNAL(clicked()));
  QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(10, 10));
  // Held down, the button repeats; under load the repeat timer may run late,
  // so wait for the repeats rather than for a fixed time.
  QDeadlineTimer deadline(10000);
  while (clicked.count() < 2 && !deadline.hasExpired()) QTest::qWait(10);
  QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_GE(clicked.count(), 2) << "held down, the button repeats";
}

TEST(Button, RadioButtonsOutsideAGroupAreNotExclusive) {
  q3::QWidget parent;
  auto* a = new q3::QRadioButton("a", &parent);
  auto* b = new q3::QRadioButton("b", &parent);
  a->setGeometry(0, 0, 80, 20);
  b->setGeometry(0, 30, 80, 20);
  parent.resize(100, 60);
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  QTest::mouseClick(a, Qt::LeftButton, {}, QPoint(8, 10));
  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, 10));
  EXPECT_TRUE(a->isChecked());
  EXPECT_TRUE(b->isChecked());
}

class LabelPainter : public q3::QPushButton {
 public:
  using q3::QPushButton::QPushButton;
  void drawButtonLabel(q3::QPainter* p) override {
    ++labels;
    p->fillRect(QRect(0, 0, 5, 5), Qt::red);
  }
  void drawButton(q3::QPainter* p) override {
    ++buttons;
    q3::QPushButton::drawButton(p);
  }
  int labels = 0, buttons = 0;
};

TEST(Button, RepaintGoesThroughDrawButtonAndDrawButtonLabel) {
  LabelPainter b("b", nullptr);
  b.resize(80, 30);
  b.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
  const int before = b.labels;
  b.repaint();
  EXPECT_EQ(b.labels, before + 1);
  EXPECT_EQ(b.buttons, b.labels);
  EXPECT_EQ(at(grab(b), 2, 2), QColor(Qt::red));
}

// ---------------------------------------------------------------- painter

TEST(Painter, RectanglesCoverTheirQt3Extent) {
  for (bool pen : {true, false}) {
    for (bool asRect : {false, true}) {
      SCOPED_TRACE(testing::Message() << "pen " << pen << " QRect form " << asRect);
      QImage img(10, 10, QImage::Format_RGB32);
      img.fill(Qt::white);
      q3::QPainter p(&img);
      if (pen)
        p.setPen(Qt::black);
      else
        p.setPen(Qt::NoPen);
      p.setBrush(pen ? QBrush() : QBrush(Qt::black));
      if (asRect)
        p.drawRect(QRect(2, 2, 5, 5));
      else
        p.drawRect(2, 2, 5, 5);
      p.end();
      EXPECT_EQ(at(img, 2, 2), kText);
      EXPECT_EQ(at(img, 6, 6), kText) << "the last pixel of the rectangle";
      EXPECT_EQ(at(img, 7, 7), kWindow) << "nothing beyond it";
      EXPECT_EQ(at(img, 7, 2), kWindow);
    }
  }
}

TEST(Painter, RasterOperationsFollowQt3Formulas) {
  const QRgb dst = 0xaa55ff, src = 0xf0cc33;
  struct Row {
    const char* name;
    int op;
    QRgb expected;
  };
  const Row rows[] = {
      {"Copy", q3::qt3::CopyROP, src},
      {"Or", q3::qt3::OrROP, src | dst},
      {"Xor", q3::qt3::XorROP, src ^ dst},
      {"NotAnd", q3::qt3::NotAndROP, ~src & dst},
      {"NotCopy", q3::qt3::NotCopyROP, ~src},
      {"NotOr", q3::qt3::NotOrROP, ~src | dst},
      {"NotXor", q3::qt3::NotXorROP, ~(src ^ dst)},
      {"And", q3::qt3::AndROP, src & dst},
      {"Not", q3::qt3::NotROP, ~dst},
      {"Clear", q3::qt3::ClearROP, 0},
      {"Set", q3::qt3::SetROP, 0xffffff},
      {"Nop", q3::qt3::NopROP, dst},
      {"AndNot", q3::qt3::AndNotROP, src & ~dst},
      {"OrNot", q3::qt3::OrNotROP, src | ~dst},
      {"Nand", q3::qt3::NandROP, ~(src & dst)},
      {"Nor", q3::qt3::NorROP, ~(src | dst)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(QColor(dst));
    q3::QPainter p(&img);
    p.setRasterOp(r.op);
    EXPECT_EQ(p.rasterOp(), r.op);
    p.fillRect(0, 0, 4, 4, QColor(src));
    p.end();
    EXPECT_EQ(img.pixel(1, 1) & 0xffffff, r.expected & 0xffffff);
  }
}

TEST(Painter, TextWithQt3Flags) {
  QImage img(200, 100, QImage::Format_RGB32);
  img.fill(Qt::white);
  q3::QPainter p(&img);
  QRect centred, line, wrapped, cut;
  p.drawText(0, 0, 200, 100, AlignCenter, "centre", -1, &centred);
  EXPECT_NEAR(centred.center().y(), 50, 2) << "AlignCenter is vertically centred, not at the bottom";
  EXPECT_NEAR(centred.center().x(), 100, 2);
  p.drawText(QRect(0, 0, 60, 100), AlignLeft | AlignTop, "several words here", -1, &line);
  p.drawText(QRect(0, 0, 60, 100), AlignLeft | AlignTop | q3::qt3::WordBreak, "several words here", -1, &wrapped);
  EXPECT_GT(wrapped.height(), line.height()) << "WordBreak wraps";
  p.drawText(QRect(0, 0, 200, 100), AlignLeft | AlignTop, "several words here", 3, &cut);
  EXPECT_LT(cut.width(), line.width()) << "a length draws that many characters";
  p.end();
}

TEST(Painter, PaintingOnACompatWidgetOutsideItsPaintEvent) {
  q3::QWidget w;
  w.resize(40, 40);
  {
    q3::QPainter p(&w);
    ASSERT_TRUE(p.isActive());
    EXPECT_TRUE(p.isOverlay());
    p.fillRect(10, 10, 5, 5, Qt::red);
  }
  const QImage img = grab(w);
  EXPECT_EQ(at(img, 12, 12), QColor(Qt::red));
  EXPECT_EQ(at(img, 30, 30), at(img, 1, 1)) << "only what was painted";
  EXPECT_NE(at(grab(w), 12, 12), QColor(Qt::red)) << "the next repaint clears it, as on Qt 3's window";

  ::QWidget plain;
  q3::QPainter refused;
  EXPECT_FALSE(refused.begin(&plain)) << "a plain Qt 6 widget keeps Qt 6's rule";
}

// ---------------------------------------------------------------- widgets

class ShowWidget : public q3::QWidget {
 public:
  using q3::QWidget::QWidget;
  void show() override {
    log.push_back("show");
    q3::QWidget::show();
  }
  void hide() override {
    log.push_back("hide");
    q3::QWidget::hide();
  }
  void polish() override {
    log.push_back("polish");
    q3::QWidget::polish();
  }
  QSize sizeHint() const override { return QSize(40, 20); }
  std::vector<std::string> log;
};

TEST(Widget, ShowAndHideAreReachedFromQt6) {
  q3::QWidget parent;
  auto* child = new ShowWidget(&parent);
  parent.resize(100, 100);
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  EXPECT_TRUE(child->isVisible()) << "the default really shows";
  // The parent polishes its children first, then shows them through show().
  EXPECT_EQ(child->log, (std::vector<std::string>{"polish", "show"}));

  child->log.clear();
  static_cast<::QWidget*>(child)->setHidden(true);  // Qt 6's own entry
  EXPECT_EQ(child->log, std::vector<std::string>{"hide"});
  EXPECT_FALSE(child->isVisible());
}

class ActivationWidget : public q3::QWidget {
 public:
  using q3::QWidget::QWidget;
  void windowActivationChange(bool oldActive) override {
    seen.push_back(oldActive);
    q3::QWidget::windowActivationChange(oldActive);
  }
  std::vector<bool> seen;
};

TEST(Widget, ActivationChangesReachWindowActivationChange) {
  ActivationWidget w;
  QEvent change(QEvent::ActivationChange);
  QCoreApplication::sendEvent(&w, &change);
  EXPECT_EQ(w.seen, std::vector<bool>{true}) << "was active = !isActiveWindow() after the change";
  QEvent other(QEvent::EnabledChange);
  QCoreApplication::sendEvent(&w, &other);
  EXPECT_EQ(w.seen.size(), 1u) << "other changes are not routed";
}

class VetoShow : public q3::QWidget {
 public:
  using q3::QWidget::QWidget;
  void show() override { ++calls; }
  int calls = 0;
};

TEST(Widget, AShowOverrideThatSkipsTheBaseKeepsTheWidgetHidden) {
  VetoShow w;
  static_cast<::QWidget&>(w).show();
  EXPECT_EQ(w.calls, 1);
  EXPECT_FALSE(w.isVisible());
}

TEST(Widget, SizeHintIsAskedByAQt6Layout) {
  q3::QWidget parent;
  auto* layout = new QVBoxLayout(&parent);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* child = new ShowWidget(&parent);
  child->::QWidget::setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  layout->addWidget(child);
  layout->addStretch();
  parent.resize(200, 200);
  layout->activate();
  EXPECT_EQ(child->::QWidget::size(), QSize(40, 20));
}

TEST(Widget, Qt3StateAndQt6Names) {
  q3::QWidget w(nullptr, "named", q3::qt3::WType_TopLevel | q3::qt3::WStyle_Customize | q3::qt3::WStyle_Title);
  EXPECT_EQ(w.objectName(), "named");
  EXPECT_TRUE(w.windowFlags() & Qt::WindowTitleHint);
  EXPECT_EQ(w.icon(), nullptr) << "no icon until one is set, whatever the application's";
  w.setIcon(solid(16, 16, Qt::red));
  ASSERT_NE(w.icon(), nullptr);
  EXPECT_EQ(w.icon()->size(), QSize(16, 16));
  w.setCaption("caption");
  EXPECT_EQ(w.windowTitle(), "caption");
  w.setFocusPolicy(q3::qt3::StrongFocus);
  EXPECT_EQ(w.::QWidget::focusPolicy(), Qt::StrongFocus);
  EXPECT_EQ(w.focusPolicy(), q3::qt3::StrongFocus);
  w.setBackgroundMode(q3::qt3::PaletteBase);
  EXPECT_EQ(w.backgroundRole(), QPalette::Base);
  EXPECT_EQ(w.backgroundMode(), q3::qt3::PaletteBase);
  w.setWState(0x6);
  w.clearWState(0x2);
  EXPECT_EQ(w.testWState(0xff), 0x4u);
  w.resize(QSize(30, 40));
  EXPECT_EQ(w.::QWidget::size(), QSize(30, 40));
  w.setPaletteBackgroundColor(Qt::yellow);
  EXPECT_EQ(w.paletteBackgroundColor(), QColor(Qt::yellow));
  EXPECT_EQ(w.colorGroup().color(q3::QColorGroup::Base), QColor(Qt::yellow));
}

TEST(Widget, DrawTextOutsidePaintingAppearsAtTheNextPaint) {
  q3::QWidget w;
  w.resize(80, 30);
  w.setBackgroundMode(q3::qt3::PaletteBackground);
  w.drawText(5, 20, "Qt 3");
  EXPECT_GT(countOther(grab(w), QRect(0, 0, 80, 30), kWindow), 10);
  EXPECT_EQ(countOther(grab(w), QRect(0, 0, 80, 30), kWindow), 0) << "drawn once, as on the window";
}

TEST(Widget, PlainQt6WidgetsHaveNoCompatPart) {
  QDialogButtonBox box(QDialogButtonBox::Ok);
  ::QWidget* qtMade = box.button(QDialogButtonBox::Ok);
  ASSERT_NE(qtMade, nullptr);
  EXPECT_EQ(q3::widgetOps(qtMade), nullptr);
  EXPECT_EQ(q3::buttonOps(qtMade), nullptr);
  EXPECT_EQ(q3::frameOps(qtMade), nullptr);
  ::QWidget plain;
  EXPECT_EQ(q3::widgetOps(&plain), nullptr);

  q3::QLabel label(nullptr);
  q3::QPushButton push(nullptr);
  ::QWidget* asQt6[] = {&label, &push};
  EXPECT_NE(q3::frameOps(asQt6[0]), nullptr);
  EXPECT_NE(q3::widgetOps(asQt6[0]), nullptr);
  EXPECT_EQ(q3::buttonOps(asQt6[0]), nullptr);
  EXPECT_NE(q3::buttonOps(asQt6[1]), nullptr);
  EXPECT_EQ(q3::frameOps(asQt6[1]), nullptr);
  EXPECT_EQ(q3::buttonOps(asQt6[1])->button(), &push);
}

class CloseWidget : public q3::QWidget {
 public:
  using q3::QWidget::QWidget;
  bool close(bool alsoDelete) override {
    calls.push_back(alsoDelete);
    return callBase ? q3::QWidget::close(alsoDelete) : false;
  }
  void closeEvent(QCloseEvent* e) override {
    ++closeEvents;
    if (refuse)
      e->ignore();
    else
      e->accept();
  }
  std::vector<bool> calls;
  bool callBase = true, refuse = false;
  int closeEvents = 0;
};

TEST(Widget, AWindowManagerCloseGoesThroughTheVirtualClose) {
  struct Row {
    const char* name;
    bool callBase;
    bool refuse;
    bool staysOpen;
  };
  const Row rows[] = {{"base closes", true, false, false},
                      {"closeEvent refuses", true, true, true},
                      {"override vetoes", false, false, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CloseWidget w;
    w.callBase = r.callBase;
    w.refuse = r.refuse;
    w.resize(60, 40);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(sendWindowManagerClose(w.winId()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.calls.empty(); }, 3000));
    QTest::qWait(50);
    EXPECT_EQ(w.calls, std::vector<bool>{false});
    EXPECT_EQ(w.closeEvents, r.callBase ? 1 : 0);
    EXPECT_EQ(w.isVisible(), r.staysOpen);
  }
}

TEST(Widget, CloseWithDeleteDeletesOnceAccepted) {
  QPointer<q3::QWidget> w = new q3::QWidget;
  w->show();
  EXPECT_TRUE(w->close(true));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w.isNull());
}

}  // namespace
