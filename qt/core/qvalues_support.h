// Qt 3 semantics of the colour, brush, pen, font, cursor and icon-set classes
// over their Qt 6 natives, for the generated wrappers.
//
// Overview: Qt 3 took colour components modulo 256, styles and shapes as
// small enumerations, pen widths as unsigned and font weights on a 0..99
// scale; these helpers check and translate the Qt 3 values on their way to
// Qt 6 and back. A value Qt 3 never had is refused with ValueError rather
// than handed to Qt 6 as an enumeration it does not define.
//
// Concurrency: the helpers run with the interpreter lock released; a refused
// argument throws sipError, which the wrapper raises once it has the lock.
#pragma once

#include "sip/sip.h"

#include "compat/q3colorgroup.h"
#include "compat/q3iconset.h"
#include "compat/qt3constants.h"

#include <QBrush>
#include <QColor>
#include <QCursor>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPalette>
#include <QPen>
#include <QPixmap>
#include <QString>

namespace qtc {

/// Qt 3's setRgb: each component is taken modulo 256, so the colour is valid.
inline QColor* newColor(int r, int g, int b) { return new QColor(r & 0xff, g & 0xff, b & 0xff); }

/// Brush styles Qt 3 had: NoBrush..DiagCrossPattern and CustomPattern.
Qt::BrushStyle brushStyle(long style);
QBrush* newBrush(const QColor& color, long style);

/// Qt 3's pens: width as unsigned, solid..dash-dot-dot lines, flat caps and
/// miter joins unless given.
QPen* newPen(const QColor& color, long width, long style, long cap = Qt::FlatCap, long join = Qt::MiterJoin);
void setPenWidth(QPen& pen, long width);

/// Fonts with Qt 3 weights (0..99; bold is above Normal, 50).
QFont* newFont(const QString& family, int pointSize, int weight, bool italic);
inline int weight(const QFont& f) { return q3::fontWeightFromQt6(f.weight()); }
inline void setWeight(QFont& f, int weight) { f.setWeight(QFont::Weight(q3::fontWeightToQt6(weight))); }
inline bool bold(const QFont& f) { return weight(f) > q3::qt3::Normal; }
inline void setBold(QFont& f, bool on) { setWeight(f, on ? q3::qt3::Bold : q3::qt3::Normal); }
inline int weight(const QFontInfo& i) { return q3::fontWeightFromQt6(i.weight()); }
inline bool bold(const QFontInfo& i) { return weight(i) > q3::qt3::Normal; }
int styleHint(const QFont& f);

/// Font metrics and the window system's font need the application's font
/// database: without an application they raise RuntimeError.
QFontMetrics* newFontMetrics(const QFont& f);
QFontInfo* newFontInfo(const QFont& f);
/// The width of the text, or of its first `n` characters when n >= 0.
int textWidth(const QFontMetrics& m, const QString& s, int n);

/// Cursor shapes Qt 3.0.5 knew: 0..15 and the bitmap cursor, 24.
QCursor* newCursor(long shape);
void setCursorShape(QCursor& c, long shape);

}  // namespace qtc
