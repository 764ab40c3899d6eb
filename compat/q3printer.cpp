// q3::QPrinter (see the header).
#include "compat/q3printer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPrintDialog>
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
  QPrintDialog dialog(this, parent);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace q3
