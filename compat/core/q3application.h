// q3::QApplication: Qt 3's application object over Qt 6's.
//
// Overview: Qt 3's command-line options, its main widget (closing it ends
// the program; closing the last window does not), nested event loops
// (enter_loop/exit_loop), the top-level widgets destroyed with the
// application, quit() as exit(0), and the renamed or changed static settings.
// What Qt is inside is kept whole across event loops that handlers enter.
//
// Implementation: the constructor hands Qt 6 only the program name and the
// options Qt 3 itself understood, so Qt 6 consumes nothing Qt 3 would have
// left to the application, and removes those options from the caller's
// vector in place. The vector Qt 6 keeps (by reference, for its whole life)
// is owned by the application object. The main widget is watched through an
// event filter, which delivers its close events itself to see whether they
// were accepted, and a QPointer; a main dialog ends the program when it is
// done, as Qt 3's did.
//
// Qt 6 goes on using a widget or window after handing one of its events to
// a handler, through pointers of its own that nothing updates when the
// widget goes: it shows a widget on after its show event, paints a window in
// one pass over its backing store (which it may resize and whose widget lists
// it walks), delivers a press and then the double click it makes of it, and
// in a focus or activation change keeps the windows losing and getting focus,
// and the focus widgets, across the deliveries it makes to each. A handler
// that runs an event loop (processEvents, enter_loop, a modal dialog) would
// let that loop delete or destroy them under Qt, or repaint a window still
// being painted. `notify` keeps a stack of what Qt is inside: a widget having
// an event delivered (and so the widgets holding it, and for an event Qt
// sends down a widget's children one by one, a polish or a show, the other
// children of each of those, in the lists of children it walks), a window
// being painted or having an event delivered to its window system window
// (and so all its widgets), or every widget while focus or activation
// changes. Meanwhile the
// deferred deletions and destroy() of what Qt is inside, and the repaint
// requests and exposures of a window being painted, are kept back and
// handed on once Qt is out of it. Qt 3 deleted and painted each widget on
// its own, so nothing a program can see changes but the moment. A window
// closed while it is painted (by a handler, closeAllWindows or the window
// system) is hidden as Qt 3 hid it, keeping its window system window, which
// Qt 6's close would take down under the painting pass.
//
// Changes of a container's items (a widget added to a layout, a status bar,
// a wizard, a tab widget, made a main window's central widget) wait the same
// way while Qt walks those items: while the container, or a holder of the
// widget it takes, is measured or laid out (the stack also marks these, from
// the compat widgets' size hints, their Python overrides and the compat
// layouts' measures; a widget measured also marks its parent's items), while
// the container or a holder of the widget is resized, shown or asked to lay
// out, while Qt shows, hides or polishes the children of either one by one,
// while the window of the container or of the widget it takes is painted, and, for a
// widget that changes window (or is one), while focus or activation
// changes. Qt would otherwise read the item it is walking after the change
// freed it, or go on painting or notifying a window the change took down.
//
// A child event (a child added, polished or removed) goes on to the
// receiver's own handling even when a filter the toolkit's user wrote takes
// it: Qt 6's splitters, layouts, status bars and tool bars keep their lists
// of children from these events and would keep one that is gone, where Qt 3
// kept its widgets' children whatever a filter answered. The user's later
// filters do not see an event one of them took, as they would not have.
//
// Life cycle: one per process; `q3::applicationObject` points at it while it
// exists. Destroying it deletes the remaining top-level widgets first,
// except windows that another object owns and deletes itself (marked with
// the property `ownedWindowProperty`).
// Concurrency: GUI thread.
#pragma once

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "compat/core/q3objectops.h"

namespace q3 {

/// A true dynamic property of this name marks a top-level window that its
/// owner deletes: the application leaves it alone when it goes.
inline constexpr const char* ownedWindowProperty = "q3OwnedWindow";

/// Whether the destruction of `o` or of one of the objects holding it has
/// begun on this thread (compat widgets; see q3widgetops.cpp). Qt emits a
/// widget's destroyed() and deletes its children after its compat part went:
/// a child made then in the widget or in one of its children would join a
/// window half taken apart.
bool isGoing(const ::QObject* o);

namespace detail {
/// The argument vector given to Qt 6, made before Qt 6's application.
struct Qt6Arguments {
  Qt6Arguments(int& argc, char** argv);
  std::vector<std::string> strings;
  std::vector<char*> pointers;
  int count = 0;
};
}  // namespace detail

class QApplication : public ObjectBase<::QApplication> {
  Q_OBJECT

 public:
  /// Consumes Qt 3's own options (-style X, -style=X, -session X,
  /// -session=X, -reverse) from argc/argv, as Qt 3 did.
  QApplication(int& argc, char** argv);
  ~QApplication() override;

  /// Qt 3's closingDown(): true from the start of the application's
  /// destruction (which deletes its windows first), not only once Qt's own
  /// part goes. No widget may be made then: it would outlive the application.
  static bool closingDown() { return going_ || QCoreApplication::closingDown(); }

  /// Qt 3 virtual function: the widget whose closing ends the program.
  virtual void setMainWidget(::QWidget* widget);
  ::QWidget* mainWidget() const { return mainWidget_; }

  /// Asks each shown window to close, once, until one refuses (Qt 6 asks
  /// again from the start after each close, and never ends while a window
  /// that accepted stays shown: one already being hidden or destroyed).
  static void closeAllWindows();
  /// Runs a nested event loop until exit_loop; the loop's exit code.
  int enter_loop();
  /// Runs `loop` as enter_loop runs its own: exit_loop ends it while it is
  /// the innermost (a modal dialog's loop, as in Qt 3).
  int enter_loop(QEventLoop& loop);
  /// Ends the innermost loop that enter_loop runs.
  void exit_loop();
  int loopLevel() const { return int(loops_.size()); }

  static void processEvents(int maxMilliseconds);
  static void processEvents() { QCoreApplication::processEvents(); }
  /// Waits for at least one event and processes what has arrived.
  static void processOneEvent();

  /// Whether events wait: posted ones, window-system ones or due timers.
  static bool hasPendingEvents();
  /// Qt 3's user-interface effects (UI_General .. UI_FadeTooltip); other values are no effect.
  static bool isEffectEnabled(int effect);
  static void setEffectEnabled(int effect, bool enable = true);

  /// Qt 3 Windows version value of the system the program believes it runs on.
  static int winVersion();
  static void setReverseLayout(bool reverse);
  static bool reverseLayout();
  /// With `replace`, the current override cursor is replaced instead of stacked.
  static void setOverrideCursor(const QCursor& cursor, bool replace = false);
  /// `inform` is implied in Qt 6; a class name limits the font to that class.
  static void setFont(const QFont& font, bool inform = false, const char* className = nullptr);
  static void setPalette(const QPalette& palette, bool inform = false, const char* className = nullptr);

  /// Called instead of deleting the application when its deleteLater comes
  /// due, which is always inside a loop running on the application's own
  /// event dispatcher; the host deletes it once that loop has returned.
  /// Null: the application stays until its owner deletes it.
  static inline void (*deferredDelete)(QApplication* app) = nullptr;

  /// Called as each event's delivery begins and ends, on the thread that
  /// delivers it; null: nothing is called.
  static inline void (*deliveryBegins)() = nullptr;
  static inline void (*deliveryEnds)() = nullptr;

  bool notify(QObject* receiver, QEvent* e) override;
  /// Whether Qt is inside `widget` (see the file comment), so that it must
  /// not go or lose its window system window yet.
  bool isInUse(const ::QWidget* widget) const;
  /// Runs `work` at once when `widget` is not in use, else from the event
  /// loop once it is not, unless `widget` is gone by then.
  void whenUnused(::QWidget* widget, std::function<void()> work);
  /// Runs `change`, which hands `moved` (may be null) to `container` or
  /// rebuilds the container's items, at once when Qt is not inside either
  /// of them, else from the event loop once it is out (see the file
  /// comment), unless `container` is gone by then.
  void whenChangeable(::QWidget* container, ::QWidget* moved, std::function<void()> change);
  /// Marks `what` (a widget or a layout) as measured or laid out while the
  /// returned count is held: Qt walks its items and may call out to
  /// the toolkit's user for each.
  void beginMeasuring(const QObject* what);
  void endMeasuring(const QObject* what);
  /// Marks `widget` and what it holds as in use while a direct call works
  /// on it (see q3::Working).
  void beginWorking(const ::QWidget* widget);
  void endWorking(const ::QWidget* widget);

  /// For a filter of the toolkit's user that takes `e`: true when `e` is a
  /// child event `notify` delivers, which is then marked as taken and goes
  /// on (see the file comment); false for any other event, which the filter
  /// stops.
  static bool passTakenChildEvent(const QEvent* e);
  /// Whether a filter of the toolkit's user took `e`, a child event on its
  /// way to its receiver: the user's later filters do not see it.
  static bool childEventTaken(const QEvent* e) {
    const QEvent::Type t = e->type();
    return (t == QEvent::ChildAdded || t == QEvent::ChildPolished || t == QEvent::ChildRemoved) && isTaken(e);
  }

 public slots:
  /// Qt 3's quit(): exit(0), without asking the windows to close (Qt 6 asks;
  /// event() answers its request). Outside the event loop it does nothing, so
  /// no later loop finds itself ended.
  static void quit() { QCoreApplication::quit(); }

 signals:
  void guiThreadAwake();
  /// The deferred deletion of `widget` waits until Qt is out of it (see the
  /// file comment); a loop a widget runs for itself without making it a
  /// parent (a menu of its own) ends here, as the deletion would have ended it.
  void deletionHeld(::QWidget* widget);

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  explicit QApplication(detail::Qt6Arguments* args);
  static bool isTaken(const QEvent* e);

  static inline bool going_ = false;  // the application's destructor has begun
  std::unique_ptr<detail::Qt6Arguments> args_;
  QPointer<::QWidget> mainWidget_;
  QMetaObject::Connection mainWidgetGone_, mainDialogDone_;
  bool deliveringClose_ = false;
  std::vector<QEventLoop*> loops_;

  /// What Qt is inside, as `notify` delivers an event: a widget (and so
  /// the widgets holding it), a window (and so all its widgets, a painted one
  /// its repaints too), or every widget (`object` left null).
  struct InUse {
    enum Kind { Widget, Window, Painting, Every, Measuring };
    const QObject* key;              // what the entry names, for comparison only
    QPointer<const QObject> object;  // the same while it exists (null when measuring)
    Kind kind;
    int type = QEvent::None;  // the event delivered
    // Measuring a widget: its parent, whose layout may be what measures it
    // (for comparison only).
    const QObject* holder = nullptr;
    /// Whether `w` (a widget, or an object of a widget's own) must stay.
    bool keeps(const QObject* w) const;
  };
  /// What waits for Qt to be out of the `key` of the stack's entry that kept
  /// it back: an event (handed on to `receiver`) or work (run while
  /// `receiver` exists).
  struct Held {
    const QObject* key;
    QPointer<QObject> receiver;
    std::unique_ptr<QEvent> event;
    std::function<void()> work;
  };
  bool deliverInUse(QObject* receiver, QEvent* e, const QObject* object, InUse::Kind kind);
  /// The entry of the stack that a change of `container`'s items waits
  /// for (the outermost), or null.
  const InUse* blockingChange(const ::QWidget* container, const ::QWidget* moved) const;
  bool isPainting(const QObject* window) const;
  /// Closes `w`, whose window is being painted, for the window system
  /// window's close event `e` (see closeWhilePainted's comment).
  bool closeWhilePainted(::QWidget* w, QEvent* e);
  /// The entry of the stack that keeps `w`, the outermost (it ends last), or null.
  const InUse* keeping(const QObject* w) const;
  /// Keeps back the deferred deletion of `receiver` (a widget, or an object
  /// of a widget's own) while the stack keeps it; whether it did.
  bool holdDeletion(QObject* receiver);
  /// The innermost entry of a call working on a widget (see beginWorking), or null.
  const InUse* innermostWorking() const;
  bool holdRepaint(QObject* receiver, QEvent* e);
  bool isHeld(const QObject* receiver, QEvent::Type type) const;
  /// Ends the innermost entry of `kind` that names `what` and was not made
  /// for an event, then hands on what waited for it.
  void endEntry(const QObject* what, InUse::Kind kind);
  void releaseHeld(const QObject* key);
  std::vector<InUse> inUse_;
  int painting_ = 0;  // paint events among inUse_
  std::vector<Held> held_;
};

/// The application object while it exists, else null (Qt 3's qApp variable).
extern QApplication* applicationObject;

}  // namespace q3
