// q3::QStyleSheet: Qt 3's rich-text style sheet, the set of tags rich text
// understands. Qt 6 has no such class: its rich text knows its tags itself,
// so a sheet is a named object that stands for the default sheet.
#pragma once

#include <QObject>

namespace q3 {

class QStyleSheet : public QObject {
  Q_OBJECT

 public:
  explicit QStyleSheet(QObject* parent = nullptr) : QObject(parent) {}
};

}  // namespace q3
