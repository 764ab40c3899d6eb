// q3::QAccel: Qt 3's keyboard accelerator: items with ids and key sequences
// that fire in the watched widget's window whichever widget has the focus.
//
// Overview: each item is a Qt 6 window shortcut on the watched widget (Qt 6
// matches the keys; the accelerator's eventFilter is QObject's). A firing
// item emits activated(int) with its id and its own signal object's
// activated(int), to which connectItem connects.
// Implementation: an ordered vector of items; automatic ids count down
// from -2, as Qt 3's did.
// Life cycle: the items own their signal objects and delete their shortcuts,
// which are the watched widget's children too (held by QPointer, so the
// widget may take them first).
// Concurrency: GUI thread.
#pragma once

#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <QWidget>

#include <memory>
#include <vector>

#include "compat/core/q3objectops.h"

namespace q3 {

/// The object that carries one item's activation to what connectItem joined to it.
class QAccelItemSignal : public ::QObject {
  Q_OBJECT

 signals:
  void activated(int id);

  friend class QAccel;
};

class QAccel : public ObjectBase<::QObject> {
  Q_OBJECT

 public:
  explicit QAccel(::QWidget* watch, const char* name = nullptr);
  QAccel(::QWidget* watch, ::QObject* parent, const char* name = nullptr);
  ~QAccel() override;

  void clear();
  /// The item's id: `id`, or a new one for -1.
  int insertItem(const QKeySequence& key, int id = -1);
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool on);
  bool isItemEnabled(int id) const;
  void setItemEnabled(int id, bool on);
  void setWhatsThis(int id, const QString& text);
  QString whatsThis(int id) const;
  /// The object whose activated(int) carries the item's firing, or null.
  ::QObject* itemSignal(int id) const;

 signals:
  void activated(int id);

 private:
  /// A shortcut belongs to the watched widget too: whoever goes first takes it.
  struct Shortcut {
    explicit Shortcut(QShortcut* s) : p(s) {}
    ~Shortcut() { delete p.data(); }
    QPointer<QShortcut> p;
  };
  struct Item {
    int id;
    std::unique_ptr<Shortcut> shortcut;
    std::unique_ptr<QAccelItemSignal> signal;
    bool enabled = true;
    QString whatsThis;
  };
  Item* find(int id);
  const Item* find(int id) const;
  void syncEnabled();
  void fire(int id);

  QPointer<::QWidget> watch_;
  std::vector<Item> items_;
  bool enabled_ = true;
  long long nextId_ = -2;
};

}  // namespace q3
