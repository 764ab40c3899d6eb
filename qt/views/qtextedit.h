// What the text edit and text browser descriptions need beyond their
// declarations.
//
// Overview: the protected methods run the compat class's own Qt 3 code
// non-virtually, only on an editor Python made; find hands Qt two integers
// of its own and returns where Qt left them.
//
// Life cycle: stateless.
// Concurrency: called with the interpreter lock released, on the GUI thread.
#pragma once

#include <tuple>

#include "compat/views/q3textbrowser.h"
#include "compat/views/q3textedit.h"
#include "qt/widgets/qwidget.h"

namespace qtc {

/// The text edit part of an editor Python made; the protected-access
/// RuntimeError for any other object.
inline q3::QTextEdit* ownTextEdit(::QWidget* w) {
  if (!dynamic_cast<WidgetAccess*>(w)) refuseProtected();
  return own<q3::QTextEdit>(w);
}

inline q3::QTextBrowser* ownTextBrowser(::QWidget* w) {
  if (!dynamic_cast<WidgetAccess*>(w)) refuseProtected();
  return own<q3::QTextBrowser>(w);
}

/// QTextEdit's find, non-virtually, from (para, index): (found, para, index)
/// as Qt left them.
inline std::tuple<bool, int, int> textEditFind(q3::QTextEdit* te, const QString& expr, bool cs, bool wo, bool forward,
                                               int para, int index) {
  const bool found = te->q3::QTextEdit::find(expr, cs, wo, forward, &para, &index);
  return {found, para, index};
}

}  // namespace qtc
