// q3::QAction: Qt 3's action over Qt 6's: text, menu text, tips, icon set,
// accelerator, toggle state, and addTo/removeFrom for widgets.
//
// Overview: Qt 3's strings are kept here with Qt 3's defaults (menu text and
// tool tip fall back to the text, the status tip to the tool tip) and pushed
// into the Qt 6 action. A Qt 3 menu (pop-up menu) gets an ordinary item with
// an id, which the menu's item API reaches like any other; a plain Qt 6 menu
// shows the action itself. Any other widget gets a tool button child (a tool
// bar lays it out). Items and buttons are kept in step with the action.
// activated() follows Qt 6's triggered() and the items' and buttons' own
// activation; toggled(bool) is Qt 6's own signal.
// Implementation: an action whose parent is (or sits under) a widget is
// added to that widget, so its accelerator works in the widget's window as
// Qt 3's did. The virtual functions are Qt 3's; compat's own calls reach them.
// Life cycle: the tool buttons are children of their containers (QPointers
// here); menu items belong to their menus and go with the action; a plain
// Qt 6 menu holds the action without owning it.
// Concurrency: GUI thread.
#pragma once

#include <QAction>
#include <QKeySequence>
#include <QPointer>

#include <vector>

#include "compat/core/q3iconset.h"
#include "compat/core/q3objectops.h"

class QMenu;

namespace q3 {

class QToolButton;

class QAction : public ObjectBase<::QAction> {
  Q_OBJECT

 public:
  explicit QAction(::QObject* parent = nullptr, const char* name = nullptr, bool toggle = false);
  ~QAction() override;

  QString text() const { return text_; }
  QString menuText() const { return menuText_.isNull() ? text_ : menuText_; }
  QString toolTip() const { return toolTip_.isNull() ? text_ : toolTip_; }
  QString statusTip() const { return statusTip_.isNull() ? toolTip() : statusTip_; }
  QString whatsThis() const { return ::QAction::whatsThis(); }
  QIconSet iconSet() const { return iconSet_; }
  QKeySequence accel() const { return shortcut(); }
  bool isOn() const { return isChecked(); }
  bool isToggleAction() const { return isCheckable(); }
  bool isEnabled() const { return ::QAction::isEnabled(); }

  // Qt 3's virtual functions.
  virtual bool addTo(::QWidget* w);
  virtual bool removeFrom(::QWidget* w);
  virtual void setToggleAction(bool on);
  virtual void setAccel(const QKeySequence& key);
  virtual void setWhatsThis(const QString& text);
  virtual void setStatusTip(const QString& text);
  virtual void setToolTip(const QString& text);
  virtual void setMenuText(const QString& text);
  virtual void setText(const QString& text);
  virtual void setIconSet(const QIconSet& icon);

  /// The tool button the last addTo of a widget made, or null.
  ::QWidget* lastWidget() const;
  /// The index of the item that shows the action in `menu`, or -1.
  int indexIn(::QMenu* menu) const;
  /// Told where the action now shows (Qt 3 made these protected).
  virtual void addedTo(::QWidget* actionWidget, ::QWidget* container);
  virtual void addedTo(int index, ::QMenu* menu);

 public slots:
  // Qt 3's slots of an action.
  virtual void setEnabled(bool on);
  virtual void setOn(bool on);
  void toggle() { setOn(!isOn()); }

 signals:
  void activated();

 private:
  struct MenuEntry {
    QPointer<::QMenu> menu;
    int id;
  };
  void update();
  /// The user chose the action on one of its items or buttons.
  void activateFromWidget();

  QString text_, menuText_, toolTip_, statusTip_;
  QIconSet iconSet_;
  std::vector<QPointer<QToolButton>> buttons_;
  std::vector<MenuEntry> items_;
};

}  // namespace q3
