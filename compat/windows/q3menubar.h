// q3::QMenuBar: Qt 3's menu bar over Qt 6's QMenuBar.
//
// Overview: a frame holding Qt 3 menu items, usually pop-up menus; Qt 6
// opens them by click and by their Alt mnemonics. activated(int) and
// highlighted(int) report the bar's own items and those of its menus.
// Implementation: the items are Qt 6 actions of the bar (QMenuData).
// Life cycle: a widget; its menus are not owned.
// Concurrency: GUI thread.
#pragma once

#include <QMenuBar>

#include "compat/widgets/q3frameops.h"
#include "compat/windows/q3menudata.h"

namespace q3 {

class QMenuBar : public FrameBase<::QMenuBar>, public QMenuData {
  Q_OBJECT

 public:
  enum Separator { Never = 0, InWindowsStyle = 1 };

  explicit QMenuBar(::QWidget* parent = nullptr, const char* name = nullptr);

  int separator() const { return separator_; }
  virtual void setSeparator(int separator);
  void activateItemAt(int index) override;
  QRect itemRect(int index) const;
  /// Qt's own event filter of the bar, public as in Qt 3.
  bool barEventFilter(::QObject* o, QEvent* e) { return o && e && ::QMenuBar::eventFilter(o, e); }

 signals:
  void activated(int id);
  void highlighted(int id);

 protected:
  /// Qt 6 draws the menu, frame included; drawContents adds nothing to it.
  void paintEvent(QPaintEvent* e) override { ::QMenuBar::paintEvent(e); }
  void itemActivated(QMenuItem* item) override;
  void itemHighlighted(QMenuItem* item) override;

 private:
  int separator_ = Never;
};

}  // namespace q3
