// q3::QPrinter: Qt 3's printer over Qt 6's. Where the system has no
// printer, output goes to a new PDF file in the user's documents folder
// instead of failing, so nothing the application prints is lost.
#pragma once

#include <QPrinter>

class QWidget;

namespace q3 {

class QPrinter : public ::QPrinter {
 public:
  /// Qt 3's modes: ScreenResolution 0, PrinterResolution 1, HighResolution 2,
  /// Compatible 3 (printer resolution).
  enum PrinterMode { ScreenResolution = 0, PrinterResolution = 1, HighResolution = 2, Compatible = 3 };

  explicit QPrinter(int mode = ScreenResolution);

  /// The printer set-up dialog; true when the user accepted it.
  bool setup(::QWidget* parent = nullptr);
  /// True when output goes to a PDF file because no printer is set.
  bool printsToFile() const { return outputFormat() == ::QPrinter::PdfFormat; }

  /// A file name for PDF output that does not overwrite an existing file.
  static QString newOutputFileName();
};

}  // namespace q3
