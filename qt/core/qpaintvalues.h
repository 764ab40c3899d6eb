// Qt 3 semantics of the colour, brush, pen, font, cursor and icon-set classes
// over their Qt 6 natives, for the generated wrappers.
//
// Overview: Qt 3 left a colour made from illegal components invalid, took
// styles and shapes as small enumerations, pen widths as unsigned and font
// weights on a 0..99 scale; these helpers check and translate the Qt 3
// values on their way to Qt 6 and back. A value Qt 3 never had is refused
// with ValueError rather than handed to Qt 6 as an enumeration it does not
// define.
//
// Results that Qt 3 wrapped in place (the brush of a palette or colour group
// role, a palette's colour groups) are views here: Qt 6's palette has no
// colour-group objects, and its brushes live in implicitly shared data that
// a later change or copy detaches, so no pointer into it stays valid. A view
// is a copy that knows its receiver (the object it came from, which it keeps
// alive) and the part of it that it stands for: reading through the view's
// methods re-reads that part first, and a change made through it is written
// back, so it reaches the receiver, and the receiver's receiver, while they
// live. Given as an argument, a view is the value it last read. A view whose
// receiver was Qt's own (a handler's argument) keeps its last value once that
// receiver has gone. Colours have no setters, so colour results are copies.
//
// Implementation: a table from the view's native object to its link (the
// receiver's wrapper, the kind of part, group and role), dropped by the
// release of the view's native object. The view methods and the methods
// that make views are hand-written, since they run with the lock held.
//
// Concurrency: the helpers for generated wrappers run with the interpreter
// lock released; a refused argument throws sipError, which the wrapper raises
// once it has the lock. The view functions and the link table need the lock;
// the releases take it, and only while views exist.
#pragma once

#include "sip/sip.h"

#include "compat/core/q3colorgroup.h"
#include "compat/core/q3iconset.h"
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

// Qt 6 aborts the process when a font database or a cursor is needed without
// the application object: throws RuntimeError `message` instead.
void needApplication(const char* message);

/// Qt 3's colour from three components: a component outside 0..255 leaves it
/// the invalid colour, whose RGB value is (0, 0, 0).
inline QColor* newColor(int r, int g, int b) {
  const bool legal = unsigned(r) <= 255 && unsigned(g) <= 255 && unsigned(b) <= 255;
  return legal ? new QColor(r, g, b) : new QColor();
}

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
inline int styleHint(const QFont& f) { return q3::styleHintFromQt6(f.styleHint()); }

/// Font metrics and the window system's font need the application's font
/// database: without an application they raise RuntimeError.
QFontMetrics* newFontMetrics(const QFont& f);
QFontInfo* newFontInfo(const QFont& f);
/// Qt 3's height counts the base line: ascent + descent + 1, where Qt 6's
/// is ascent + descent; its line spacing is the leading plus that height.
inline int fontHeight(const QFontMetrics& m) { return m.ascent() + m.descent() + 1; }
inline int lineSpacing(const QFontMetrics& m) { return m.leading() + fontHeight(m); }
/// The width of the text, or of its first `n` characters when n >= 0.
int textWidth(const QFontMetrics& m, const QString& s, int n);

/// Icon-set sizes, modes and states outside Qt 3's raise ValueError.
q3::QIconSet::Size iconSize(long size);
/// Qt's own setPixmap, never a Python reimplementation.
void setIconPixmap(q3::QIconSet& set, const QPixmap& pm, long size, long mode, long state);

/// Palettes with Qt 3's group numbers (Disabled 0, Active 1, Inactive 2);
/// a group or role outside Qt 3's raises ValueError.
QPalette::ColorGroup paletteGroup(long qt3Group);
QPalette::ColorRole colorRole(long role);
inline QColor paletteColor(const QPalette& p, long group, long role) {
  return p.color(paletteGroup(group), colorRole(role));
}
inline void setPaletteBrush(QPalette& p, long group, long role, const QBrush& b) {
  p.setBrush(paletteGroup(group), colorRole(role), b);
}
inline void setPaletteBrush(QPalette& p, long role, const QBrush& b) { p.setBrush(colorRole(role), b); }
/// A palette that shares nothing with `p`.
QPalette copyPalette(const QPalette& p);
/// Equal for palettes that share their data, different after any change.
int serialNumber(const QPalette& p);

/// The releases of brushes and colour groups, which forget a view's link.
void releaseBrush(void* p, int flags);
void releaseColorGroup(void* p, int flags);

/// Cursor shapes Qt 3.0.5 knew: 0..15 and the bitmap cursor, 24.
QCursor* newCursor(long shape);
void setCursorShape(QCursor& c, long shape);

}  // namespace qtc

// The methods that make and use views (fast-call signature; `self` is the
// receiver's wrapper, null for a call through the class).
PyObject* sipQPalette_brush(PyObject* self, PyObject* const* args, Py_ssize_t nargs);
PyObject* sipQPalette_active(PyObject* self, PyObject* const* args, Py_ssize_t nargs);
PyObject* sipQPalette_disabled(PyObject* self, PyObject* const* args, Py_ssize_t nargs);
PyObject* sipQPalette_inactive(PyObject* self, PyObject* const* args, Py_ssize_t nargs);
PyObject* sipQPalette_normal(PyObject* self, PyObject* const* args, Py_ssize_t nargs);
PyObject* sipQColorGroup_color(PyObject* self, PyObject* const* args, Py_ssize_t nargs);
PyObject* sipQColorGroup_brush(PyObject* self, PyObject* const* args, Py_ssize_t nargs);
PyObject* sipQColorGroup_setColor(PyObject* self, PyObject* const* args, Py_ssize_t nargs);
PyObject* sipQColorGroup_setBrush(PyObject* self, PyObject* const* args, Py_ssize_t nargs);
PyObject* sipQBrush_color(PyObject* self, PyObject* const* args, Py_ssize_t nargs);
PyObject* sipQBrush_setColor(PyObject* self, PyObject* const* args, Py_ssize_t nargs);

/// The sixteen accessors of a colour group (`foreground()` ... `linkVisited()`).
PyObject* sipQtcColorGroupRole(PyObject* self, PyObject* const* args, Py_ssize_t nargs, int role, const char* name);
template <int Role>
PyObject* sipQColorGroup_role(PyObject* self, PyObject* const* args, Py_ssize_t nargs) {
  static constexpr const char* names[] = {"foreground", "button", "light",      "midlight",        "dark",
                                          "mid",        "text",   "brightText", "buttonText",      "base",
                                          "background", "shadow", "highlight",  "highlightedText", "link",
                                          "linkVisited"};
  return sipQtcColorGroupRole(self, args, nargs, Role, names[Role]);
}
