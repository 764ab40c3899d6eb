// q3::QPushButton: Qt 3's push button over Qt 6's (default-button handling,
// menus and style stay Qt 6's). Focus moving onto and off an auto-default
// button of a dialog calls setDefault virtually, at Qt 3's call sites; Qt 6
// moves the default itself, so those calls' own default changes nothing.
#pragma once

#include <QMenu>
#include <QPushButton>
#include <QStyleOptionButton>

#include "compat/widgets/q3buttonops.h"
#include "compat/core/q3iconset.h"

namespace q3 {

class QPushButton : public ButtonBase<::QPushButton> {
  Q_OBJECT

 public:
  explicit QPushButton(::QWidget* parent, const char* name = nullptr);
  QPushButton(const QString& text, ::QWidget* parent, const char* name = nullptr);
  QPushButton(const QIconSet& icon, const QString& text, ::QWidget* parent, const char* name = nullptr);

  void drawButton(QPainter* p) override;
  void drawButtonLabel(QPainter* p) override;
  QSize sizeHint() const override;

  void setIconSet(const QIconSet& icon);
  /// The pop-up menu shown on press (Qt 6's menu button).
  void setPopup(QMenu* menu) { setMenu(menu); }
  QMenu* popup() const { return menu(); }
  bool isDefault() const { return ::QPushButton::isDefault(); }
  bool autoDefault() const { return ::QPushButton::autoDefault(); }

 public slots:
  // Qt 3's virtual slots of the push button.
  virtual void setOn(bool on);
  virtual void setDefault(bool on);
  virtual void setAutoDefault(bool on);
  void setToggleButton(bool on) { ButtonOps::setToggleButton(on); }
  void toggle() { ButtonOps::toggle(); }

 signals:
  void stateChanged(int state);

 protected:
  void emitStateChanged(int state) override { emit stateChanged(state); }
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  QStyleOptionButton labelOption() const;
  /// Tells `button` of a default change Qt 6 makes itself.
  static void tellDefault(QPushButton* button, bool on);

  bool telling_ = false;
};

}  // namespace q3
