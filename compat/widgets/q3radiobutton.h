// q3::QRadioButton: Qt 3's radio button over Qt 6's. Exclusive only inside
// a button group (Qt 6's automatic exclusivity among siblings is off).
#pragma once

#include <QRadioButton>
#include <QStyleOptionButton>

#include "compat/widgets/q3buttonops.h"

namespace q3 {

class QRadioButton : public ButtonBase<::QRadioButton> {
  Q_OBJECT

 public:
  explicit QRadioButton(::QWidget* parent, const char* name = nullptr);
  QRadioButton(const QString& text, ::QWidget* parent, const char* name = nullptr);

  void drawButton(QPainter* p) override;
  void drawButtonLabel(QPainter* p) override;
  QSize sizeHint() const override;

  bool isChecked() const { return isOn(); }

 public slots:
  /// Qt 3's virtual slot; the default reaches the virtual setState.
  virtual void setChecked(bool check);

 signals:
  void stateChanged(int state);

 protected:
  void emitStateChanged(int state) override { emit stateChanged(state); }

 private:
  QStyleOptionButton option() const;
};

}  // namespace q3
