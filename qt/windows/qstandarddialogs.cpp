// Qt 3's static font, colour and file dialogs (see the header).
#include "sip/sip.h"

#include "qt/windows/qstandarddialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QPointer>

namespace qtc {

namespace {

/// Runs `dialog` modally and deletes it; false when it was cancelled or went.
template <class D, class F>
bool runAndRead(D* dialog, const char* name, F&& read) {
  if (name) dialog->setObjectName(QString::fromUtf8(name));
  QPointer<D> guard(dialog);
  const bool accepted = dialog->exec() == ::QDialog::Accepted && guard;
  if (accepted) read(dialog);
  delete guard.data();
  return accepted;
}

void checkCustomIndex(int index) {
  if (index < 0 || index >= QColorDialog::customCount())
    throw sipError{PyExc_ValueError, "custom colour index out of range"};
}

}  // namespace

std::tuple<QFont, bool> getFont(const QFont* initial, ::QWidget* parent, const char* name) {
  const QFont start = initial ? *initial : QApplication::font();
  auto* d = new QFontDialog(start, parent);
  d->setOption(QFontDialog::DontUseNativeDialog);
  QFont chosen = start;
  const bool ok = runAndRead(d, name, [&](QFontDialog* f) { chosen = f->selectedFont(); });
  return {chosen, ok};
}

QColor getColor(const QColor& initial, ::QWidget* parent, const char* name) {
  auto* d = new QColorDialog(initial, parent);
  d->setOption(QColorDialog::DontUseNativeDialog);
  QColor chosen;
  runAndRead(d, name, [&](QColorDialog* c) { chosen = c->selectedColor(); });
  return chosen;
}

int customColorCount() { return QColorDialog::customCount(); }

// Qt 6 keeps the custom colours' alpha but hands them out opaque, so the
// words stored here are remembered and given back while Qt still holds
// their colour (the dialog may have changed it meanwhile).
namespace {
uint32_t storedWords[64];
bool stored[64];
}  // namespace

int32_t customColor(int index) {
  checkCustomIndex(index);
  const QRgb rgb = QColorDialog::customColor(index).rgb();
  if (index < 64 && stored[index] && (storedWords[index] & 0xffffffu) == (rgb & 0xffffffu))
    return static_cast<int32_t>(storedWords[index]);
  return static_cast<int32_t>(rgb);
}

void setCustomColor(int index, double rgb) {
  checkCustomIndex(index);
  if (!(rgb >= double(INT32_MIN) && rgb <= double(UINT32_MAX)))
    throw sipError{PyExc_ValueError, "a colour is a 32-bit value"};
  const auto word = static_cast<uint32_t>(static_cast<long long>(rgb));
  QColorDialog::setCustomColor(index, QColor::fromRgba(word));
  if (index < 64) {
    storedWords[index] = word;
    stored[index] = true;
  }
}

QStringList getFileNames(FileMode mode, const QString& startWith, const QString& filter, ::QWidget* parent,
                         const char* name, const QString& caption, QString* selectedFilter, bool resolveSymlinks) {
  auto* d = new QFileDialog(parent, caption, QString(), filter);
  d->setOption(QFileDialog::DontUseNativeDialog);
  d->setOption(QFileDialog::DontResolveSymlinks, !resolveSymlinks);
  d->setFileMode(mode == FileMode::OpenMany ? QFileDialog::ExistingFiles
                 : mode == FileMode::Open   ? QFileDialog::ExistingFile
                                            : QFileDialog::AnyFile);
  if (mode == FileMode::Save) d->setAcceptMode(QFileDialog::AcceptSave);
  // A start that names a file opens its folder with the file selected.
  if (!startWith.isEmpty()) {
    const QFileInfo start(startWith);
    if (start.isDir()) {
      d->setDirectory(startWith);
    } else {
      d->setDirectory(start.absolutePath());
      d->selectFile(start.fileName());
    }
  }
  if (selectedFilter && !selectedFilter->isEmpty()) d->selectNameFilter(*selectedFilter);
  QStringList files;
  runAndRead(d, name, [&](QFileDialog* f) {
    files = f->selectedFiles();
    if (selectedFilter) *selectedFilter = f->selectedNameFilter();
  });
  return files;
}

QString getExistingDirectory(const QString& dir, ::QWidget* parent, const char* name, const QString& caption,
                             bool dirOnly, bool resolveSymlinks) {
  auto* d = new QFileDialog(parent, caption, dir);
  d->setOption(QFileDialog::DontUseNativeDialog);
  d->setOption(QFileDialog::DontResolveSymlinks, !resolveSymlinks);
  d->setOption(QFileDialog::ShowDirsOnly, dirOnly);
  d->setFileMode(QFileDialog::Directory);
  QString chosen;
  runAndRead(d, name, [&](QFileDialog* f) {
    const QStringList s = f->selectedFiles();
    if (!s.isEmpty()) chosen = s.first();
  });
  return chosen;
}

}  // namespace qtc
