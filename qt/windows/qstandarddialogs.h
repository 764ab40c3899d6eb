// What the font, colour and file dialog descriptions need: Qt 3's static
// dialogs over Qt 6's widget-based ones.
//
// Overview: each static runs a modal Qt 6 dialog (never the platform's
// native one, so it looks and behaves the same everywhere and can be driven
// by keys) and gives Qt 3's result forms: the initial font and false when a
// font dialog is cancelled, an invalid colour for a cancelled colour dialog,
// a null string for a cancelled file dialog. Custom colours are Qt 3's
// 32-bit words with alpha in the top byte, as signed ints.
// Life cycle: every dialog is made and deleted here, held through QPointer,
// so a parent deleted while the dialog runs takes the dialog with it safely.
// Concurrency: called with the interpreter lock released, on the GUI thread.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <tuple>

namespace qtc {

std::tuple<QFont, bool> getFont(const QFont* initial, ::QWidget* parent, const char* name);
QColor getColor(const QColor& initial, ::QWidget* parent, const char* name);
int customColorCount();
/// The custom colour at `index` as a 32-bit word; ValueError outside the table.
int32_t customColor(int index);
/// Stores a 32-bit word, given as a signed or unsigned int (read as a
/// double, which holds both ranges exactly); ValueError for an index
/// outside the table or a value that needs more than 32 bits.
void setCustomColor(int index, double rgb);

enum class FileMode { Open, Save, OpenMany };
/// Qt 3's file statics; `selectedFilter` (may be null) is read before the
/// call and receives the filter chosen.
QStringList getFileNames(FileMode mode, const QString& startWith, const QString& filter, ::QWidget* parent,
                         const char* name, const QString& caption, QString* selectedFilter, bool resolveSymlinks);
QString getExistingDirectory(const QString& dir, ::QWidget* parent, const char* name, const QString& caption,
                             bool dirOnly, bool resolveSymlinks);

}  // namespace qtc
