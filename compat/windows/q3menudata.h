// q3::QMenuData and q3::QMenuItem: Qt 3's id-based menu items over Qt 6 actions.
//
// Overview: a menu's contents as Qt 3 keeps them: items with ids (automatic
// ids count down from -2 across all menus, as Qt 3 numbers them), text,
// pixmap, icon set, sub-menu or widget, accelerator, check mark, enabled
// state, What's This text and the parameter that the item's own signal
// carries. A menu widget (pop-up menu, menu bar) shows each item through a
// Qt 6 action it inserts at the item's place.
//
// Implementation: an ordered vector of owned item records; each record owns
// its action (a QWidgetAction for widget items, which owns the widget while
// the menu shows it or holds it hidden; a widget another parent takes or
// that goes takes its item out of the menu widget, the record stays) and,
// once something is connected, its signal object, which emits the item's
// parameter when the item is activated. The widget side reacts through
// itemActivated and itemHighlighted.
//
// Life cycle: records die with `removeItem`, `clear` and the menu; the
// destroy hook tells whoever wraps a record that it goes. Sub-menus are not
// owned (a QPointer).
// Concurrency: GUI thread.
#pragma once

#include <QAction>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "compat/core/q3iconset.h"

class QAction;
class QMenu;
class QWidget;

namespace q3 {

class QMenuData;

/// The signal of one item: emits the item's parameter when it is activated.
class QMenuItemSignal : public ::QObject {
  Q_OBJECT

 public:
  void activate(int param) { emit activated(param); }

 signals:
  void activated(int param);
};

class QMenuItem {
 public:
  QMenuItem();
  ~QMenuItem();
  QMenuItem(const QMenuItem&) = delete;
  QMenuItem& operator=(const QMenuItem&) = delete;

  int id() const { return id_; }
  QString text() const { return text_; }
  void setText(const QString& text);
  const QPixmap* pixmap() const { return pixmap_ ? &*pixmap_ : nullptr; }
  const QIconSet* iconSet() const { return iconSet_ ? &*iconSet_ : nullptr; }
  ::QMenu* popup() const { return popup_; }
  ::QWidget* widget() const;
  const ::QKeySequence& key() const { return key_; }
  bool isEnabled() const { return enabled_; }
  bool isChecked() const { return checked_; }
  bool isSeparator() const { return separator_; }
  QString whatsThis() const { return whatsThis_; }
  int parameter() const { return param_; }
  /// The signal of this item, made on first use.
  QMenuItemSignal* signal();
  ::QAction* action() const { return action_; }
  /// With `on`, the accelerator is shown on the item but does not work
  /// through it (another action of the window holds it).
  void setKeyShownOnly(bool on) {
    keyShownOnly_ = on;
    sync();
  }

  using DestroyHook = void (*)(const QMenuItem*);
  /// Called by every record's destructor (the binding detaches its wrappers).
  static void setDestroyHook(DestroyHook hook);

 private:
  friend class QMenuData;
  void sync();

  int id_ = -1;
  QString text_;
  std::optional<QPixmap> pixmap_;
  std::optional<QIconSet> iconSet_;
  QPointer<::QMenu> popup_;
  ::QKeySequence key_;
  QString whatsThis_;
  int param_ = 0;
  bool enabled_ = true;
  bool checked_ = false;
  bool separator_ = false;
  bool keyShownOnly_ = false;
  std::unique_ptr<QMenuItemSignal> signal_;
  QPointer<::QAction> action_;
};

class QMenuData {
 public:
  /// `widget` is the menu widget showing the items (null for a bare menu data).
  explicit QMenuData(::QWidget* widget = nullptr);
  virtual ~QMenuData();
  QMenuData(const QMenuData&) = delete;
  QMenuData& operator=(const QMenuData&) = delete;

  unsigned count() const { return static_cast<unsigned>(items_.size()); }

  /// Qt 3's insertItem forms come down to this one: any of text, icon set,
  /// pixmap, sub-menu or widget (null: absent). Returns the item's id.
  int insertAny(const QString* text, const QIconSet* icon, const QPixmap* pixmap, ::QMenu* popup, ::QWidget* widget,
                int id = -1, int index = -1);
  int insertItem(const QString& text, int id = -1, int index = -1) {
    return insertAny(&text, nullptr, nullptr, nullptr, nullptr, id, index);
  }
  int insertItem(const QString& text, const ::QObject* receiver, const char* member, const ::QKeySequence& accel = {},
                 int id = -1, int index = -1);
  int insertItem(const QString& text, ::QMenu* popup, int id = -1, int index = -1) {
    return insertAny(&text, nullptr, nullptr, popup, nullptr, id, index);
  }
  int insertItem(::QWidget* widget, int id = -1, int index = -1) {
    return insertAny(nullptr, nullptr, nullptr, nullptr, widget, id, index);
  }
  int insertSeparator(int index = -1);
  void removeItem(int id) { removeItemAt(indexOf(id)); }
  void removeItemAt(int index);
  void clear();

  ::QKeySequence accel(int id) const;
  void setAccel(const ::QKeySequence& key, int id);
  QIconSet* iconSet(int id) const;
  QString text(int id) const;
  QPixmap* pixmap(int id) const;
  void setWhatsThis(int id, const QString& text);
  QString whatsThis(int id) const;
  void changeItem(int id, const QString& text);
  void changeItem(int id, const QPixmap& pixmap);
  void changeItem(int id, const QIconSet& icon, const QString& text);
  bool isItemEnabled(int id) const;
  void setItemEnabled(int id, bool enable);
  bool isItemChecked(int id) const;
  void setItemChecked(int id, bool check);
  bool connectItem(int id, const ::QObject* receiver, const char* member);
  bool disconnectItem(int id, const ::QObject* receiver, const char* member);
  bool setItemParameter(int id, int param);
  int itemParameter(int id) const;
  /// The item of that id, here or in a sub-menu (Qt 3 searches them too).
  QMenuItem* findItem(int id) const;
  QMenuItem* findItem(int id, QMenuData** parent) const;
  int indexOf(int id) const;
  int idAt(int index) const;
  QMenuItem* itemAt(int index) const;
  /// The item that shows `action`, here or in a sub-menu.
  QMenuItem* itemOf(const ::QAction* action) const;

  /// Qt 3: activates the item at `index` (a sub-menu item only opens it).
  virtual void activateItemAt(int index);

 protected:
  /// An item was chosen: the widget emits its signals, then the item's.
  virtual void itemActivated(QMenuItem* item);
  virtual void itemHighlighted(QMenuItem*) {}
  /// Qt 3's pop-up menu turns checkable when an item gets a check mark.
  virtual void checkableNeeded() {}
  /// Whether the item Qt 6 is triggering was chosen with the keyboard, which
  /// Qt 3 ran through the virtual activateItemAt.
  virtual bool choosingByKey() const { return false; }

  ::QWidget* menuWidget() const { return widget_; }
  /// Runs an item's activation: the menu's signals, then the item's signal.
  void activate(QMenuItem* item);

 private:
  void place(QMenuItem* item, int index);
  void connectAction(QMenuItem* item);

  ::QWidget* const widget_;
  std::vector<std::unique_ptr<QMenuItem>> items_;
};

/// The menu data of a menu widget or bare menu object, or null.
QMenuData* menuData(::QObject* o);

}  // namespace q3
