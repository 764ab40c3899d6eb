// q3::QCheckBox: Qt 3's check box (tristate through the toggle type) over Qt 6's.
#pragma once

#include <QCheckBox>
#include <QStyleOptionButton>

#include "compat/widgets/q3buttonops.h"

namespace q3 {

class QCheckBox : public ButtonBase<::QCheckBox> {
  Q_OBJECT

 public:
  explicit QCheckBox(::QWidget* parent, const char* name = nullptr);
  QCheckBox(const QString& text, ::QWidget* parent, const char* name = nullptr);

  void drawButton(QPainter* p) override;
  void drawButtonLabel(QPainter* p) override;
  QSize sizeHint() const override;
  /// Qt 3's button rule: the whole widget is the hit area (Qt 6's check box
  /// answers only for its box and label).
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
  bool ownHitButton(const QPoint& pos) const override { return QCheckBox::hitButton(pos); }

  bool isChecked() const { return isOn(); }
  /// Shows the "no change" state (and makes the box tristate).
  void setNoChange();
  /// Through the virtual setToggleType (Tristate or Toggle).
  void setTristate(bool on = true) { setToggleType(on ? Tristate : Toggle); }
  bool isTristate() const { return toggleType() == Tristate; }

 public slots:
  /// Not virtual in Qt 3: reaches the virtual setState with On or Off (also
  /// as the slot, in place of Qt 6's).
  void setChecked(bool check) { setState(check ? On : Off); }

 signals:
  void stateChanged(int state);

 protected:
  void emitStateChanged(int state) override { emit stateChanged(state); }

 private:
  QStyleOptionButton option() const;
};

}  // namespace q3
