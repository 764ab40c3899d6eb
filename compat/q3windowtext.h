// Window titles and icon texts as the window system gets them.
//
// Overview: Qt hands a window's title and icon text to the X server as
// window properties, one request each in every encoding it sets (UTF-8 and
// Latin-1). The server refuses a request longer than its maximum (65535
// four-byte units, 262140 bytes, without the BIG-REQUESTS extension; what
// the server says, 16 MiB on Xvfb and Xorg, with it), and the connection
// ends with the refusal: the program's every window goes. A text handed to
// Qt for a window is cut to kWindowTextMax UTF-16 units, which at most three
// bytes of UTF-8 each stay within the smaller limit; the widget keeps the
// whole text, which caption() and label() answer.
//
// Implementation: the whole text of a cut title lives in a dynamic property
// of the widget, read back only while Qt's own title is still the cut one
// (a title Qt 6 code set since is the widget's title).
//
// Life cycle: the property goes with the widget.
// Concurrency: GUI thread, as every widget.
#pragma once

#include <QString>

class QWidget;

namespace q3 {

/// Most UTF-16 units of a window title or icon text handed to the window system.
inline constexpr int kWindowTextMax = 65535;

/// `text` as the window system may get it: at most kWindowTextMax units,
/// never half a surrogate pair.
QString windowSystemText(const QString& text);

/// Sets `w`'s window title; the window system gets it cut (see the file comment).
void setWindowCaption(::QWidget* w, const QString& caption);
/// The title last set with setWindowCaption, whole.
QString windowCaption(const ::QWidget* w);
/// Sets `w`'s icon text, cut as a title is.
void setWindowIconCaption(::QWidget* w, const QString& text);

}  // namespace q3
