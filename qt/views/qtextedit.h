// What the text edit and text browser descriptions need beyond their
// declarations.
//
// Overview: find hands Qt two integers of its own and returns where Qt left
// them.
//
// Life cycle: stateless.
// Concurrency: called with the interpreter lock released, on the GUI thread.
#pragma once

#include <tuple>

#include "compat/views/q3textbrowser.h"
#include "compat/views/q3textedit.h"
#include "qt/widgets/qwidget.h"

namespace qtc {

/// QTextEdit's find, non-virtually, from (para, index): (found, para, index)
/// as Qt left them.
inline std::tuple<bool, int, int> textEditFind(q3::QTextEdit* te, const QString& expr, bool cs, bool wo, bool forward,
                                               int para, int index) {
  const bool found = te->q3::QTextEdit::find(expr, cs, wo, forward, &para, &index);
  return {found, para, index};
}

}  // namespace qtc
