// q3::QCheckListItem: a list view item with a check box, a radio button, or
// a controller (an item grouping the radio buttons below it).
//
// Overview: a press on the item or Space toggles a check box and turns a
// radio button on, always through the virtual setOn; a radio button that
// goes on under a controller turns the controller's previous one off
// through its setOn(false). Radio buttons without a controller parent are
// on or off alone.
// Life cycle: as any item; a controller forgets a radio button that goes.
// Concurrency: GUI thread only.
#pragma once

#include "compat/views/q3listviewitem.h"

namespace q3 {

class QCheckListItem : public QListViewItem {
 public:
  enum Type { RadioButton = 0, CheckBox = 1, Controller = 2 };

  QCheckListItem(QCheckListItem* parent, const QString& text, Type type = Controller);
  QCheckListItem(QListViewItem* parent, const QString& text, Type type = Controller);
  QCheckListItem(QListView* parent, const QString& text, Type type = Controller);
  QCheckListItem(QListViewItem* parent, const QString& text, const QPixmap& pm);
  QCheckListItem(QListView* parent, const QString& text, const QPixmap& pm);
  ~QCheckListItem() override;

  /// A type value outside Qt 3's three reads as Controller.
  static Type typeOf(int type) { return type == RadioButton || type == CheckBox ? Type(type) : Controller; }

  virtual void setOn(bool on);
  bool isOn() const { return on_; }
  Type type() const { return type_; }
  QString text() const { return QListViewItem::text(0); }
  QString text(int column) const override { return QListViewItem::text(column); }

  void paintCell(QPainter* p, const QColorGroup& cg, int column, int width, int alignment) override;
  int width(const QFontMetrics& fm, const QListView* lv, int column) const override;
  void setup() override;
  int rtti() const override { return 1; }
  void activate() override;

 protected:
  virtual void stateChange(bool on);

 private:
  void init(QListViewItem* parent, Type type);
  /// The controller this radio button belongs to, or null.
  QCheckListItem* controller() const;
  int indicatorSize() const;

  Type type_ = Controller;
  bool on_ = false;
  QCheckListItem* exclusive_ = nullptr;  // a controller's radio button that is on
};

}  // namespace q3
