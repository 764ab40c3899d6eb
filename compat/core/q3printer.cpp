// q3::QPrinter (see the header).
#include "compat/core/q3printer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPointer>
#include <QPrinterInfo>
#include <QStandardPaths>

namespace q3 {

namespace {
::QPrinter::PrinterMode qt6Mode(int mode) {
  switch (mode) {
    case QPrinter::ScreenResolution: return ::QPrinter::ScreenResolution;
    case QPrinter::HighResolution: return ::QPrinter::HighResolution;
    default: return ::QPrinter::PrinterResolution;
  }
}
}  // namespace

QString QPrinter::newOutputFileName() {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (dir.isEmpty() || !QDir().mkpath(dir)) dir = QDir::homePath();
  QString app = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
  if (app.isEmpty()) app = "print";
  const QString stem = QString("%1/%2-%3").arg(dir, app, QDateTime::currentDateTime().toString("yyyyMMdd-hhmmss"));
  QString name = stem + ".pdf";
  for (int n = 2; QFileInfo::exists(name); ++n) name = QString("%1-%2.pdf").arg(stem).arg(n);
  return name;
}

QPrinter::QPrinter(int mode) : ::QPrinter(qt6Mode(mode)) {
  if (QPrinterInfo::availablePrinters().isEmpty()) {
    setOutputFormat(::QPrinter::PdfFormat);
    setOutputFileName(newOutputFileName());
  }
}

bool QPrinter::setup(::QWidget* parent) {
  // The parent may be deleted while the dialog runs (and deletes the
  // dialog with it): the dialog is never an object on this stack.
  QPointer<QPrintDialog> dialog = new QPrintDialog(this, parent);
  const bool accepted = dialog->exec() == QDialog::Accepted && dialog;
  delete dialog.data();
  return accepted;
}

}  // namespace q3
