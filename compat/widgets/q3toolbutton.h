// q3::QToolButton: Qt 3's tool button over Qt 6's: a text label beside the
// button's text, an icon set, auto-raise, a pop-up menu and the arrow form.
//
// Overview: the tool-bar constructor makes the button a child of the bar
// (the bar lays out its child widgets), gives it its label as tool tip and
// connects clicked() to the receiver's member; setOn, setToggleButton,
// setTextLabel and setIconSet are Qt 3's virtual slots.
// Implementation: ButtonBase<::QToolButton>; drawButton draws the style's
// tool-button panel, drawButtonLabel the icon, arrow or text on it.
// Life cycle: a child of its parent or tool bar; the menu is not owned.
// Concurrency: GUI thread.
#pragma once

#include <QMenu>
#include <QToolButton>

#include "compat/widgets/q3buttonops.h"
#include "compat/core/q3iconset.h"

class QStyleOptionToolButton;

namespace q3 {

class QToolButton : public ButtonBase<::QToolButton> {
  Q_OBJECT

 public:
  explicit QToolButton(::QWidget* parent, const char* name = nullptr);
  /// A button of a tool bar; `member` is spelt as SLOT() or SIGNAL() make it
  /// (null: no connection).
  QToolButton(const QIconSet& icon, const QString& textLabel, const QString& groupText, ::QObject* receiver,
              const char* member, ::QWidget* toolBar, const char* name = nullptr);
  /// An arrow button; `arrow` is a Qt 3 arrow type.
  QToolButton(int arrow, ::QWidget* parent, const char* name = nullptr);

  void drawButton(QPainter* p) override;
  void drawButtonLabel(QPainter* p) override;

  QString textLabel() const { return textLabel_; }
  void setPopup(QMenu* menu) { setMenu(menu); }
  QMenu* popup() const { return menu(); }
  void setAutoRaise(bool on) { ::QToolButton::setAutoRaise(on); }

 public slots:
  // Qt 3's virtual slots of the tool button.
  virtual void setOn(bool on);
  virtual void setToggleButton(bool on);
  virtual void setTextLabel(const QString& label, bool tipToo);
  virtual void setIconSet(const QIconSet& icon);
  void setTextLabel(const QString& label) { setTextLabel(label, true); }
  void toggle() { ButtonOps::toggle(); }

 signals:
  void stateChanged(int state);

 protected:
  void emitStateChanged(int state) override { emit stateChanged(state); }

 private:
  QStyleOptionToolButton option() const;

  QString textLabel_;
};

}  // namespace q3
