// q3::QWizard: Qt 3's wizard, a dialog that shows a sequence of pages one at
// a time, each with a title, over a row of Back, Next, Finish, Cancel and
// Help buttons.
//
// Overview: pages are kept in order with their flags (back, next, finish,
// help enabled; appropriate). The buttons call the virtual back(), next(),
// accept(), reject() and help(); next() and back() skip the pages for which
// the virtual appropriate() is false and show the page they reach through
// the virtual showPage(), which emits selected(title). show() shows the
// current page (the first one at first) through showPage. Finish replaces
// Next on the last page and is enabled where setFinishEnabled allowed it.
//
// Implementation: the pages live in a stacked widget between the title row
// and the button row, each row filled by the virtual layOutTitleRow and
// layOutButtonRow whenever the buttons shown change. A page taken out of the
// stack (reparented by the application) is removed through the virtual
// removePage, as Qt 3 did; a page deleted is dropped from the list.
//
// Life cycle: a widget; its pages are children of its stack, removed pages
// too, so the wizard deletes them all when it goes.
// Concurrency: GUI thread.
#pragma once

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "compat/windows/q3dialogops.h"
#include "compat/widgets/q3pushbutton.h"

namespace q3 {

class QWizard : public DialogBase<::QDialog> {
  Q_OBJECT

 public:
  // Plain Qt widgets, spelt as Qt 3 spelt them in slot signatures.
  using QWidget = ::QWidget;

  explicit QWizard(::QWidget* parent = nullptr, const char* name = nullptr, bool modal = false, unsigned flags = 0);
  ~QWizard() override;

  void show() override;
  void setFont(const QFont& font) override;

  /// Appends `page` (null or a page already there is ignored).
  virtual void addPage(::QWidget* page, const QString& title);
  /// Inserts `page` before `index`; a negative index or one past the end appends.
  virtual void insertPage(::QWidget* page, const QString& title, int index);
  /// Takes `page` out of the sequence; it stays a hidden child of the wizard.
  virtual void removePage(::QWidget* page);

  QString title(::QWidget* page) const;
  void setTitle(::QWidget* page, const QString& title);
  ::QWidget* currentPage() const { return current_; }
  ::QWidget* page(int index) const;
  int pageCount() const { return int(pages_.size()); }
  /// The page's position, -1 for a widget that is not a page.
  int indexOf(::QWidget* page) const;
  /// Whether `page` is a page or the wizard's own widget holding them, or
  /// holds the wizard: such a widget can be no page.
  bool refusesAsPage(::QWidget* page) const;

  virtual bool appropriate(::QWidget* page) const;
  virtual void setAppropriate(::QWidget* page, bool appropriate);
  /// Shows `page` (a virtual function, no slot, as in Qt 3).
  virtual void showPage(::QWidget* page);

  QPushButton* backButton() const { return back_.data(); }
  QPushButton* nextButton() const { return next_.data(); }
  QPushButton* finishButton() const { return finish_.data(); }
  QPushButton* cancelButton() const { return cancel_.data(); }
  QPushButton* helpButton() const { return help_.data(); }

  bool eventFilter(QObject* watched, QEvent* e) override;

 public slots:
  virtual void setBackEnabled(QWidget* page, bool enable);
  virtual void setNextEnabled(QWidget* page, bool enable);
  virtual void setFinishEnabled(QWidget* page, bool enable);
  virtual void setHelpEnabled(QWidget* page, bool enable);
  /// Qt 3's older name of setFinishEnabled.
  virtual void setFinish(QWidget* page, bool finish) { setFinishEnabled(page, finish); }

  // Qt 3's protected slots, public for the binding's protected methods.
  virtual void back();
  virtual void next();
  virtual void help();

 signals:
  void helpClicked();
  void selected(const QString& title);

 public:
  // Qt 3's layout hooks, called with the rows emptied.
  virtual void layOutButtonRow(::QHBoxLayout* layout);
  virtual void layOutTitleRow(::QHBoxLayout* layout, const QString& title);

 private:
  void insertPageNow(::QWidget* page, const QString& title, int index);
  struct Page {
    QPointer<::QWidget> widget;
    QString title;
    bool backEnabled = true;
    bool nextEnabled = true;
    bool finishEnabled = false;
    bool helpEnabled = true;
    bool appropriate = true;
  };
  Page* find(::QWidget* page);
  /// Sets one of `page`'s flags and brings the buttons up to date.
  void setPageFlag(::QWidget* page, bool Page::*flag, bool on);
  const Page* find(::QWidget* page) const;
  int position(::QWidget* page) const;
  /// Whether a page before the current one is appropriate.
  bool earlierAppropriate() const;
  void updateButtons();
  void layOut();
  void pageGone(QObject* page);
  void applyTitleFont();

  QList<Page> pages_;
  ::QWidget* current_ = nullptr;  // cleared whenever a page leaves
  // The wizard's own parts: the application may delete any of them (a
  // button it was handed, the stack through a slot), so each is watched.
  QPointer<QLabel> title_;
  QPointer<QStackedWidget> stack_;
  QObject* stackObject_ = nullptr;  // the stack, for comparisons only
  QPointer<QPushButton> back_;
  QPointer<QPushButton> next_;
  QPointer<QPushButton> finish_;
  QPointer<QPushButton> cancel_;
  QPointer<QPushButton> help_;
  QPointer<QHBoxLayout> titleRow_;
  QPointer<QHBoxLayout> buttonRow_;
  bool inLayout_ = false;
  bool dying_ = false;
};

}  // namespace q3
