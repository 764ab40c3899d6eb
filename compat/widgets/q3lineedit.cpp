#include "compat/widgets/q3lineedit.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPainter>
#include <QPointer>
#include <QValidator>

#include "compat/core/q3painter.h"
#include "compat/qt3constants.h"

namespace q3 {

QLineEdit::QLineEdit(::QWidget* parent, const char* name) : FrameBase<::QLineEdit>(parent) { init(name); }

QLineEdit::QLineEdit(const QString& text, ::QWidget* parent, const char* name) : FrameBase<::QLineEdit>(text, parent) {
  init(name);
}

void QLineEdit::init(const char* name) {
  initQt3(name, 0);
  alignment_ = qt3::AlignAuto;
  ::QLineEdit::setFrame(false);
  FrameOps::setFrameStyle(LineEditPanel | Sunken);
}

::QMenu* QLineEdit::createPopupMenu() { return createStandardContextMenu(); }

void QLineEdit::setDragEnabled(bool on) { ::QLineEdit::setDragEnabled(on); }

void QLineEdit::setAlignment(int flags) {
  alignment_ = flags;
  ::QLineEdit::setAlignment(Qt::Alignment(alignmentToQt6(flags) & 0x1ff));
}

void QLineEdit::setCursorPosition(int pos) { ::QLineEdit::setCursorPosition(pos); }

void QLineEdit::setSelection(int start, int length) { ::QLineEdit::setSelection(start, length); }

void QLineEdit::setValidator(const QValidator* v) { ::QLineEdit::setValidator(v); }

void QLineEdit::setReadOnly(bool on) { ::QLineEdit::setReadOnly(on); }

void QLineEdit::setEchoMode(EchoMode mode) {
  // The three modes have the same values in Qt 6; Qt 6's fourth is Qt 3's Normal.
  ::QLineEdit::setEchoMode(mode == NoEcho     ? ::QLineEdit::NoEcho
                           : mode == Password ? ::QLineEdit::Password
                                              : ::QLineEdit::Normal);
}

void QLineEdit::setMaxLength(int length) { ::QLineEdit::setMaxLength(length); }

void QLineEdit::setFrame(bool on) { FrameOps::setFrameStyle(on ? LineEditPanel | Sunken : NoFrame); }

void QLineEdit::focusOutEvent(QFocusEvent* e) {
  FrameBase<::QLineEdit>::focusOutEvent(e);
  if (e && e->reason() != Qt::PopupFocusReason) emit lostFocus();
}

void QLineEdit::setText(const QString& text) { ::QLineEdit::setText(text); }
void QLineEdit::paste() { ::QLineEdit::paste(); }
void QLineEdit::copy() { ::QLineEdit::copy(); }
void QLineEdit::cut() { ::QLineEdit::cut(); }
void QLineEdit::clear() { ::QLineEdit::clear(); }
void QLineEdit::insert(const QString& text) { ::QLineEdit::insert(text); }
void QLineEdit::clearValidator() { ::QLineEdit::setValidator(nullptr); }
void QLineEdit::deselect() { ::QLineEdit::deselect(); }
void QLineEdit::selectAll() { ::QLineEdit::selectAll(); }

QSize QLineEdit::sizeHint() const {
  const int fw = 2 * frameWidth();
  return ::QLineEdit::sizeHint() + QSize(fw, fw);
}

QSize QLineEdit::minimumSizeHint() const {
  const int fw = 2 * frameWidth();
  return ::QLineEdit::minimumSizeHint() + QSize(fw, fw);
}

void QLineEdit::drawContents(QPainter*) {}

void QLineEdit::paintEvent(QPaintEvent* e) {
  ::QLineEdit::paintEvent(e);
  q3::QPainter p(this);
  paintFrame(&p);
}

void QLineEdit::contextMenuEvent(QContextMenuEvent* e) {
  // The menu may delete itself (or be deleted by an action) while it runs.
  QPointer<::QMenu> menu = createPopupMenu();
  if (!menu) return;
  menu->exec(e->globalPos());
  delete menu.data();
}

void QLineEdit::keyPressEvent(QKeyEvent* e) {
  // Qt 3's editing keys went through the virtual functions.
  using K = QKeySequence::StandardKey;
  for (auto [key, call] : {std::pair{K::Cut, &QLineEdit::cut}, std::pair{K::Copy, &QLineEdit::copy},
                           std::pair{K::Paste, &QLineEdit::paste}}) {
    if (e->matches(key)) {
      if (key == K::Cut && (isReadOnly() || echoMode() != ::QLineEdit::Normal)) break;
      if (key == K::Paste && isReadOnly()) break;
      (this->*call)();
      e->accept();
      return;
    }
  }
  if (controlKey(e)) {
    e->accept();
    return;
  }
  ::QLineEdit::keyPressEvent(e);
}

bool QLineEdit::controlKey(QKeyEvent* e) {
  // Qt 3's emacs-style bindings, Shift extending the selection for the moves;
  // Qt 6 gives Ctrl+A to select all and leaves Ctrl+B, F, H and Y unbound.
  const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
  if ((mods & ~Qt::ShiftModifier) != Qt::ControlModifier) return false;
  const bool mark = mods & Qt::ShiftModifier;
  const bool edit = !isReadOnly();
  switch (e->key()) {
    case Qt::Key_A: home(mark); break;
    case Qt::Key_E: end(mark); break;
    case Qt::Key_B: cursorBackward(mark); break;
    case Qt::Key_F: cursorForward(mark); break;
    case Qt::Key_D:
      if (edit) del();
      break;
    case Qt::Key_H:
      if (edit) backspace();
      break;
    case Qt::Key_K:
      if (const int at = cursorPosition(); edit && at < text().size()) {
        ::QLineEdit::setSelection(at, int(text().size()) - at);
        del();
      }
      break;
    case Qt::Key_Z:
      if (edit) undo();
      break;
    case Qt::Key_Y:
      if (edit) redo();
      break;
    default: return false;
  }
  return true;
}

}  // namespace q3
#include "moc_q3lineedit.cpp"
