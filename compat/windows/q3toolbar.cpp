// q3::QToolBar (see the header).
#include "compat/windows/q3toolbar.h"

#include <QChildEvent>
#include <QFrame>

#include <utility>

#include "compat/windows/q3mainwindow.h"
#include "compat/q3windowtext.h"

namespace q3 {

QToolBar::QToolBar(const QString& label, QMainWindow* mainWindow, int dock, bool newLine, const char* name)
    : QDockWindow(InDock, mainWindow, name),
      mainWindow_(mainWindow),
      label_(label),
      dock_(dock),
      newLine_(newLine),
      request_(mainWindow ? Labelled : None) {
  setWindowCaption(this, label);
}

QToolBar::QToolBar(const QString& label, QMainWindow* mainWindow, ::QWidget* parent, bool newLine, const char* name,
                   unsigned flags)
    : QDockWindow(InDock, parent, name, flags),
      mainWindow_(mainWindow),
      label_(label),
      newLine_(newLine),
      request_(mainWindow && parent == mainWindow ? Labelled : None) {
  setWindowCaption(this, label);
}

QToolBar::QToolBar(QMainWindow* parent, const char* name)
    : QDockWindow(InDock, parent, name), mainWindow_(parent), request_(parent ? Unlabelled : None) {}

void QToolBar::dockInMainWindow() {
  const DockRequest request = std::exchange(request_, None);
  if (!mainWindow_) return;
  if (request == Labelled)
    mainWindow_->addDockWindow(this, label_, dock_, newLine_);
  else if (request == Unlabelled)
    mainWindow_->addDockWindow(this, dock_, newLine_);
}

QMainWindow* QToolBar::mainWindow() const { return mainWindow_; }

void QToolBar::addSeparator() {
  addPendingChildren();
  auto* line = new ::QFrame(this);
  line->setObjectName("qt_separator_widget");
  line->setFrameShape(orientation() == Qt::Horizontal ? ::QFrame::VLine : ::QFrame::HLine);
  line->setFrameShadow(::QFrame::Sunken);
  boxLayout()->addWidget(line);
  children_.take();  // the line is placed already
}

void QToolBar::setStretchableWidget(::QWidget* w) {
  addPendingChildren();
  if (!w || w->parentWidget() != this) return;
  boxLayout()->setStretchFactor(w, 1);
  // Qt 3 asks the virtual setter of the direction the bar runs in.
  if (orientation() == Qt::Horizontal)
    setHorizontallyStretchable(true);
  else
    setVerticallyStretchable(true);
}

void QToolBar::setLabel(const QString& label) {
  label_ = label;
  setWindowCaption(this, label);
  if (::QWidget* c = carrier()) setWindowCaption(c, label);
}

void QToolBar::clear() {
  children_.clear();
  const auto kids = findChildren<::QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  for (::QWidget* w : kids) delete w;
}

void QToolBar::addPendingChildren() {
  for (const auto& w : children_.take())
    if (w && w->parentWidget() == this && !w->isWindow() && boxLayout()->indexOf(w) < 0) boxLayout()->addWidget(w);
}

QSize QToolBar::minimumSize() const {
  const_cast<QToolBar*>(this)->addPendingChildren();
  return QDockWindow::minimumSize();
}

QSize QToolBar::minimumSizeHint() const {
  const_cast<QToolBar*>(this)->addPendingChildren();
  return QDockWindow::minimumSizeHint();
}

QSize QToolBar::sizeHint() const {
  const_cast<QToolBar*>(this)->addPendingChildren();
  return QDockWindow::sizeHint();
}

void QToolBar::childEvent(QChildEvent* e) {
  QDockWindow::childEvent(e);
  children_.childAdded(this, e, [this] { addPendingChildren(); });
}

bool QToolBar::event(QEvent* e) {
  if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::Show || e->type() == QEvent::Polish)
    addPendingChildren();
  return QDockWindow::event(e);
}

}  // namespace q3
#include "moc_q3toolbar.cpp"
