// q3::QPopupMenu: Qt 3's pop-up menu over Qt 6's QMenu.
//
// Overview: a frame (Qt 3 draws pop-up menus as frames) holding Qt 3 menu
// items. `exec` runs the menu's own loop and returns the chosen item's id
// (-1 when it closed without a choice); `popup` shows it and returns.
// The loop ends when the menu is hidden, whatever a hideEvent reimplementation
// does (Qt 6 ends it inside QMenu::hideEvent, which Qt 3 code does not call);
// a menu that is hidden again before the loop starts returns -1 at once.
// An exec run from inside another of the same menu (a handler of its show)
// ends with it: the menu closed for both.
// Implementation: the items are Qt 6 actions of this menu (QMenuData);
// activated(int) comes from the owning menu, activatedRedirect(int) from the
// menus above it (Qt 6 reports a sub-menu's choice to every parent menu). An
// item chosen with the keyboard goes through the virtual activateItemAt, as
// in Qt 3; a click activates it directly.
// Life cycle: a widget; sub-menus are not owned.
// Concurrency: GUI thread.
#pragma once

#include <QEventLoop>
#include <QMenu>

#include <vector>

#include "compat/widgets/q3frameops.h"
#include "compat/windows/q3menudata.h"

namespace q3 {

class QPopupMenu : public FrameBase<::QMenu>, public QMenuData {
  Q_OBJECT

 public:
  explicit QPopupMenu(::QWidget* parent = nullptr, const char* name = nullptr);
  ~QPopupMenu() override;

  int exec();
  int exec(const QPoint& pos, int indexAtPoint = 0);
  void popup(const QPoint& pos, int indexAtPoint = -1);
  bool isCheckable() const { return checkable_; }
  virtual void setCheckable(bool checkable);
  int idAt(int index) const { return QMenuData::idAt(index); }
  int idAt(const QPoint& pos) const;
  void activateItemAt(int index) override;

 signals:
  void activated(int id);
  void highlighted(int id);
  void activatedRedirect(int id);
  void highlightedRedirect(int id);

 protected:
  /// Qt 6 draws the menu, frame included; drawContents adds nothing to it.
  void paintEvent(QPaintEvent* e) override { ::QMenu::paintEvent(e); }
  void itemActivated(QMenuItem* item) override;
  void itemHighlighted(QMenuItem* item) override;
  void checkableNeeded() override { setCheckable(true); }
  bool choosingByKey() const override { return inKeyPress_ > 0; }
  void keyPressEvent(QKeyEvent* e) override;
  bool event(QEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  ::QAction* actionAtIndex(int index) const;
  /// Qt 6's popup at `pos`, with the item at `indexAtPoint` under it.
  void popupHere(const QPoint& pos, int indexAtPoint);

  /// Ends the loops of every exec running, as the menu closes.
  void endLoops();

  bool checkable_ = false;
  int inKeyPress_ = 0;
  std::vector<QEventLoop*> loops_;  // of the execs running, innermost last
  bool menuHidden_ = false;         // QMenu's hideEvent ran for the hide in progress
};

}  // namespace q3
