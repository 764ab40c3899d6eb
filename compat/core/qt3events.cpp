// What a Qt 3 event handler reads from a Qt 6 event (see the header).
#include "compat/core/qt3events.h"

#include <QGuiApplication>

#include "compat/qt3constants.h"

namespace q3 {

int mouseButton(const QMouseEvent* e) { return mouseButtonFromQt6(e->button()); }

int mouseState(const QMouseEvent* e) {
  Qt::MouseButtons before = e->buttons();
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: before &= ~e->button(); break;
    case QEvent::MouseButtonRelease: before |= e->button(); break;
    default: break;
  }
  return buttonStateFromQt6(before, e->modifiers());
}

int mouseStateAfter(const QMouseEvent* e) { return buttonStateFromQt6(e->buttons(), e->modifiers()); }

int keyCode(const QKeyEvent* e) { return keyFromQt6(e->key()); }

int keyAscii(const QKeyEvent* e) {
  const QString t = e->text();
  if (t.size() != 1) return 0;
  const char16_t c = t.at(0).unicode();
  return c < 0x100 ? int(c) : 0;
}

// Qt 6 keeps the window system's state from before the event in the input
// event, and its key event toggles a modifier key's own bit for the state
// after it: exactly Qt 3's state and stateAfter.
int keyState(const QKeyEvent* e) {
  return buttonStateFromQt6(QGuiApplication::mouseButtons(), e->QInputEvent::modifiers());
}

int keyStateAfter(const QKeyEvent* e) { return buttonStateFromQt6(QGuiApplication::mouseButtons(), e->modifiers()); }

}  // namespace q3
