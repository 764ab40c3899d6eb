// q3::QApplication: Qt 3's application object over Qt 6's.
//
// Overview: Qt 3's command-line options, its main widget (closing it ends
// the program; closing the last window does not), nested event loops
// (enter_loop/exit_loop), the top-level widgets destroyed with the
// application, quit() as exit(0), and the renamed or changed static settings.
// Painting is kept whole across event loops that paint handlers enter.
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
// Qt 6 paints a window in one pass over its backing store, which it may
// resize and whose widget lists it walks, and it is not reentrant: a paint
// handler that runs an event loop (processEvents, enter_loop, a modal
// dialog) would let that loop repaint the same window or delete widgets of
// it under the pass still running. `notify` keeps the windows whose widgets
// are being painted; meanwhile their repaint requests and exposures, and the
// deferred deletions of their widgets and of widgets holding them, are kept
// back and handed on once the window's painting is over. Qt 3 painted each
// widget on its own, so nothing a program can see changes but the moment.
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

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "compat/core/q3objectops.h"

namespace q3 {

/// A true dynamic property of this name marks a top-level window that its
/// owner deletes: the application leaves it alone when it goes.
inline constexpr const char* ownedWindowProperty = "q3OwnedWindow";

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

  /// Qt 3 virtual function: the widget whose closing ends the program.
  virtual void setMainWidget(::QWidget* widget);
  ::QWidget* mainWidget() const { return mainWidget_; }

  /// Runs a nested event loop until exit_loop; the loop's exit code.
  int enter_loop();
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

  bool notify(QObject* receiver, QEvent* e) override;
  /// Whether a paint event is being delivered to a widget of `window`.
  bool isPainting(const ::QWidget* window) const;
  /// Runs `work` at once when `window` is not being painted, else from the
  /// event loop once it is, unless `context` is gone by then.
  void whenPainted(const ::QWidget* window, QObject* context, std::function<void()> work);

 public slots:
  /// Qt 3's quit(): exit(0), without asking the windows to close (Qt 6 asks;
  /// event() answers its request). Outside the event loop it does nothing, so
  /// no later loop finds itself ended.
  static void quit() { QCoreApplication::quit(); }

 signals:
  void guiThreadAwake();

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  explicit QApplication(detail::Qt6Arguments* args);

  std::unique_ptr<detail::Qt6Arguments> args_;
  QPointer<::QWidget> mainWidget_;
  QMetaObject::Connection mainWidgetGone_, mainDialogDone_;
  bool deliveringClose_ = false;
  std::vector<QEventLoop*> loops_;

  /// What waits for a window's painting to be over: an event kept back
  /// (handed on to `receiver`) or work (run while `receiver` exists).
  struct Held {
    const ::QWidget* window;
    QPointer<QObject> receiver;
    std::unique_ptr<QEvent> event;
    std::function<void()> work;
  };
  bool notifyPainting(::QWidget* receiver, QEvent* e);
  bool holdWhilePainting(QObject* receiver, QEvent* e);
  void releaseHeld(const ::QWidget* window);
  std::vector<const ::QWidget*> painting_;  // one entry per paint event being delivered
  std::vector<Held> held_;
};

/// The application object while it exists, else null (Qt 3's qApp variable).
extern QApplication* applicationObject;

}  // namespace q3
