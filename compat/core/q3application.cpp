// q3::QApplication (see the header).
#include "compat/core/q3application.h"
#include "compat/q3widgetops.h"
#include "compat/q3windowtext.h"

#include <QAbstractEventDispatcher>
#include <QCloseEvent>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <QWindow>

#include <algorithm>
#include <array>
#include <cstring>

#include <dlfcn.h>

#include "compat/qt3constants.h"

namespace q3 {

QApplication* applicationObject = nullptr;

namespace detail {

namespace {
/// Qt 3's own options: the number of vector entries each takes (0 = none).
int qt3Option(const char* arg, const char* next) {
  if (!std::strcmp(arg, "-reverse")) return 1;
  for (const char* opt : {"-style", "-session"}) {
    const size_t n = std::strlen(opt);
    if (!std::strncmp(arg, opt, n)) {
      if (arg[n] == '=') return 1;
      if (arg[n] == '\0') return next ? 2 : 1;
    }
  }
  return 0;
}
}  // namespace

Qt6Arguments::Qt6Arguments(int& argc, char** argv) {
  if (argc > 0 && argv && argv[0])
    strings.emplace_back(argv[0]);
  else
    strings.emplace_back("qthost");
  // Qt hands the program name to the window system in every window's class
  // (WM_CLASS, twice): cut as a window title is (see q3windowtext.h), at a
  // character's start, the request stays within what the X server takes.
  std::string& program = strings.front();
  if (program.size() > size_t(kWindowTextMax)) {
    size_t n = kWindowTextMax;
    while (n > 0 && (static_cast<unsigned char>(program[n]) & 0xC0) == 0x80) --n;
    program.resize(n);
  }
  int kept = argc > 0 ? 1 : 0;
  for (int i = 1; i < argc; ++i) {
    const int taken = qt3Option(argv[i], i + 1 < argc ? argv[i + 1] : nullptr);
    if (taken == 0) {
      argv[kept++] = argv[i];
      continue;
    }
    std::string opt = argv[i];
    // Qt 6 reads "-style=X" as one option but "-session=X" not: split both.
    const size_t eq = opt.find('=');
    if (eq != std::string::npos) {
      strings.push_back(opt.substr(0, eq));
      strings.push_back(opt.substr(eq + 1));
    } else {
      strings.push_back(opt);
      if (taken == 2) strings.emplace_back(argv[i + 1]);
    }
    i += taken - 1;
  }
  if (argc > 0) {
    argc = kept;
    argv[kept] = nullptr;
  }
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  count = int(strings.size());
}

}  // namespace detail

namespace {
/// GLib keeps a reference to each source that a look without dispatch
/// (hasPendingEvents) found ready, until the context's next prepare. Qt's
/// sources call back into the event dispatcher, which goes with the
/// application: a prepare now lets those references go while it still exists,
/// rather than in the next application's loop through freed callbacks.
void releaseUndispatchedSources() {
  using Default = void* (*)();
  using Acquire = int (*)(void*);
  using Prepare = int (*)(void*, int*);
  using Release = void (*)(void*);
  static const auto context = reinterpret_cast<Default>(dlsym(RTLD_DEFAULT, "g_main_context_default"));
  static const auto acquire = reinterpret_cast<Acquire>(dlsym(RTLD_DEFAULT, "g_main_context_acquire"));
  static const auto prepare = reinterpret_cast<Prepare>(dlsym(RTLD_DEFAULT, "g_main_context_prepare"));
  static const auto release = reinterpret_cast<Release>(dlsym(RTLD_DEFAULT, "g_main_context_release"));
  auto* dispatcher = QAbstractEventDispatcher::instance();
  if (!context || !acquire || !prepare || !release || !dispatcher || !dispatcher->inherits("QEventDispatcherGlib"))
    return;
  void* ctx = context();
  if (!acquire(ctx)) return;  // another thread runs it: nothing of ours is held there
  int priority = 0;
  prepare(ctx, &priority);
  release(ctx);
}
}  // namespace

QApplication::QApplication(int& argc, char** argv) : QApplication(new detail::Qt6Arguments(argc, argv)) {}

QApplication::QApplication(detail::Qt6Arguments* args)
    : ObjectBase<::QApplication>(args->count, args->pointers.data()), args_(args) {
  applicationObject = this;
  going_ = false;
  // Qt 3 ends the program when its main widget closes, not with the last window.
  setQuitOnLastWindowClosed(false);
  if (auto* dispatcher = QAbstractEventDispatcher::instance())
    connect(dispatcher, &QAbstractEventDispatcher::awake, this, &QApplication::guiThreadAwake, Qt::DirectConnection);
}

QApplication::~QApplication() {
  going_ = true;
  disconnect(mainWidgetGone_);
  disconnect(mainDialogDone_);
  // Qt 3 destroyed the top-level widgets with the application.
  QList<QPointer<::QWidget>> windows;
  for (::QWidget* w : topLevelWidgets())
    if (!w->parentWidget() && !w->property(ownedWindowProperty).toBool()) windows.append(w);
  for (const QPointer<::QWidget>& w : windows) delete w.data();
  releaseUndispatchedSources();
  if (applicationObject == this) applicationObject = nullptr;
}

void QApplication::setMainWidget(::QWidget* widget) {
  if (mainWidget_) mainWidget_->removeEventFilter(this);
  disconnect(mainWidgetGone_);
  disconnect(mainDialogDone_);
  mainWidget_ = widget;
  if (widget) {
    widget->installEventFilter(this);
    mainWidgetGone_ = connect(
        widget, &QObject::destroyed, this, [] { quit(); }, Qt::DirectConnection);
    // done(), accept() and reject() hide a dialog without a close event.
    if (auto* dialog = qobject_cast<::QDialog*>(widget))
      mainDialogDone_ = connect(
          dialog, &::QDialog::finished, this,
          [this, dialog] {
            if (dialog == mainWidget_) quit();
          },
          Qt::DirectConnection);
  }
}

bool QApplication::event(QEvent* e) {
  if (e->type() == QEvent::Quit) {
    // Qt 6's quit asks every window to close first; Qt 3's ended the loop.
    QCoreApplication::exit(0);
    return true;
  }
  if (e->type() == QEvent::DeferredDelete) {
    if (deferredDelete) deferredDelete(this);
    return true;
  }
  return ObjectBase<::QApplication>::event(e);
}

bool QApplication::eventFilter(QObject* watched, QEvent* e) {
  if (watched == mainWidget_ && e->type() == QEvent::Close && !deliveringClose_) {
    // Whether the close is accepted is known only once the widget's own
    // handler has run, which may first run a loop of its own (a "save
    // changes?" box): deliver the event now, and report its outcome to the
    // closing code through the event, as the widget left it.
    QPointer<::QWidget> w = mainWidget_;
    deliveringClose_ = true;
    notify(watched, e);
    deliveringClose_ = false;
    if (e->isAccepted() && w && w == mainWidget_) quit();
    return true;
  }
  return ::QApplication::eventFilter(watched, e);
}

namespace {
/// The widget a window system window shows, or null.
::QWidget* widgetOfWindow(QWindow* window) {
  if (!window || !window->handle()) return nullptr;
  return ::QWidget::find(window->winId());
}

/// Whether `o` is `w` or one of its ancestors, windows included.
bool holds(const QObject* o, const QObject* w) {
  for (; w; w = w->parent())
    if (w == o) return true;
  return false;
}

/// Events Qt sends each child of a widget in turn, walking its list of
/// children as it shows, hides or polishes the widget.
bool walksSiblings(int type) {
  switch (type) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Polish: return true;
    default: return false;
  }
}

/// Closes the open popups that `w` holds, top first: they would have gone
/// with it, and the loop a handler runs for one (a context menu) ends.
void closePopupsOf(::QWidget* w) {
  while (::QWidget* popup = ::QApplication::activePopupWidget()) {
    if (!holds(w, popup) || !popup->close() || popup == ::QApplication::activePopupWidget()) return;
  }
}
}  // namespace

bool QApplication::InUse::keeps(const QObject* w) const {
  if (kind == Measuring) return false;  // holds back changes only
  const QObject* o = object.data();
  const QObject* parent = w->parent();
  if (!w->isWidgetType()) {
    // An object of a widget's own (an animation Qt runs for it) is in the
    // widget's list of children: it stays while Qt walks that list.
    if (!o || !parent || !parent->isWidgetType() || kind == Every) return false;
    if (kind != Widget) return static_cast<const ::QWidget*>(parent)->window() == o;
  } else {
    if (kind == Every) return true;
    if (!o) return false;  // gone: nothing of it is left to keep
    if (kind != Widget && static_cast<const ::QWidget*>(w)->window() == o) return true;
    if (holds(w, o)) return true;
    if (kind != Widget) return false;
  }
  // A call working on the widget (a show, a popup) goes down its children,
  // each in turn from a copy of the list of them: all it holds stays.
  if (type == QEvent::None) return holds(o, w);
  // So does Qt as it sends such an event (a polish, a show): the children of
  // every widget holding this one are in lists it walks still.
  return walksSiblings(type) && parent && holds(parent, o);
}

namespace {
/// Delivers paint event `e`, which Qt's paint pass did not send, to `w`.
/// Qt 6 paints a widget only inside its backing store's pass, where its
/// painters have a device to paint on; outside it (a paint event sent or
/// posted by the application, as Qt 3 allowed) Qt's own widgets would paint
/// through a painter without one. The widget is painted at once through
/// that pass instead, as Qt 3 painted it; a hidden one has nothing to show.
bool paintNow(::QWidget* w, const QPaintEvent* e) {
  if (w->isVisible()) w->repaint(e->region());
  return true;
}

bool isChildEvent(const QEvent* e) {
  const QEvent::Type t = e->type();
  return t == QEvent::ChildAdded || t == QEvent::ChildPolished || t == QEvent::ChildRemoved;
}

/// The child events being delivered on this thread, innermost last, and
/// whether a user's filter took each.
struct ChildDelivery {
  const QEvent* event;
  bool taken;
};
thread_local std::vector<ChildDelivery> childDeliveries;

ChildDelivery* childDelivery(const QEvent* e) {
  for (auto it = childDeliveries.rbegin(); it != childDeliveries.rend(); ++it)
    if (it->event == e) return &*it;
  return nullptr;
}

/// Notes a child event's delivery for its length.
struct ChildDeliveryScope {
  explicit ChildDeliveryScope(const QEvent* e) : on(e && isChildEvent(e)) {
    if (on) childDeliveries.push_back({e, false});
  }
  ~ChildDeliveryScope() {
    if (on) childDeliveries.pop_back();
  }
  ChildDeliveryScope(const ChildDeliveryScope&) = delete;
  ChildDeliveryScope& operator=(const ChildDeliveryScope&) = delete;
  const bool on;
};
}  // namespace

bool QApplication::passTakenChildEvent(const QEvent* e) {
  ChildDelivery* d = e && isChildEvent(e) ? childDelivery(e) : nullptr;
  if (!d) return false;
  d->taken = true;
  return true;
}

bool QApplication::isTaken(const QEvent* e) {
  const ChildDelivery* d = childDeliveries.empty() ? nullptr : childDelivery(e);
  return d && d->taken;
}

namespace {
/// Tells the delivery hooks of one event's delivery.
struct DeliveryScope {
  DeliveryScope() {
    if (auto* begins = QApplication::deliveryBegins) begins();
  }
  ~DeliveryScope() {
    if (auto* ends = QApplication::deliveryEnds) ends();
  }
  DeliveryScope(const DeliveryScope&) = delete;
  DeliveryScope& operator=(const DeliveryScope&) = delete;
};
}  // namespace

bool QApplication::notify(QObject* receiver, QEvent* e) {
  const DeliveryScope delivery;
  const ChildDeliveryScope childScope(receiver ? e : nullptr);
  // Widgets and their windows live on the GUI thread, as the state kept
  // here does; events for other objects pass untouched, but for the
  // deletion of a widget's own object (on the GUI thread with it).
  if (!receiver || !e || !(receiver->isWidgetType() || receiver->isWindowType())) {
    if (e && e->type() == QEvent::DeferredDelete && receiver && receiver->parent() &&
        receiver->parent()->isWidgetType() && !inUse_.empty() && holdDeletion(receiver))
      return true;
    return ObjectBase<::QApplication>::notify(receiver, e);
  }
  switch (e->type()) {
    case QEvent::DeferredDelete:
      if (receiver->isWidgetType() && !inUse_.empty() && holdDeletion(receiver)) return true;
      return ObjectBase<::QApplication>::notify(receiver, e);
    case QEvent::Paint:
      if (receiver->isWidgetType()) {
        auto* w = static_cast<::QWidget*>(receiver);
        if (!w->testAttribute(Qt::WA_WState_InPaintEvent)) return paintNow(w, static_cast<QPaintEvent*>(e));
        return deliverInUse(receiver, e, w->window(), InUse::Painting);
      }
      break;
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
    case QEvent::Expose:
    case QEvent::Resize:
      if (painting_ > 0 && holdRepaint(receiver, e)) return true;
      break;
    case QEvent::Close:
      if (receiver->isWindowType())
        if (::QWidget* w = widgetOfWindow(static_cast<QWindow*>(receiver))) {
          if (painting_ > 0 && isPainting(w->window())) return closeWhilePainted(w, e);
          // Accepted, the close takes the window system window down.
          const WindowGoing going(w);
          return deliverInUse(receiver, e, w->window(), InUse::Window);
        }
      break;
    case QEvent::FocusAboutToChange:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::ActivationChange:
      // Qt keeps the windows and widgets losing and getting focus or
      // activation, whichever this one is, across all it delivers.
      return deliverInUse(receiver, e, nullptr, InUse::Every);
    default: break;
  }
  if (receiver->isWidgetType()) return deliverInUse(receiver, e, receiver, InUse::Widget);
  if (::QWidget* w = widgetOfWindow(static_cast<QWindow*>(receiver)))
    return deliverInUse(receiver, e, w->window(), InUse::Window);
  return ObjectBase<::QApplication>::notify(receiver, e);
}

bool QApplication::holdDeletion(QObject* receiver) {
  const InUse* u = keeping(receiver);
  if (!u) return false;
  if (!isHeld(receiver, QEvent::DeferredDelete)) {
    held_.push_back({u->key, receiver, std::make_unique<QDeferredDeleteEvent>(), {}});
    if (receiver->isWidgetType()) {
      closePopupsOf(static_cast<::QWidget*>(receiver));
      emit deletionHeld(static_cast<::QWidget*>(receiver));
    }
  }
  return true;
}

bool QApplication::deliverInUse(QObject* receiver, QEvent* e, const QObject* object, InUse::Kind kind) {
  inUse_.push_back({object, object, kind, int(e->type())});
  painting_ += kind == InUse::Painting;
  struct Done {
    QApplication* app;
    const QObject* key;
    bool painting;
    ~Done() {
      app->inUse_.pop_back();
      app->painting_ -= painting;
      if (!app->held_.empty()) app->releaseHeld(key);
    }
  } done{this, object, kind == InUse::Painting};
  return ObjectBase<::QApplication>::notify(receiver, e);
}

bool QApplication::closeWhilePainted(::QWidget* w, QEvent* e) {
  // Qt 6 takes the window system window down once the close is accepted,
  // under the pass still painting it; the window is closed as Qt 3 closed
  // one (asked, then hidden) and keeps its window system window.
  QPointer<::QWidget> widget(w);
  QCloseEvent asked;
  QCoreApplication::sendEvent(w, &asked);
  const bool closed = asked.isAccepted();
  if (closed && widget && !widget->isHidden()) widget->hide();
  if (closed && widget && widget->testAttribute(Qt::WA_DeleteOnClose)) {
    widget->setAttribute(Qt::WA_DeleteOnClose, false);
    widget->deleteLater();
  }
  e->setAccepted(closed);
  return true;
}

bool QApplication::isPainting(const QObject* window) const {
  if (painting_ == 0 || !window) return false;
  for (const InUse& u : inUse_)
    if (u.kind == InUse::Painting && u.key == window) return true;
  return false;
}

const QApplication::InUse* QApplication::keeping(const QObject* w) const {
  for (const InUse& u : inUse_)
    if (u.keeps(w)) return &u;
  return nullptr;
}

bool QApplication::isInUse(const ::QWidget* widget) const { return widget && keeping(widget); }

bool QApplication::isHeld(const QObject* receiver, QEvent::Type type) const {
  for (const Held& h : held_)
    if (h.receiver == receiver && h.event && h.event->type() == type) return true;
  return false;
}

bool QApplication::holdRepaint(QObject* receiver, QEvent* e) {
  const ::QWidget* window = nullptr;
  if (receiver->isWidgetType()) {
    // A widget's own resize (sent as its geometry changes) paints nothing.
    if (e->type() == QEvent::Resize) return false;
    window = static_cast<::QWidget*>(receiver)->window();
  } else if (::QWidget* w = widgetOfWindow(static_cast<QWindow*>(receiver))) {
    window = w->window();
  }
  if (!isPainting(window)) return false;
  // One request of each kind per receiver is enough: an update asked for
  // later (within a paint event) is handed on as an update of the whole
  // widget.
  const QEvent::Type type = e->type();
  if ((type == QEvent::UpdateRequest || type == QEvent::UpdateLater) && isHeld(receiver, type)) return true;
  held_.push_back({window, receiver, std::unique_ptr<QEvent>(e->clone()), {}});
  return true;
}

void QApplication::whenUnused(::QWidget* widget, std::function<void()> work) {
  if (const InUse* u = widget ? keeping(widget) : nullptr)
    held_.push_back({u->key, widget, nullptr, std::move(work)});
  else
    work();
}

void QApplication::beginMeasuring(const QObject* what) {
  const QObject* holder = what->isWidgetType() ? static_cast<const ::QWidget*>(what)->parentWidget() : nullptr;
  inUse_.push_back({what, nullptr, InUse::Measuring, QEvent::None, holder});
}

void QApplication::endMeasuring(const QObject* what) { endEntry(what, InUse::Measuring); }

void QApplication::beginWorking(const ::QWidget* widget) { inUse_.push_back({widget, widget, InUse::Widget}); }

void QApplication::endWorking(const ::QWidget* widget) { endEntry(widget, InUse::Widget); }

const QApplication::InUse* QApplication::innermostWorking() const {
  for (auto it = inUse_.rbegin(); it != inUse_.rend(); ++it)
    if (it->kind == InUse::Widget && it->type == QEvent::None) return &*it;
  return nullptr;
}

void QApplication::endEntry(const QObject* what, InUse::Kind kind) {
  // Entries end in the order they began, but a measure or a call may outlive
  // an event loop that a handler entered; the one of `what` is the innermost.
  for (auto it = inUse_.rbegin(); it != inUse_.rend(); ++it) {
    if (it->kind == kind && it->key == what && it->type == QEvent::None) {
      inUse_.erase(std::next(it).base());
      break;
    }
  }
  if (!held_.empty()) releaseHeld(what);
}

namespace {
/// Events in whose handling a widget walks its own items: its layout, or
/// the list a splitter keeps of its widgets.
bool walksOwnItems(int type) {
  switch (type) {
    case QEvent::Resize:
    case QEvent::LayoutRequest:
    case QEvent::Show:
    case QEvent::ShowToParent:
    case QEvent::HideToParent: return true;
    default: return false;
  }
}

}  // namespace

const QApplication::InUse* QApplication::blockingChange(const ::QWidget* container, const ::QWidget* moved) const {
  const ::QWidget* window = container ? container->window() : nullptr;
  const ::QWidget* movedWindow = moved ? moved->window() : nullptr;
  // A widget that changes window loses or gets a window system window of its
  // own: Qt holds on to the old one while focus or activation changes.
  const bool changesWindow = moved && (moved->isWindow() || movedWindow != window);
  for (const InUse& u : inUse_) {
    switch (u.kind) {
      case InUse::Measuring:
        // The widget's holders lose its item as it moves out of them.
        if (u.key == container || (moved && holds(u.key, moved))) return &u;
        // The parent of a widget measured walks its items (its own layout,
        // which Qt 6 builds for a status bar, is not marked itself).
        if (u.holder && (u.holder == container || (moved && holds(u.holder, moved)))) return &u;
        break;
      case InUse::Widget:
        // The container, or a holder of the widget, walks its items.
        if (walksOwnItems(u.type) && (u.key == container || (moved && holds(u.key, moved)))) return &u;
        // Its parent walks its children: the container's, or the widget's
        // holder's (a change may delete them, or the entries kept of them).
        if (walksSiblings(u.type) && u.object && u.object->isWidgetType())
          if (const ::QWidget* parent = static_cast<const ::QWidget*>(u.object.data())->parentWidget();
              parent && (parent == container || (moved && holds(parent, moved))))
            return &u;
        break;
      case InUse::Painting:
        if (u.key == window || (moved && u.key == movedWindow)) return &u;
        break;
      case InUse::Every:
        if (changesWindow) return &u;
        break;
      case InUse::Window: break;
    }
  }
  return nullptr;
}

void QApplication::whenChangeable(::QWidget* container, ::QWidget* moved, std::function<void()> change) {
  const InUse* u = container ? blockingChange(container, moved) : nullptr;
  if (!u) {
    change();
    return;
  }
  // Asked again once Qt is out: another walk may have begun by then.
  held_.push_back({u->key, container, nullptr,
                   [this, container = QPointer<::QWidget>(container), moved = QPointer<::QWidget>(moved),
                    wasMoved = moved != nullptr, change = std::move(change)] {
                     if (container && (moved || !wasMoved)) whenChangeable(container, moved, change);
                   }});
}

void QApplication::releaseHeld(const QObject* key) {
  // Repaints wait for the window's painting only, the rest for every entry
  // of the stack that names the key.
  bool entered = false;
  for (const InUse& u : inUse_) entered = entered || u.key == key;
  const bool painting = isPainting(key);
  std::vector<Held> due;
  for (auto it = held_.begin(); it != held_.end();) {
    const bool repaint = it->event && it->event->type() != QEvent::DeferredDelete;
    if (it->key == key && !(repaint ? painting : entered)) {
      due.push_back(std::move(*it));
      it = held_.erase(it);
    } else {
      ++it;
    }
  }
  // Handed on from the event loop, not at once: the pass that painted the
  // window may still be running (the window's other widgets), and ends
  // before the loop takes these; an entry still on the stack then keeps them
  // back again.
  for (Held& h : due) {
    if (!h.receiver) continue;
    if (!h.event) {
      // Run from the application, not from an event of the widget, which
      // would be inside the widget again.
      QMetaObject::invokeMethod(
          this,
          [widget = h.receiver, work = std::move(h.work)] {
            if (widget) work();
          },
          Qt::QueuedConnection);
      continue;
    }
    const QEvent::Type type = h.event->type();
    if (type == QEvent::DeferredDelete) {
      // Sent from the application, not posted: Qt drops a deferred deletion
      // posted to an object whose first one it counts as pending still.
      QMetaObject::invokeMethod(
          this,
          [this, widget = h.receiver] {
            if (!widget) return;
            // Kept back while a call worked on it, the widget may still be
            // inside an emission further out that reached this loop through
            // another object's slot (its group's, a relay's): it waits while
            // any call works on a widget.
            if (const InUse* u = innermostWorking(); u && u->key != widget.data()) {
              if (!isHeld(widget, QEvent::DeferredDelete))
                held_.push_back({u->key, widget, std::make_unique<QDeferredDeleteEvent>(), {}});
              return;
            }
            QDeferredDeleteEvent deletion;
            QCoreApplication::sendEvent(widget, &deletion);
          },
          Qt::QueuedConnection);
    } else if (type == QEvent::UpdateLater)
      static_cast<::QWidget*>(h.receiver.data())->update();
    else
      QCoreApplication::postEvent(h.receiver, h.event.release(),
                                  type == QEvent::UpdateRequest ? Qt::LowEventPriority : Qt::NormalEventPriority);
  }
}

Measuring::Measuring(const QObject* what) : what_(what), marked_(applicationObject != nullptr && what) {
  if (marked_) applicationObject->beginMeasuring(what);
}

Measuring::~Measuring() {
  if (marked_ && applicationObject) applicationObject->endMeasuring(what_);
}

Working::Working(const ::QWidget* widget) : widget_(widget), marked_(applicationObject != nullptr && widget) {
  if (marked_) applicationObject->beginWorking(widget);
}

Working::~Working() {
  if (marked_ && applicationObject) applicationObject->endWorking(widget_);
}

void whenChangeable(::QWidget* container, ::QWidget* moved, std::function<void()> change) {
  if (applicationObject)
    applicationObject->whenChangeable(container, moved, std::move(change));
  else
    change();
}

void QApplication::closeAllWindows() {
  QList<QPointer<::QWidget>> windows;
  for (::QWidget* w : topLevelWidgets()) windows.append(w);
  for (const QPointer<::QWidget>& w : windows) {
    if (!w || !w->isVisible() || w->windowType() == Qt::Desktop || w->testAttribute(Qt::WA_DontShowOnScreen)) continue;
    WidgetOps* ops = widgetOps(w.data());
    if (!(ops ? ops->close(false) : w->close())) return;
  }
}

int QApplication::enter_loop() {
  QEventLoop loop;
  return enter_loop(loop);
}

int QApplication::enter_loop(QEventLoop& loop) {
  loops_.push_back(&loop);
  const int code = loop.exec();
  loops_.pop_back();
  return code;
}

void QApplication::exit_loop() {
  if (!loops_.empty()) loops_.back()->exit(0);
}

void QApplication::processEvents(int maxMilliseconds) {
  QCoreApplication::processEvents(QEventLoop::AllEvents, maxMilliseconds);
}

void QApplication::processOneEvent() {
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

bool QApplication::hasPendingEvents() {
  // Qt 6 dropped the question. Its main loop runs on GLib's default context
  // (Debian's Qt 6 always has it); asking that context is what Qt 3 did of
  // its own loop: check, without dispatching, every source of events.
  using Pending = int (*)(void*);
  using Default = void* (*)();
  static const auto pending = reinterpret_cast<Pending>(dlsym(RTLD_DEFAULT, "g_main_context_pending"));
  static const auto context = reinterpret_cast<Default>(dlsym(RTLD_DEFAULT, "g_main_context_default"));
  auto* dispatcher = QAbstractEventDispatcher::instance();
  if (!pending || !context || !dispatcher || !dispatcher->inherits("QEventDispatcherGlib")) return false;
  return pending(context()) != 0;
}

namespace {
// Qt 3's effects are Qt 6's first six, with the same values.
bool isQt3Effect(int effect) { return effect >= Qt::UI_General && effect <= Qt::UI_FadeTooltip; }

/// Qt 3's own switches, first read from Qt 6. Qt 6 also asks the desktop
/// theme, which without a desktop refuses every effect whatever is set; Qt 3
/// answered what the program had set.
std::array<bool, Qt::UI_FadeTooltip + 1>& effects() {
  static std::array<bool, Qt::UI_FadeTooltip + 1> on = [] {
    std::array<bool, Qt::UI_FadeTooltip + 1> a{};
    if (QCoreApplication::instance())
      for (int e = 0; e < int(a.size()); ++e) a[e] = ::QApplication::isEffectEnabled(Qt::UIEffect(e));
    return a;
  }();
  return on;
}
}  // namespace

bool QApplication::isEffectEnabled(int effect) {
  if (!isQt3Effect(effect)) return false;
  return effects()[Qt::UI_General] && effects()[effect];
}

void QApplication::setEffectEnabled(int effect, bool enable) {
  if (!isQt3Effect(effect)) return;
  effects()[effect] = enable;
  if (QCoreApplication::instance()) ::QApplication::setEffectEnabled(Qt::UIEffect(effect), enable);
}

int QApplication::winVersion() { return 0x30; }  // WV_XP

void QApplication::setReverseLayout(bool reverse) {
  ::QApplication::setLayoutDirection(reverse ? Qt::RightToLeft : Qt::LeftToRight);
}

bool QApplication::reverseLayout() { return ::QApplication::layoutDirection() == Qt::RightToLeft; }

void QApplication::setOverrideCursor(const QCursor& cursor, bool replace) {
  if (replace && ::QApplication::overrideCursor())
    ::QApplication::changeOverrideCursor(cursor);
  else
    ::QApplication::setOverrideCursor(cursor);
}

void QApplication::setFont(const QFont& font, bool, const char* className) { ::QApplication::setFont(font, className); }

void QApplication::setPalette(const QPalette& palette, bool, const char* className) {
  ::QApplication::setPalette(palette, className);
}

}  // namespace q3
#include "moc_q3application.cpp"
