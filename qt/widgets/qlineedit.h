// What the line-edit description needs beyond its declarations: the line
// edit's own event handlers for its protected methods.
//
// Overview: QLineEdit's protected handlers run Qt's line-edit code (Qt 6's
// editor handlers under compat's key and menu routes), never a Python
// override. The line edit's derived native class is built over
// LineEditCalls, which implements LineEditAccess; the wrappers find it by a
// cross-cast, so an object Python did not make gets the protected-access error.
// Concurrency: called with the interpreter lock released, on the GUI thread.
#pragma once

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "compat/widgets/q3lineedit.h"
#include "qt/widgets/qframe.h"

namespace qtc {

class LineEditAccess {
 public:
  virtual void qtcLineEditMousePressEvent(QMouseEvent* e) = 0;
  virtual void qtcLineEditMouseReleaseEvent(QMouseEvent* e) = 0;
  virtual void qtcLineEditMouseMoveEvent(QMouseEvent* e) = 0;
  virtual void qtcLineEditMouseDoubleClickEvent(QMouseEvent* e) = 0;
  virtual void qtcLineEditKeyPressEvent(QKeyEvent* e) = 0;
  virtual void qtcLineEditContextMenuEvent(QContextMenuEvent* e) = 0;
  virtual void qtcLineEditDragEnterEvent(QDragEnterEvent* e) = 0;
  virtual void qtcLineEditDragMoveEvent(QDragMoveEvent* e) = 0;
  virtual void qtcLineEditDragLeaveEvent(QDragLeaveEvent* e) = 0;
  virtual void qtcLineEditDropEvent(QDropEvent* e) = 0;
  virtual ::QMenu* qtcLineEditCreatePopupMenu() = 0;

 protected:
  ~LineEditAccess() = default;
};

template <class B>
class LineEditCalls : public FrameCalls<B>, public LineEditAccess {
 public:
  template <class... A>
  explicit LineEditCalls(A&&... args) : FrameCalls<B>(std::forward<A>(args)...) {}

  void qtcLineEditMousePressEvent(QMouseEvent* e) override { B::mousePressEvent(e); }
  void qtcLineEditMouseReleaseEvent(QMouseEvent* e) override { B::mouseReleaseEvent(e); }
  void qtcLineEditMouseMoveEvent(QMouseEvent* e) override { B::mouseMoveEvent(e); }
  void qtcLineEditMouseDoubleClickEvent(QMouseEvent* e) override { B::mouseDoubleClickEvent(e); }
  void qtcLineEditKeyPressEvent(QKeyEvent* e) override { B::keyPressEvent(e); }
  void qtcLineEditContextMenuEvent(QContextMenuEvent* e) override { B::contextMenuEvent(e); }
  void qtcLineEditDragEnterEvent(QDragEnterEvent* e) override { B::dragEnterEvent(e); }
  void qtcLineEditDragMoveEvent(QDragMoveEvent* e) override { B::dragMoveEvent(e); }
  void qtcLineEditDragLeaveEvent(QDragLeaveEvent* e) override { B::dragLeaveEvent(e); }
  void qtcLineEditDropEvent(QDropEvent* e) override { B::dropEvent(e); }
  ::QMenu* qtcLineEditCreatePopupMenu() override { return B::createPopupMenu(); }
};

/// The line-edit part of a line edit Python made; throws the
/// protected-access error for any other object.
inline LineEditAccess& lineEditAccess(::QWidget* w) {
  auto* a = dynamic_cast<LineEditAccess*>(w);
  if (!a) refuseProtected();
  return *a;
}

}  // namespace qtc
