// q3::QFileDialog: Qt 3's file dialog over Qt 6's widget-based QFileDialog
// (never the platform's native one), with the Qt 3 widget and dialog parts
// and Qt 3's names for its slots and signals.
#pragma once

#include <QFileDialog>

#include "compat/windows/q3dialogops.h"

namespace q3 {

class QFileDialog : public DialogBase<::QFileDialog> {
  Q_OBJECT

 public:
  /// Qt 3's plain constructor: no parent, modeless.
  QFileDialog();

 public slots:
  void setDir(const QString& path) { setDirectory(path); }
  /// One filter, such as "Text (*.txt)"; Qt 3's setFilter.
  void setFilter(const QString& filter) { setNameFilter(filter); }
  /// Filters separated by ";;", or one a string.
  void setFilters(const QString& filters) { setNameFilters(filters.split(QStringLiteral(";;"))); }
  void setFilters(const QStringList& filters) { setNameFilters(filters); }
  /// Filters from an array of strings ended by a null pointer.
  void setFilters(const char** filters) {
    QStringList list;
    for (; filters && *filters; ++filters) list << QString::fromLatin1(*filters);
    setNameFilters(list);
  }

 signals:
  // Qt 3's names for Qt 6's currentChanged and directoryEntered;
  // fileSelected is Qt 6's own.
  void fileHighlighted(const QString& name);
  void dirEntered(const QString& dir);
};

}  // namespace q3
