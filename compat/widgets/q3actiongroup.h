// q3::QActionGroup: Qt 3's group of actions, itself an action.
//
// Overview: actions made with the group as parent are its members (Qt 3's
// only way in). An exclusive group keeps one toggle member on, switching the
// others off through their virtual setOn, and says which through
// selected(QAction*). addTo adds every member and tells the group's addedTo
// where each went; setEnabled reaches the members, as in Qt 3.
// Implementation: members are QPointers, in the order they joined.
// Life cycle: the members are the group's children.
// Concurrency: GUI thread.
#pragma once

#include <QPointer>

#include <vector>

#include "compat/widgets/q3action.h"

namespace q3 {

class QActionGroup : public QAction {
  Q_OBJECT

 public:
  explicit QActionGroup(::QObject* parent = nullptr, const char* name = nullptr, bool exclusive = true);

  bool isExclusive() const { return exclusive_; }
  virtual void setExclusive(bool on) { exclusive_ = on; }
  bool usesDropDown() const { return dropDown_; }
  void setUsesDropDown(bool on) { dropDown_ = on; }

  bool addTo(::QWidget* w) override;
  bool removeFrom(::QWidget* w) override;
  void setEnabled(bool on) override;

  /// Called by a member as it is made.
  void join(QAction* member);

  using QAction::addedTo;
  virtual void addedTo(::QWidget* actionWidget, ::QWidget* container, QAction* member);
  virtual void addedTo(int index, ::QMenu* menu, QAction* member);

 signals:
  // Spelt as Qt 3 spelt it, so "selected(QAction*)" finds it.
  void selected(QAction* action);

 private:
  void memberToggled(QAction* member, bool on);
  std::vector<QPointer<QAction>> members_;
  bool exclusive_;
  bool dropDown_ = false;
};

}  // namespace q3
