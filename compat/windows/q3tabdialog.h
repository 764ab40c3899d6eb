// q3::QTabDialog: Qt 3's dialog of tabbed pages over a row of standard buttons.
//
// Overview: a tab widget fills the dialog above up to five buttons. OK
// (there from the start, the default button) emits applyButtonPressed and
// then accepts the dialog; Apply emits applyButtonPressed; Cancel emits
// cancelButtonPressed and then rejects the dialog; Defaults and Help emit
// defaultButtonPressed and helpButtonPressed. A setter with a text makes
// or relabels its button, with a null text removes it, without arguments
// gives it its standard label. show() emits aboutToShow first; the tab
// widget's currentChanged is the dialog's.
//
// Implementation: a Qt 6 box layout holds the tab widget and the button
// row (Help and Defaults on the left, OK, Apply and Cancel on the right).
//
// Life cycle: pages are reparented into the tab widget and belong to the
// dialog; so does a tab bar given to setTabBar (the previous one is deleted).
// Concurrency: GUI thread only.
#pragma once

#include <QPointer>
#include <QPushButton>

#include "compat/windows/q3dialogops.h"
#include "compat/windows/q3tabwidget.h"

class QHBoxLayout;

namespace q3 {

class QTabDialog : public DialogBase<::QDialog> {
  Q_OBJECT

 public:
  explicit QTabDialog(::QWidget* parent = nullptr, const char* name = nullptr, bool modal = false, unsigned flags = 0);
  ~QTabDialog() override;

  void show() override;
  void setFont(const QFont& font) override;

  void addTab(::QWidget* page, const QString& label);
  void addTab(::QWidget* page, const QIconSet& icon, const QString& label);
  void addTab(::QWidget* page, QTab* tab);
  void insertTab(::QWidget* page, const QString& label, int index = -1);
  void insertTab(::QWidget* page, const QIconSet& icon, const QString& label, int index = -1);
  void insertTab(::QWidget* page, QTab* tab, int index = -1);

  void showPage(::QWidget* page);
  void removePage(::QWidget* page);
  ::QWidget* currentPage() const;

  void setOkButton(const QString& text);
  void setOkButton();
  bool hasOkButton() const { return ok_ != nullptr; }
  void setApplyButton(const QString& text);
  void setApplyButton();
  bool hasApplyButton() const { return apply_ != nullptr; }
  void setCancelButton(const QString& text);
  void setCancelButton();
  bool hasCancelButton() const { return cancel_ != nullptr; }
  void setDefaultButton(const QString& text);
  void setDefaultButton();
  bool hasDefaultButton() const { return default_ != nullptr; }
  void setHelpButton(const QString& text);
  void setHelpButton();
  bool hasHelpButton() const { return help_ != nullptr; }

  QTabBar* tabBar() const;
  void setTabBar(QTabBar* bar);
  QTabWidget* tabWidget() const { return tabs_; }

 Q_SIGNALS:
  void aboutToShow();
  void applyButtonPressed();
  void cancelButtonPressed();
  void defaultButtonPressed();
  void helpButtonPressed();
  void currentChanged(QWidget* page);
  /// The label of the page shown; Qt 3's older currentChanged.
  void selected(const QString& label);

 public:
  // Qt 3's handlers of the dialog (public, so a binding can run them).
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  enum Kind { Ok, Apply, Cancel, Default, Help };
  /// Makes, relabels or (null text) removes one button.
  void setButton(Kind kind, const QString& text);
  void arrangeButtons();
  QPointer<::QPushButton>& slot(Kind kind);

  QTabWidget* tabs_;
  QHBoxLayout* row_;
  QPointer<::QPushButton> ok_, apply_, cancel_, default_, help_;
};

}  // namespace q3
