// q3::QMessageBox: Qt 3's message box, a dialog with an icon, a text and up
// to three buttons named by Qt 3's button codes.
//
// Overview: exec() returns the code of the button that closed the box
// (without its Default or Escape flag). Enter presses the default button,
// Escape the escape button; without one, Escape rejects (result 0), as Qt 3
// did.
// Implementation: the box lays out its own labels and push buttons (Qt 6's
// QMessageBox numbers its buttons differently and picks an escape button
// itself); a click calls done(code) virtually, so an override of done sees
// Qt 3's code.
// Life cycle: a widget owning its labels and buttons.
// Concurrency: GUI thread.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "compat/windows/q3dialogops.h"

namespace q3 {

class QMessageBox : public DialogBase<::QDialog> {
  Q_OBJECT

 public:
  enum Icon { NoIcon = 0, Information = 1, Warning = 2, Critical = 3 };
  enum {
    Ok = 1,
    Cancel = 2,
    Yes = 3,
    No = 4,
    Abort = 5,
    Retry = 6,
    Ignore = 7,
    ButtonMask = 0x07,
    Default = 0x100,
    Escape = 0x200,
    FlagMask = 0x300
  };

  QMessageBox(const QString& caption, const QString& text, int icon, int button0, int button1, int button2,
              ::QWidget* parent = nullptr, const char* name = nullptr, bool modal = true, unsigned flags = 0x40);

  QString text() const { return text_->text(); }
  void setText(const QString& text) { text_->setText(text); }
  using WidgetOps::setIcon;
  /// One of the standard icons (Icon values; others show none).
  void setIcon(int icon);
  void setIconPixmap(const QPixmap& pixmap);
  /// The label of the button with that code, empty when there is none.
  QString buttonText(int button) const;
  void setButtonText(int button, const QString& text);
  /// Qt 3 text formats: PlainText 0, RichText 1, AutoText 2.
  void setTextFormat(int format);
  void adjustSize() override;
  static QPixmap standardIcon(int icon);

  // QMessageBox's own handlers, public for the binding's protected methods.
  void keyPressEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  struct Button {
    QPushButton* button;
    int code;  // without flags
  };
  QPushButton* find(int code) const;

  QLabel* icon_;
  QLabel* text_;
  QList<Button> buttons_;
  QPushButton* escape_ = nullptr;
};

}  // namespace q3
