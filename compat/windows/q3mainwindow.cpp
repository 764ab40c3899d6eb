// q3::QMainWindow (see the header).
#include "compat/windows/q3mainwindow.h"

#include "compat/widgets/q3tooltip.h"
#include "compat/q3windowtext.h"
#include "compat/widgets/q3whatsthis.h"

#include <QChildEvent>
#include <QDockWidget>
#include <QMenu>
#include <QToolBar>
#include <QWidgetAction>

#include <algorithm>
#include <functional>

#include "compat/windows/q3dockwindow.h"
#include "compat/windows/q3menubar.h"
#include "compat/q3parents.h"
#include "compat/windows/q3statusbar.h"
#include "compat/windows/q3toolbar.h"
#include "compat/widgets/q3tooltip.h"

namespace q3 {

namespace {

/// The action that shows a tool bar's frame in its Qt 6 carrier. The frame
/// is lent, not given: taking the action out hands the frame back unharmed.
class DockAction : public QWidgetAction {
 public:
  DockAction(QDockWindow* frame, QObject* parent) : QWidgetAction(parent), frame_(frame) {}
  /// Set while the carrier dies: its layout hands the frame back, which
  /// then stays the carrier's child and dies with it.
  bool carrierDying = false;

 protected:
  ::QWidget* createWidget(::QWidget* parent) override {
    if (!frame_ || frame_->parentWidget() == parent) return nullptr;
    frame_->setParent(parent);
    return frame_;
  }
  void deleteWidget(::QWidget* w) override {
    if (!w || carrierDying) return;
    w->hide();
    w->setParent(nullptr);
  }

 private:
  QPointer<QDockWindow> frame_;
};

/// The Qt 6 tool bar that carries a Qt 3 tool bar.
class Carrier : public ::QToolBar {
 public:
  Carrier(const QString& title, ::QWidget* parent) : ::QToolBar(title, parent) {}
  ~Carrier() override {
    moved = nullptr;
    for (QAction* a : actions())
      if (auto* d = dynamic_cast<DockAction*>(a)) d->carrierDying = true;
  }

  /// Called when Qt 6 has moved or shown the bar (it may be in another area).
  std::function<void()> moved;

 protected:
  bool event(QEvent* e) override {
    // A deferred deletion ends the bar inside Qt's own handler.
    const QEvent::Type type = e->type();
    const bool done = ::QToolBar::event(e);
    if ((type == QEvent::Move || type == QEvent::Show) && moved) moved();
    return done;
  }
};

Qt::ToolBarArea areaOf(int dock) {
  switch (dock) {
    case QMainWindow::DockBottom: return Qt::BottomToolBarArea;
    case QMainWindow::DockRight: return Qt::RightToolBarArea;
    case QMainWindow::DockLeft: return Qt::LeftToolBarArea;
    default: return Qt::TopToolBarArea;
  }
}

int dockOfArea(int area) {
  switch (area) {
    case Qt::BottomToolBarArea: return QMainWindow::DockBottom;
    case Qt::RightToolBarArea: return QMainWindow::DockRight;
    case Qt::LeftToolBarArea: return QMainWindow::DockLeft;
    default: return QMainWindow::DockTop;
  }
}

bool isArea(int dock) { return dock >= QMainWindow::DockTop && dock <= QMainWindow::DockLeft; }

unsigned bit(int dock) { return dock >= 0 && dock < 32 ? 1u << dock : 0u; }

/// Takes `frame` out of its carrier, which then goes.
void leaveCarrier(QDockWindow* frame) {
  ::QWidget* c = frame->carrier();
  frame->setCarrier(nullptr);
  if (!c) return;
  auto* mw = qobject_cast<::QMainWindow*>(c->parentWidget());
  if (auto* bar = qobject_cast<::QToolBar*>(c)) {
    for (QAction* a : bar->actions())
      if (dynamic_cast<DockAction*>(a)) bar->removeAction(a);
    if (mw) mw->removeToolBar(bar);
  } else if (auto* dock = qobject_cast<::QDockWidget*>(c)) {
    if (dock->widget() == frame) dock->setWidget(nullptr);
    if (mw) mw->removeDockWidget(dock);
  }
  if (frame->parentWidget() == c) frame->setParent(nullptr);
  c->hide();
  c->deleteLater();
}

}  // namespace

QMainWindow::QMainWindow(::QWidget* parent, const char* name, unsigned flags) : WidgetBase<::QMainWindow>(parent) {
  initQt3(name, flags);
}

::QMenuBar* QMainWindow::menuBar() {
  if (auto* bar = qobject_cast<::QMenuBar*>(menuWidget())) return bar;
  for (::QObject* o : children())
    if (auto* bar = qobject_cast<q3::QMenuBar*>(o)) {
      setMenuBar(bar);
      return bar;
    }
  auto* bar = new q3::QMenuBar(this);
  setMenuBar(bar);
  return bar;
}

::QStatusBar* QMainWindow::statusBar() {
  // Qt 6 keeps the bar it was given as a child, the first one of its kind.
  for (::QObject* o : children())
    if (auto* bar = qobject_cast<q3::QStatusBar*>(o)) {
      if (bar->parentWidget() == this && !bar->isWindow()) {
        setStatusBar(bar);
        showTipsIn(bar);
        return bar;
      }
    }
  auto* bar = new q3::QStatusBar(this);
  setStatusBar(bar);
  showTipsIn(bar);
  return bar;
}

QToolTipGroup* QMainWindow::toolTipGroup() {
  if (!tips_) {
    tips_ = new QToolTipGroup(this, "automatic tool tip group");
    if (tipBar_) connectTips();
  }
  return tips_;
}

void QMainWindow::showTipsIn(::QStatusBar* bar) {
  if (tipBar_ == bar) return;
  if (tips_ && tipBar_) ::QObject::disconnect(tips_, nullptr, tipBar_, nullptr);
  tipBar_ = bar;
  if (tips_)
    connectTips();
  else
    toolTipGroup();
}

void QMainWindow::connectTips() {
  auto* sb = static_cast<q3::QStatusBar*>(tipBar_.data());
  connect(tips_, &QToolTipGroup::showTip, sb, [sb](const QString& text) { sb->message(text); });
  connect(tips_, &QToolTipGroup::removeTip, sb, [sb] { sb->clear(); });
}

void QMainWindow::childEvent(QChildEvent* e) {
  ::QMainWindow::childEvent(e);
  if (e->type() != QEvent::ChildPolished) return;
  if (!menuWidget())
    if (auto* bar = qobject_cast<q3::QMenuBar*>(e->child())) setMenuBar(bar);
}

void QMainWindow::setCentralWidget(::QWidget* w) {
  // Not while Qt walks the window's widgets, or paints or notifies the
  // window `w` leaves.
  whenChangeable(this, w, [this, w] { setCentralWidgetNow(w); });
}

void QMainWindow::setCentralWidgetNow(::QWidget* w) {
  if (holdsWidget(w, this)) return;
  ::QWidget* old = ::QMainWindow::centralWidget();
  if (old == w) return;
  if (old) {
    // Qt 6 would delete the old widget; Qt 3 left it to the application.
    takeCentralWidget();
    old->hide();
    old->setParent(this);
  }
  if (w) ::QMainWindow::setCentralWidget(w);
}

QMainWindow::Docked* QMainWindow::find(QDockWindow* dw) {
  // Drop the records of frames that died or went to another window.
  std::erase_if(docked_, [this](const Docked& d) {
    if (!d.frame) return true;
    ::QWidget* c = d.frame->carrier();
    return (c ? c->parentWidget() : d.frame->parentWidget()) != this;
  });
  for (Docked& d : docked_)
    if (d.frame == dw) return &d;
  return nullptr;
}

const QMainWindow::Docked* QMainWindow::find(QDockWindow* dw) const { return const_cast<QMainWindow*>(this)->find(dw); }

void QMainWindow::addDockWindow(QDockWindow* dw, const QString& label, int dock, bool newLine) {
  if (!dw) return;
  setWindowCaption(dw, label);
  addDockWindow(dw, dock, newLine);
}

void QMainWindow::addDockWindow(QDockWindow* dw, int dock, bool newLine) {
  if (!dw || holdsWidget(dw, this)) return;
  Docked* d = find(dw);
  const bool moved = d && d->dock != dock;
  if (!d) {
    docked_.push_back({dw, dock, 0});
    d = &docked_.back();
  }
  d->dock = dock;
  place(*d, newLine);
  announceDock(dw, dock, moved);
}

void QMainWindow::announceDock(QDockWindow* dw, int dock, bool moved) {
  // Slots may delete the frame or the window.
  QPointer<QMainWindow> self = this;
  QPointer<QDockWindow> f = dw;
  dw->setPlace(dock == DockTornOff ? QDockWindow::OutsideDock : QDockWindow::InDock);
  if (!moved || !self || !f) return;
  emit dockWindowPositionChanged(dw);
  if (!self || !f) return;
  if (auto* tb = qobject_cast<q3::QToolBar*>(dw)) emit toolBarPositionChanged(tb);
}

void QMainWindow::noteDock(QDockWindow* dw) {
  Docked* d = find(dw);
  if (!d) return;
  const int now = dockOf(dw);
  if (now < 0 || now == d->dock) return;
  d->dock = now;
  announceDock(dw, now, true);
}

void QMainWindow::moveDockWindow(QDockWindow* dw, int dock) { addDockWindow(dw, dock, false); }

void QMainWindow::removeDockWindow(QDockWindow* dw) {
  if (!dw || !find(dw)) return;
  leaveCarrier(dw);
  dw->hide();
  dw->setParent(this);
  std::erase_if(docked_, [dw](const Docked& d) { return d.frame == dw; });
}

int QMainWindow::dockOf(QDockWindow* dw) const {
  const Docked* d = find(dw);
  if (!d) return -1;
  if (auto* bar = qobject_cast<::QToolBar*>(dw->carrier())) return dockOfArea(toolBarArea(bar));
  if (auto* dock = qobject_cast<::QDockWidget*>(dw->carrier())) {
    if (dock->isFloating()) return DockTornOff;
    return dockOfArea(dockWidgetArea(dock));
  }
  return d->dock;
}

void QMainWindow::place(Docked& d, bool newLine) {
  QDockWindow* frame = d.frame;
  leaveCarrier(frame);
  const int dock = d.dock;
  if (isArea(dock)) {
    if (auto* tb = qobject_cast<q3::QToolBar*>(frame)) {
      auto* bar = new Carrier(frame->windowTitle(), this);
      bar->setObjectName(frame->objectName() + QStringLiteral("_carrier"));
      bar->addAction(new DockAction(frame, bar));
      QPointer<QDockWindow> f = frame;
      connect(bar, &::QToolBar::orientationChanged, frame, [f](Qt::Orientation o) {
        if (f) f->setOrientation(o);
      });
      frame->setCarrier(bar);
      bar->moved = [self = QPointer<QMainWindow>(this), f] {
        if (self && f) self->noteDock(f);
      };
      if (newLine) addToolBarBreak(areaOf(dock));
      addToolBar(areaOf(dock), bar);
      frame->setOrientation(bar->orientation());
      (void)tb;
    } else {
      auto* carrier = new ::QDockWidget(frame->windowTitle(), this);
      carrier->setObjectName(frame->objectName() + QStringLiteral("_carrier"));
      carrier->setWidget(frame);
      frame->setCarrier(carrier);
      QPointer<QDockWindow> f = frame;
      auto moved = [this, f] {
        if (f) noteDock(f);
      };
      connect(carrier, &::QDockWidget::dockLocationChanged, this, moved);
      connect(carrier, &::QDockWidget::topLevelChanged, this, moved);
      addDockWidget(static_cast<Qt::DockWidgetArea>(areaOf(dock)), carrier,
                    dock == DockLeft || dock == DockRight ? Qt::Vertical : Qt::Horizontal);
    }
    applyAllowedAreas(d);
    frame->show();
  } else if (dock == DockTornOff) {
    frame->setParent(this, Qt::Tool);
    frame->show();
  } else {
    // Minimised: kept hidden; unmanaged: a plain child the application places.
    frame->setParent(this);
    if (dock == DockMinimized)
      frame->hide();
    else
      frame->show();
  }
}

void QMainWindow::applyAllowedAreas(Docked& d) {
  if (!d.frame) return;
  const unsigned disabled = disabled_ | d.disabled;
  int areas = 0;
  for (int dock = DockTop; dock <= DockLeft; ++dock)
    if (!(disabled & bit(dock))) areas |= areaOf(dock);
  if (auto* bar = qobject_cast<::QToolBar*>(d.frame->carrier())) {
    bar->setAllowedAreas(Qt::ToolBarAreas(areas));
    bar->setMovable(movable_);
  } else if (auto* dock = qobject_cast<::QDockWidget*>(d.frame->carrier())) {
    dock->setAllowedAreas(Qt::DockWidgetAreas(areas));
    dock->setFeatures(movable_ ? QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable
                               : QDockWidget::NoDockWidgetFeatures);
  }
}

void QMainWindow::setDockEnabled(int dock, bool enable) {
  if (enable)
    disabled_ &= ~bit(dock);
  else
    disabled_ |= bit(dock);
  find(nullptr);
  for (Docked& d : docked_) applyAllowedAreas(d);
}

void QMainWindow::setDockEnabled(QDockWindow* dw, int dock, bool enable) {
  Docked* d = find(dw);
  if (!d) return;
  if (enable)
    d->disabled &= ~bit(dock);
  else
    d->disabled |= bit(dock);
  applyAllowedAreas(*d);
}

bool QMainWindow::isDockEnabled(int dock) const { return !(disabled_ & bit(dock)); }

bool QMainWindow::isDockEnabled(QDockWindow* dw, int dock) const {
  const Docked* d = find(dw);
  return isDockEnabled(dock) && !(d && (d->disabled & bit(dock)));
}

bool QMainWindow::isCustomizable() const { return false; }

void QMainWindow::customize() {}

void QMainWindow::setDockWindowsMovable(bool enable) {
  movable_ = enable;
  find(nullptr);
  for (Docked& d : docked_) applyAllowedAreas(d);
}

void QMainWindow::setUsesBigPixmaps(bool enable) {
  if (enable == bigPixmaps_) return;
  bigPixmaps_ = enable;
  emit pixmapSizeChanged(enable);
}

void QMainWindow::setUsesTextLabel(bool enable) {
  if (enable == textLabels_) return;
  textLabels_ = enable;
  emit usesTextLabelChanged(enable);
}

void QMainWindow::setDockMenuEnabled(bool enable) { dockMenu_ = enable; }

bool QMainWindow::appropriate(QDockWindow* dw) const {
  const Docked* d = find(dw);
  return !d || d->appropriate;
}

void QMainWindow::setAppropriate(QDockWindow* dw, bool appropriate) {
  if (Docked* d = find(dw)) d->appropriate = appropriate;
}

void QMainWindow::whatsThis() { QWhatsThis::enterWhatsThisMode(); }

::QMenu* QMainWindow::createPopupMenu() {
  if (!dockMenu_) return nullptr;
  ::QMenu* menu = ::QMainWindow::createPopupMenu();
  if (menu) {
    for (const Docked& d : docked_) {
      if (d.appropriate || !d.frame) continue;
      if (auto* bar = qobject_cast<::QToolBar*>(d.frame->carrier())) menu->removeAction(bar->toggleViewAction());
      if (auto* dock = qobject_cast<::QDockWidget*>(d.frame->carrier())) menu->removeAction(dock->toggleViewAction());
    }
  }
  if (!isCustomizable()) return menu;
  if (!menu) menu = new ::QMenu(this);
  menu->addSeparator();
  QPointer<QMainWindow> self = this;
  menu->addAction(QStringLiteral("Customize..."), this, [self] {
    if (self) self->customize();
  });
  return menu;
}

}  // namespace q3
#include "moc_q3mainwindow.cpp"
