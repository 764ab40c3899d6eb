// The Qt 3 part of every button.
//
// Overview: `ButtonOps` holds Qt 3's toggle type and toggle state
// (Off 0, NoChange 1, On 2), the button's own pixmap and declares the
// button's Qt 3 virtual functions. `ButtonBase<B>` joins it to a Qt 6 button
// class: painting goes through drawButton (which draws the label through
// drawButtonLabel), and Qt 6's click handling applies Qt 3's state rule.
//
// Implementation: the Qt 3 state is the source; `applyState` writes it to
// the Qt 6 button (checked, or the check state of a check box) under a guard
// and emits Qt 3's stateChanged(int). Changes that Qt 6 makes itself arrive
// through `checkStateSet` and are read back. setOn, toggle and the check
// box's setChecked call setState virtually; a user click does not, as in
// Qt 3, but changes the state and emits the same signals.
//
// Life cycle: part of the button object.
// Concurrency: GUI thread only.
#pragma once

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPixmap>
#include <QPointer>

#include <optional>

#include "compat/core/q3painter.h"
#include "compat/q3widgetops.h"

namespace q3 {

class QButtonGroup;

class ButtonOps {
 public:
  enum ToggleType { SingleShot = 0, Toggle = 1, Tristate = 2 };
  enum ToggleState { Off = 0, NoChange = 1, On = 2 };

  ButtonOps(::QAbstractButton* self, int toggleType);
  virtual ~ButtonOps() = default;
  ButtonOps(const ButtonOps&) = delete;
  ButtonOps& operator=(const ButtonOps&) = delete;

  // Qt 3 virtual functions. Qt 3's QButton draws nothing itself.
  virtual void drawButton(QPainter* p);
  virtual void drawButtonLabel(QPainter* p);
  virtual void setState(int state);
  virtual void setToggleType(int type);
  virtual void setAutoRepeat(bool on);
  virtual void setDown(bool down);
  virtual void setAccel(const QKeySequence& key);
  virtual void setPixmap(const QPixmap& pixmap);
  virtual void setText(const QString& text);

  // Qt 3's non-virtual API; the forwards reach the virtual functions.
  int state() const { return state_; }
  bool isOn() const { return state_ != Off; }
  int toggleType() const { return toggleType_; }
  bool isToggleButton() const { return toggleType_ != SingleShot; }
  void setOn(bool on) { setState(on ? On : Off); }
  void setToggleButton(bool on) { setToggleType(on ? Toggle : SingleShot); }
  void toggle();
  /// In a group that keeps one of its toggle buttons on (Qt 3's rule).
  bool isExclusiveToggle() const;
  /// The button group the button is in, or null.
  QButtonGroup* group() const;
  /// Kept by the group as the button joins and leaves it.
  void setGroup(QButtonGroup* group);
  /// The pixmap set with setPixmap, or null.
  const QPixmap* pixmap() const { return pixmap_ ? &*pixmap_ : nullptr; }
  QString text() const { return button_->text(); }
  QKeySequence accel() const { return button_->shortcut(); }
  bool autoRepeat() const { return button_->autoRepeat(); }
  bool isDown() const { return button_->isDown(); }
  ::QAbstractButton* button() const { return button_; }

  /// The Qt event handlers a caller outside the class may ask for.
  enum class Handler {
    MousePress,
    MouseRelease,
    MouseDoubleClick,
    MouseMove,
    KeyPress,
    KeyRelease,
    Paint,
    Move,
    Resize,
    Close,
    ContextMenu,
    DragEnter,
    DragMove,
    DragLeave,
    Drop,
    Enter,
    Leave,
    Show,
    Hide,
    FocusOut,
  };
  /// Runs the button class's own handler for `e` (the event of the kind
  /// `h` names), never an override of a class derived from it: Qt 3's
  /// qualified calls such as `QButton::mousePressEvent(e)`.
  virtual void ownHandler(Handler h, QEvent* e) = 0;
  virtual bool ownHitButton(const QPoint& pos) const = 0;
  virtual bool ownFocusNextPrevChild(bool next) = 0;

 protected:
  /// Sets the Qt 3 state without the virtual setState and tells Qt 6 and
  /// the connections (Qt 3's own click path).
  void applyState(int state);
  /// Reads a change that Qt 6 made itself.
  void readBackState();
  /// The state a click moves to under Qt 3's rule.
  int nextState() const;
  /// Emits Qt 3's stateChanged(int), declared by each concrete class.
  virtual void emitStateChanged(int state) = 0;

  ::QAbstractButton* const button_;
  bool syncing_ = false;

 private:
  int toggleType_;
  int state_ = Off;
  std::optional<QPixmap> pixmap_;
  QPointer<::QWidget> group_;  // a QButtonGroup
};

/// The button part of a compat button, or null.
ButtonOps* buttonOps(::QWidget* w);
const ButtonOps* buttonOps(const ::QWidget* w);

template <class B>
class ButtonBase : public WidgetBase<B>, public ButtonOps {
 public:
  template <class... A>
  requires(!(std::is_base_of_v<WidgetOps, std::remove_cvref_t<A>> || ...)) ButtonBase(int toggleType, A&&... args)
      : WidgetBase<B>(std::forward<A>(args)...), ButtonOps(this, toggleType) {}

  using ButtonOps::autoRepeat;
  using ButtonOps::isDown;
  using ButtonOps::setAutoRepeat;
  using ButtonOps::setDown;
  using ButtonOps::setOn;
  using ButtonOps::setText;
  using ButtonOps::setToggleButton;
  using ButtonOps::state;
  using ButtonOps::text;
  using ButtonOps::toggle;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    drawButton(&p);
  }

  /// A click: Qt 3's state rule in place of Qt 6's.
  void nextCheckState() override { applyState(nextState()); }

  void checkStateSet() override {
    B::checkStateSet();
    if (!syncing_) readBackState();
  }

 public:
  void ownHandler(Handler h, QEvent* e) override {
    switch (h) {
      case Handler::MousePress: B::mousePressEvent(static_cast<QMouseEvent*>(e)); break;
      case Handler::MouseRelease: B::mouseReleaseEvent(static_cast<QMouseEvent*>(e)); break;
      case Handler::MouseDoubleClick: B::mouseDoubleClickEvent(static_cast<QMouseEvent*>(e)); break;
      case Handler::MouseMove: B::mouseMoveEvent(static_cast<QMouseEvent*>(e)); break;
      case Handler::KeyPress: B::keyPressEvent(static_cast<QKeyEvent*>(e)); break;
      case Handler::KeyRelease: B::keyReleaseEvent(static_cast<QKeyEvent*>(e)); break;
      case Handler::Paint: ButtonBase::paintEvent(static_cast<QPaintEvent*>(e)); break;
      case Handler::Move: B::moveEvent(static_cast<QMoveEvent*>(e)); break;
      case Handler::Resize: B::resizeEvent(static_cast<QResizeEvent*>(e)); break;
      case Handler::Close: B::closeEvent(static_cast<QCloseEvent*>(e)); break;
      case Handler::ContextMenu: B::contextMenuEvent(static_cast<QContextMenuEvent*>(e)); break;
      case Handler::DragEnter: B::dragEnterEvent(static_cast<QDragEnterEvent*>(e)); break;
      case Handler::DragMove: B::dragMoveEvent(static_cast<QDragMoveEvent*>(e)); break;
      case Handler::DragLeave: B::dragLeaveEvent(static_cast<QDragLeaveEvent*>(e)); break;
      case Handler::Drop: B::dropEvent(static_cast<QDropEvent*>(e)); break;
      // Qt 6 hands its own enter event class; a plain event has nothing to add.
      case Handler::Enter:
        if (auto* enter = dynamic_cast<QEnterEvent*>(e)) B::enterEvent(enter);
        break;
      case Handler::Leave: B::leaveEvent(e); break;
      case Handler::Show: B::showEvent(static_cast<QShowEvent*>(e)); break;
      case Handler::Hide: B::hideEvent(static_cast<QHideEvent*>(e)); break;
      case Handler::FocusOut: B::focusOutEvent(static_cast<QFocusEvent*>(e)); break;
    }
  }
  bool ownHitButton(const QPoint& pos) const override { return B::hitButton(pos); }
  bool ownFocusNextPrevChild(bool next) override { return B::focusNextPrevChild(next); }
};

}  // namespace q3
