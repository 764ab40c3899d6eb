// The Qt 3 part of every compat widget (see the header).
#include "compat/q3widgetops.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <algorithm>
#include <climits>
#include <vector>

#include "compat/q3deferreddelete.h"
#include "compat/core/q3application.h"
#include "compat/core/q3painter.h"
#include "compat/qt3constants.h"
#include "compat/q3windowtext.h"

namespace q3 {

namespace {

/// Runs Qt 6's own code for a Qt 3 default without routing back to Qt 3.
class Routing {
 public:
  explicit Routing(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
  ~Routing() { flag_ = old_; }

 private:
  bool& flag_;
  bool old_;
};

}  // namespace

WidgetOps* widgetOps(::QWidget* w) { return dynamic_cast<WidgetOps*>(w); }
const WidgetOps* widgetOps(const ::QWidget* w) { return dynamic_cast<const WidgetOps*>(w); }

void applyQt3NameAndFlags(::QWidget* w, const char* name, unsigned flags) {
  if (name) w->setObjectName(QString::fromUtf8(name));
  if (flags) applyWidgetFlags(w, flags);
}

namespace {
/// The windows being taken down, innermost last, and whether a show of each
/// waits.
struct Going {
  const ::QWidget* window;
  bool shown;
};
std::vector<Going>& windowsGoing() {
  static std::vector<Going> going;
  return going;
}

Going* goingOf(const ::QWidget* w) {
  std::vector<Going>& going = windowsGoing();
  for (auto it = going.rbegin(); it != going.rend(); ++it)
    if (it->window == w) return &*it;
  return nullptr;
}
}  // namespace

WindowGoing::WindowGoing(::QWidget* window) : window_(window) { windowsGoing().push_back({window, false}); }

WindowGoing::~WindowGoing() {
  std::vector<Going>& going = windowsGoing();
  bool shown = going.back().shown;
  going.pop_back();
  ::QWidget* w = window_.data();
  WidgetOps* ops = w ? widgetOps(w) : nullptr;
  if (!ops) return;
  if (Going* outer = goingOf(w)) {
    outer->shown = outer->shown || shown;
    return;
  }
  const bool popup = w->windowType() == Qt::Popup;
  if (w->isVisible() && !w->testAttribute(Qt::WA_WState_Created)) {
    // Left shown without one: hidden, and shown again at once, which makes
    // one (Qt's hide of a widget without one leaves it counted as shown). A
    // pop-up is then closed as Qt asked.
    Routing r(ops->routing_);
    w->setVisible(false);
    if (window_) w->setVisible(true);
    if (window_ && popup) w->setVisible(false);
    return;
  }
  if (!shown || popup) return;
  // Shown from the event loop, it gets a new window system window. Not at
  // once: Qt may be closing windows until none is shown (quitting, or the
  // modal ones), and would close it again and again.
  auto again = [window = window_] {
    if (WidgetOps* o = window ? widgetOps(window.data()) : nullptr) o->show();
  };
  if (QObject* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, again, Qt::QueuedConnection);
  else
    again();
}

bool WindowGoing::deferShow(::QWidget* w) {
  Going* g = goingOf(w);
  if (g) g->shown = true;
  return g != nullptr;
}

// Qt 3's show() polished a widget not polished yet through the virtual
// polish() before it showed it, unless the widget stayed hidden with its
// parent (which polishes it as it shows); a show asked by polish() itself
// does not polish again.
void WidgetOps::show() {
  if (WindowGoing::deferShow(self_)) return;
  const ::QWidget* parent = self_->isWindow() ? nullptr : self_->parentWidget();
  if (!polishing_ && !self_->testAttribute(Qt::WA_WState_Polished) && (!parent || parent->isVisible())) {
    QPointer<::QWidget> alive(self_);
    polishing_ = true;
    polish();
    if (!alive) return;
    polishing_ = false;
  }
  // Qt sizes a widget it shows (asking its size hint) and then shows its
  // window system window, which must still be there.
  Working w(self_);
  Routing r(routing_);
  self_->setVisible(true);
}

void WidgetOps::hide() {
  Routing r(routing_);
  self_->setVisible(false);
}

// Qt 6 hides a pop-up it closes ("hide at least") and waits until it has
// left the stack of open pop-ups: one that an override of hide() keeps shown
// would keep the mouse and keyboard, and Qt's loop closing the pop-ups above
// a clicked one would never end.
void WidgetOps::hideForQt() {
  QPointer<::QWidget> widget(self_);
  hide();
  if (widget && self_->isVisible() && ::QApplication::activePopupWidget() == self_) WidgetOps::hide();
}

// Qt 6 takes the hidden mark off a widget it shows before it lays the
// widget out and sizes it, and marks it shown only after. A size hint or
// layout handler that hides the widget meanwhile leaves it shown and marked
// hidden at once, which no hide leaves again (Qt hides only what is not
// marked hidden): a pop-up so left stays on top of the open pop-ups for good,
// and Qt's loops closing them never end. Qt 3's show went on over such a
// hide and left a widget that the next hide() hid; so does this one.
void WidgetOps::shownWhole() {
  if (self_->testAttribute(Qt::WA_WState_Visible) && self_->testAttribute(Qt::WA_WState_Hidden))
    self_->setAttribute(Qt::WA_WState_Hidden, false);
  if (!self_->isWindow() || self_->testAttribute(Qt::WA_WState_Created) || regaining_) return;
  // Qt 6 takes a window's window system window down as the window closes,
  // and goes on with a show under way all the same. A window closed by its
  // own resize or move handler as it shows is left shown without one (Qt
  // makes none for an empty window, which it does not map); one closed by
  // its show handler is left hidden, and a pop-up then still on Qt's list
  // of open pop-ups. Either way Qt's close reaches nothing, so such a
  // pop-up stays open for good and Qt's loop closing the pop-ups as another
  // window shows never ends.
  if (self_->isVisible()) {
    // Qt 3's show went on over such a close and showed the window: hidden
    // and shown again, it gets a new one, as a window closed and shown
    // again does.
    QPointer<::QWidget> alive(self_);
    regaining_ = true;
    self_->setVisible(false);
    if (alive) self_->setVisible(true);
    if (!alive) return;
    regaining_ = false;
  }
  if (self_->windowType() == Qt::Popup && !self_->isVisible() && !self_->testAttribute(Qt::WA_WState_Created)) {
    // Closed by its show handler (once more): Qt's own destroy takes it off
    // the list, as its hide would have.
    qt6Destroy(true, true);
  }
}

void WidgetOps::polish() {
  Routing r(routing_);
  if (pendingEvent_) {
    qt6Polish(pendingEvent_);
  } else if (!self_->testAttribute(Qt::WA_WState_Polished)) {
    self_->ensurePolished();
  }
}

void WidgetOps::windowActivationChange(bool) {
  Routing r(routing_);
  if (pendingEvent_) {
    qt6ChangeEvent(pendingEvent_);
  } else {
    QEvent e(QEvent::ActivationChange);
    qt6ChangeEvent(&e);
  }
}

namespace {

struct WindowDestroyer : ::QWidget {
  using ::QWidget::destroy;
};

// Destroys the window system windows of every child widget of `w` that is
// no window itself, deepest first: Qt 6's own destroy reaches only direct
// children, and a deeper one (a page moved in with a window of its own)
// would keep a window its ancestor's deleted with it.
void destroyChildWindows(::QWidget* w) {
  const QObjectList children = w->children();
  for (QObject* o : children) {
    auto* c = qobject_cast<::QWidget*>(o);
    if (!c || c->isWindow()) continue;
    destroyChildWindows(c);
    if (c->windowHandle()) (c->*(&WindowDestroyer::destroy))(true, true);
  }
}

}  // namespace

void dropNativeWindow(::QWidget* w) {
  if (!w || !w->isWindow() || !w->windowHandle()) return;
  WindowGoing going(w);
  destroyChildWindows(w);
  (w->*(&WindowDestroyer::destroy))(true, true);
}

int WidgetOps::eventDepth_ = 0;
int WidgetOps::destroyDepth_ = 0;

void WidgetOps::destroy(bool destroyWindow, bool destroySubWindows) {
  if (eventDepth_ > 0 || destroyDepth_ > 0 || insideCallback()) {
    // Qt is delivering an event through a window, which it goes on using
    // once the handler returns, taking a window down (whose events reach
    // event filters), or inside a call that asked the toolkit's user (a
    // maximize asking the size hint): the window goes when Qt is done with
    // it (once: a modal loop run from a handler keeps the depth up
    // meanwhile). Run from the application, not from an event of the
    // widget, which would be inside the widget again and wait once more.
    QObject* from = QCoreApplication::instance();
    QPointer<::QWidget> widget(self_);
    QMetaObject::invokeMethod(
        from ? from : static_cast<QObject*>(self_),
        [this, widget, destroyWindow, destroySubWindows] {
          if (widget) destroyNow(destroyWindow, destroySubWindows);
        },
        Qt::QueuedConnection);
    return;
  }
  destroyNow(destroyWindow, destroySubWindows);
}

// A window system window goes with its sub-windows (X11 destroys them with
// it, as Qt 3 saw), so destroying the window destroys theirs first. A widget
// that keeps its window keeps it whole: Qt 6 would forget the window's id
// and leave a widget painting through windows it no longer has. Qt 6 also
// keeps a destroyed widget visible and later reaches the window it no longer
// has (a show or state change then crashes); hidden first, the widget gets a
// new window when it is shown again.
void WidgetOps::destroyNow(bool destroyWindow, bool destroySubWindows) {
  // A widget Qt is inside (painting its window, or delivering one of its
  // events to a handler running an event loop) keeps its windows and their
  // backing store until Qt is out of it.
  if (applicationObject && applicationObject->isInUse(self_)) {
    applicationObject->whenUnused(
        self_, [this, destroyWindow, destroySubWindows] { destroyNow(destroyWindow, destroySubWindows); });
    return;
  }
  ++destroyDepth_;
  struct Leave {
    ~Leave() { --destroyDepth_; }
  } leave;
  WindowGoing going(destroyWindow && self_->isWindow() ? self_ : nullptr);
  if (destroyWindow && self_->isVisible()) {
    Routing r(routing_);
    self_->setVisible(false);
  }
  if (destroyWindow || destroySubWindows) destroyChildWindows(self_);
  if (destroyWindow) qt6Destroy(true, true);
}

// So does a state change, which then sets the state of the window.
void WidgetOps::showNormal() {
  Working w(self_);
  self_->showNormal();
}
void WidgetOps::showMaximized() {
  Working w(self_);
  self_->showMaximized();
}
void WidgetOps::showMinimized() {
  Working w(self_);
  self_->showMinimized();
}
void WidgetOps::setUpdatesEnabled(bool enable) { self_->setUpdatesEnabled(enable); }
void WidgetOps::setFocus() { self_->setFocus(Qt::OtherFocusReason); }
void WidgetOps::setMouseTracking(bool enable) { self_->setMouseTracking(enable); }

void WidgetOps::setIcon(const QPixmap& icon) {
  if (icon.isNull())
    icon_.reset();
  else
    icon_ = icon;
  self_->setWindowIcon(icon.isNull() ? QIcon() : QIcon(icon));
}

void WidgetOps::setCaption(const QString& caption) { setWindowCaption(self_, caption); }
QString WidgetOps::caption() const { return windowCaption(self_); }
QSize WidgetOps::allowedSize(int w, int h) const {
  const QSize s(widgetSize(w), widgetSize(h));
  return self_->isWindow() ? s.boundedTo(QSize(kWindowSizeMax, kWindowSizeMax)) : s;
}

bool WidgetOps::cutSize() {
  const int bound = self_->isWindow() ? kWindowSizeMax : kWidgetSizeMax;
  const QSize most(bound, bound);
  if (self_->size().boundedTo(most) == self_->size()) return false;
  self_->setMinimumSize(self_->minimumSize().boundedTo(most));
  self_->resize(self_->size().boundedTo(most));
  return true;
}

// Sizes are taken within allowedSize and positions within kWidgetPositionLimit.
void WidgetOps::setGeometry(int x, int y, int w, int h) {
  self_->setGeometry(QRect(QPoint(widgetPosition(x), widgetPosition(y)), allowedSize(w, h)));
}
void WidgetOps::resize(int w, int h) { self_->resize(allowedSize(w, h)); }
void WidgetOps::move(int x, int y) { self_->move(widgetPosition(x), widgetPosition(y)); }
void WidgetOps::setEnabled(bool enable) { self_->setEnabled(enable); }
void WidgetOps::setAcceptDrops(bool on) { self_->setAcceptDrops(on); }

bool WidgetOps::close(bool alsoDelete) {
  bool closed;
  bool destructive = false;
  if (pendingEvent_ && pendingEvent_->type() == QEvent::Close) {
    // Routed from the window system's request, which Qt 6 completes itself
    // (hiding the window, deleting a destructive one) once the event is
    // accepted.
    Routing r(routing_);
    closed = qt6CloseEvent(pendingEvent_);
  } else {
    // A destructive close deletes as close(TRUE) does, not through Qt 6's
    // own deleteLater.
    destructive = self_->testAttribute(Qt::WA_DeleteOnClose);
    if (destructive) self_->setAttribute(Qt::WA_DeleteOnClose, false);
    closed = self_->close();
    if (destructive && !closed) self_->setAttribute(Qt::WA_DeleteOnClose, true);
  }
  // Qt 3 deleted the widget at once; the deferred deletion waits for the
  // callers still on the stack (the event loop, the binding's wrapper).
  if (closed && (alsoDelete || destructive)) deleteDeferred(self_);
  return closed;
}

void WidgetOps::setFocusPolicy(int policy) { self_->setFocusPolicy(focusPolicyToQt6(policy)); }
int WidgetOps::focusPolicy() const { return focusPolicyFromQt6(self_->focusPolicy()); }
void WidgetOps::setActiveWindow() { self_->activateWindow(); }

void WidgetOps::setBackgroundMode(int mode) {
  backgroundMode_ = mode;
  self_->setAttribute(Qt::WA_OpaquePaintEvent, mode == qt3::NoBackground);
  const QPalette::ColorRole role = backgroundModeToRole(mode);
  if (role != QPalette::NoRole) {
    self_->setBackgroundRole(role);
    self_->setAutoFillBackground(true);
  } else {
    // Fixed colours and pixmaps fill with the widget's own background brush;
    // no background and parent-relative draw nothing of their own.
    self_->setAutoFillBackground(mode == qt3::FixedColor || mode == qt3::FixedPixmap);
  }
}

void WidgetOps::setBackgroundMode(int mode, int) { setBackgroundMode(mode); }

void WidgetOps::adjustSize() {
  Working w(self_);
  self_->adjustSize();
}

void WidgetOps::setCursor(const QCursor& cursor) { self_->setCursor(cursor); }

const QCursor& WidgetOps::cursor() const {
  cursor_ = self_->cursor();
  return cursor_;
}

void WidgetOps::setFont(const QFont& font) { self_->setFont(font); }

// Qt 3 changed the one colour through the virtual setPalette, so an
// override of setPalette sees these changes too.
void WidgetOps::setPaletteBackgroundColor(const QColor& color) {
  QPalette p = self_->palette();
  p.setColor(self_->backgroundRole(), color);
  setPalette(p);
  self_->setAutoFillBackground(true);
}

void WidgetOps::setPalette(const QPalette& palette) { self_->setPalette(palette); }

void WidgetOps::setPaletteForegroundColor(const QColor& color) {
  QPalette p = self_->palette();
  p.setColor(self_->foregroundRole(), color);
  setPalette(p);
}

const QColor& WidgetOps::paletteForegroundColor() const { return self_->palette().color(self_->foregroundRole()); }

const QColor& WidgetOps::paletteBackgroundColor() const { return self_->palette().color(self_->backgroundRole()); }

QColorGroup WidgetOps::colorGroup() const {
  const QPalette::ColorGroup g = !self_->isEnabled()       ? QPalette::Disabled
                                 : self_->isActiveWindow() ? QPalette::Active
                                                           : QPalette::Inactive;
  return QColorGroup(self_->palette(), g);
}

namespace {
// The compat widgets whose destruction has begun, until their QObject part
// goes (each QPointer lets go then): the ones still here are nested, few.
thread_local std::vector<QPointer<::QWidget>> goingWidgets;
}  // namespace

bool isGoing(const ::QObject* o) {
  if (goingWidgets.empty()) return false;
  std::erase_if(goingWidgets, [](const QPointer<::QWidget>& w) { return w.isNull(); });
  for (; o; o = o->parent())
    for (const QPointer<::QWidget>& w : goingWidgets)
      if (w.data() == o) return true;
  return false;
}

WidgetOps::~WidgetOps() {
  QPainter::endPaintersOn(&overlay_);
  std::erase_if(goingWidgets, [](const QPointer<::QWidget>& w) { return w.isNull(); });
  goingWidgets.emplace_back(self_);
}

QPixmap* WidgetOps::overlay() {
  const qreal dpr = self_->devicePixelRatioF();
  // A widget may be as large as Qt allows (16 M pixels a side); painting
  // outside paint events reaches its first kOverlayMax pixels each way,
  // an overlay of 256 MB at the most.
  constexpr int kOverlayMax = 8192;
  const QSize size = (self_->size() * dpr).boundedTo(QSize(kOverlayMax, kOverlayMax));
  // A painter still open on the overlay keeps it as it is: QPixmap refuses
  // a copy assigned during painting, and a moved one would free the data
  // under the painter.
  if (overlay_.size() != size && !overlay_.paintingActive()) {
    QPixmap fresh(size);
    fresh.setDevicePixelRatio(dpr);
    fresh.fill(Qt::transparent);
    if (!overlay_.isNull()) {
      ::QPainter p(&fresh);
      p.drawPixmap(0, 0, overlay_);
    }
    overlay_ = fresh;
  }
  overlayChanged();
  return &overlay_;
}

void WidgetOps::drawText(int x, int y, const QString& text) {
  ::QPainter p(overlay());
  p.setPen(self_->palette().color(self_->foregroundRole()));
  p.setFont(self_->font());
  p.drawText(x, y, text);
}

void WidgetOps::paintOverlay() {
  // A repaint of the widget's own (an update, an expose) erases what was
  // painted outside paint events, as it erased Qt 3's window.
  if (!overlayAsked_) {
    // Not while a painter is still open on it: what it draws is shown once
    // it ends.
    if (!overlay_.paintingActive()) overlay_ = QPixmap();
    return;
  }
  overlayAsked_ = false;
  ::QPainter p(self_);
  p.drawPixmap(0, 0, overlay_);
}

}  // namespace q3
