// The Qt 3 part of every compat widget.
//
// Overview: `WidgetOps` declares the Qt 3 QWidget virtual functions that Qt 6
// no longer has or no longer calls virtually, keeps the Qt 3-only widget
// state, and implements each Qt 3 default over the Qt 6 widget it belongs to.
// `WidgetBase<B>` joins it to a Qt 6 widget class B and routes Qt 6's own
// calls (setVisible, the polish event, activation changes) to the Qt 3
// virtual functions, so that an override in a derived class is reached.
//
// Implementation: a mixin next to the Qt 6 base, not a base of it, because
// Qt 3 siblings have unrelated Qt 6 bases. The mixin holds a pointer to its
// widget; the template resolves every name both sides have in favour of the
// Qt 3 virtual. A Qt 3 default that must run Qt 6's own code sets `routing_`
// first, so the template's route passes the call straight to Qt 6.
//
// Life cycle: part of the widget object; created and destroyed with it.
// Concurrency: GUI thread only, as every widget.
#pragma once

#include <QCursor>
#include <QEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include "compat/core/q3colorgroup.h"
#include "compat/core/q3objectops.h"

namespace q3 {

// Qt keeps a widget's rectangle as two corners, the far one at pos + size - 1,
// and adds them up in int. With sizes within QWIDGETSIZE_MAX (as Qt bounds
// them) and positions within this limit either way, every corner of every
// size the widget may take is an int.
constexpr int kWidgetPositionLimit = INT_MAX - QWIDGETSIZE_MAX;
inline int widgetPosition(int v) { return std::clamp(v, -kWidgetPositionLimit, kWidgetPositionLimit); }

// Qt 3 kept every widget within 32767 x 32767, its coordinate range:
// maximumSize() starts there, and resize, setGeometry and the size limits
// are cut to it. Natively a maximum of 32767 or more stays Qt 6's own
// QWIDGETSIZE_MAX, which Qt 6's layouts read as "no maximum set" (they then
// keep a widget's size policy, which any other maximum overrides).
constexpr int kWidgetSizeMax = 32767;
inline int widgetSize(int v) { return std::clamp(v, 0, kWidgetSizeMax); }
inline QSize widgetSize(const QSize& s) { return QSize(widgetSize(s.width()), widgetSize(s.height())); }
/// A maximum width or height as Qt 3 took it, for Qt 6.
inline int widgetMaximum(int v) { return v >= kWidgetSizeMax ? QWIDGETSIZE_MAX : std::max(v, 0); }
// A window is cut further: Qt 6 keeps a backing store of a window's whole
// size (4 bytes a pixel, 4 GiB at 32767 x 32767) and fills it at each paint.
constexpr int kWindowSizeMax = 8192;

class WidgetOps : public ObjectOps {
 public:
  explicit WidgetOps(::QWidget* self) : ObjectOps(self), self_(self) {}
  /// Ends the painters still drawing into the overlay, which goes with it.
  virtual ~WidgetOps();
  WidgetOps(const WidgetOps&) = delete;
  WidgetOps& operator=(const WidgetOps&) = delete;

  ::QWidget* widget() const { return self_; }

  // Qt 3 virtual functions. Integer constants are Qt 3 values.
  virtual void show();
  virtual void hide();
  virtual void polish();
  virtual void windowActivationChange(bool oldActive);
  virtual void destroy(bool destroyWindow = true, bool destroySubWindows = true);
  virtual void showNormal();
  virtual void showMaximized();
  virtual void showMinimized();
  virtual void setUpdatesEnabled(bool enable);
  virtual void setFocus();
  virtual void setMouseTracking(bool enable);
  virtual void setIcon(const QPixmap& icon);
  virtual void setCaption(const QString& caption);
  virtual void setGeometry(int x, int y, int w, int h);
  virtual void resize(int w, int h);
  virtual void move(int x, int y);
  virtual void setEnabled(bool enable);
  virtual void setAcceptDrops(bool on);
  virtual bool close(bool alsoDelete);
  virtual void setFocusPolicy(int policy);
  virtual void setActiveWindow();
  virtual void setBackgroundMode(int mode);
  virtual void adjustSize();
  virtual void setCursor(const QCursor& cursor);
  virtual void setFont(const QFont& font);
  virtual void setPaletteBackgroundColor(const QColor& color);
  virtual void setPalette(const QPalette& palette);

  /// The size a call may give the widget: within kWidgetSizeMax, and
  /// within kWindowSizeMax for a window.
  QSize allowedSize(int w, int h) const;
  /// Cuts a widget larger than kWidgetSizeMax, or a window larger than
  /// kWindowSizeMax, (whatever made it so: an adjustSize, a layout's
  /// minimum, a child made a window, Qt 6 sizing a shown child to its size
  /// hint) to that size, its minimum size too, which Qt lets win over the
  /// maximum; true if it was larger.
  bool cutSize();

  // Qt 3's forwarding overloads: they reach the virtual functions above.
  void resize(const QSize& s) { resize(s.width(), s.height()); }
  void move(const QPoint& p) { move(p.x(), p.y()); }
  void setGeometry(const QRect& r) { self_->setGeometry(r); }
  bool close() { return close(false); }
  void setDisabled(bool disable) { setEnabled(!disable); }

  // Qt 3-only state and renamed Qt 6 functions.
  QString caption() const;
  /// The icon set with setIcon, or null (Qt 6 falls back to the application's).
  const QPixmap* icon() const { return icon_ ? &*icon_ : nullptr; }
  const QCursor& cursor() const;
  int focusPolicy() const;
  int backgroundMode() const { return backgroundMode_; }
  void setBackgroundMode(int mode, int visualMode);
  void setPaletteForegroundColor(const QColor& color);
  const QColor& paletteForegroundColor() const;
  const QColor& paletteBackgroundColor() const;
  /// The colour group of the widget's current palette group, as a copy.
  QColorGroup colorGroup() const;
  bool isTopLevel() const { return self_->isWindow(); }
  ::QWidget* topLevelWidget() const { return self_->window(); }
  /// Qt 3's state word: kept here only, never Qt 6's internal state.
  unsigned testWState(unsigned bits) const { return wstate_ & bits; }
  void setWState(unsigned bits) { wstate_ |= bits; }
  void clearWState(unsigned bits) { wstate_ &= ~bits; }
  /// Qt 3 drew straight onto the window; Qt 6 paints only in paint events,
  /// so the text is drawn over the widget at its next paint.
  void drawText(int x, int y, const QString& text);
  void drawText(const QPoint& p, const QString& text) { drawText(p.x(), p.y(), text); }
  /// Where painting outside a paint event goes: a transparent layer of the
  /// widget's size, drawn over the widget at each paint. It keeps what
  /// successive painters drew, as Qt 3's window did, until the widget is
  /// repainted for a reason of its own (an update, an expose), which in Qt 3
  /// erased the window.
  QPixmap* overlay();
  /// A painter drew into the overlay: show it at the next paint, keeping it.
  void overlayChanged() {
    overlayAsked_ = true;
    self_->update();
  }

 protected:
  // Qt 6's protected code, reached through the template.
  virtual void qt6Polish(QEvent* e) = 0;
  /// Delivers a close event to the widget's own handler; true if accepted.
  virtual bool qt6CloseEvent(QEvent* e) = 0;
  virtual void qt6ChangeEvent(QEvent* e) = 0;
  virtual void qt6Destroy(bool destroyWindow, bool destroySubWindows) = 0;
  void destroyNow(bool destroyWindow, bool destroySubWindows);
  /// A hide Qt 6 asks for: Qt 3's hide() decides, but an open pop-up goes.
  void hideForQt();
  /// Once Qt 6 has shown the widget: a hide asked while it did loses, and
  /// a window closed meanwhile is shown whole.
  void shownWhole();

  /// Draws the overlay (after the widget's own painting) when painting into
  /// it asked for this paint; any other paint clears it.
  void paintOverlay();
  bool hasOverlay() const { return !overlay_.isNull(); }

  friend class WindowGoing;

  ::QWidget* const self_;
  bool routing_ = false;            // a Qt 3 default is running Qt 6's own code
  bool polishing_ = false;          // show() is calling polish()
  bool regaining_ = false;          // shownWhole() is showing a window again
  static int eventDepth_;           // events being delivered to compat widgets
  static int destroyDepth_;         // destroyNow calls running
  QEvent* pendingEvent_ = nullptr;  // the Qt 6 event a routed call came from

 private:
  std::optional<QPixmap> icon_;
  mutable QCursor cursor_;
  int backgroundMode_ = 12;  // PaletteBackground
  unsigned wstate_ = 0;
  QPixmap overlay_;
  bool overlayAsked_ = false;  // painting into the overlay asked for the next paint
};

/// Qt is measuring or laying out `what` (a widget or a layout, or nothing)
/// while this lives, walking its items; changes of them wait (see
/// whenChangeable).
class Measuring {
 public:
  explicit Measuring(const QObject* what);
  ~Measuring();
  Measuring(const Measuring&) = delete;
  Measuring& operator=(const Measuring&) = delete;

 private:
  const QObject* what_;
  bool marked_;
};

/// Qt works on `widget` in a direct call while this lives (a window state
/// change asking the size hint, where a handler may run the event loop): its
/// deletion and the loss of its window system window wait, as they do while
/// Qt delivers one of its events, and so do those of the widgets it holds,
/// whose lists of children Qt walks as it shows or polishes them.
class Working {
 public:
  explicit Working(const ::QWidget* widget);
  ~Working();
  Working(const Working&) = delete;
  Working& operator=(const Working&) = delete;

 private:
  const ::QWidget* widget_;
  bool marked_;
};

/// Runs `change`, which hands `moved` (or nothing) to `container` or
/// rebuilds its items, now, or once Qt has finished walking them (see
/// q3::QApplication::whenChangeable); at once without an application.
void whenChangeable(::QWidget* container, ::QWidget* moved, std::function<void()> change);

/// Qt takes the window system window of `window` down while this lives (an
/// accepted close, a destroy). It hides the window first, and a handler of
/// that hide may show it again: Qt would then go on taking the window down
/// under a widget left shown, which paints through windows it no longer has.
/// A show of the window asked meanwhile waits until the window is down, and
/// then, from the event loop, gives it a new one; a window left shown
/// without one anyway is hidden and shown again at once. A pop-up stays closed:
/// Qt closes the open pop-ups until none is left (as another window shows),
/// and would close it again and again.
class WindowGoing {
 public:
  explicit WindowGoing(::QWidget* window);
  ~WindowGoing();
  WindowGoing(const WindowGoing&) = delete;
  WindowGoing& operator=(const WindowGoing&) = delete;

  /// Whether `w`'s show must wait; if so, it is noted to run later.
  static bool deferShow(::QWidget* w);

 private:
  const QPointer<::QWidget> window_;
};

/// The mixin of a compat widget, or null for a plain Qt 6 widget.
WidgetOps* widgetOps(::QWidget* w);
const WidgetOps* widgetOps(const ::QWidget* w);
/// A window that is about to become another widget's child loses its window
/// system window (and its children's) first, as Qt 3's reparent made a new
/// one: Qt 6 would go on delivering the old window's events after the
/// widget has gone. Anything else is left alone.
void dropNativeWindow(::QWidget* w);

/// Joins a Qt 6 widget class to the Qt 3 widget part (see the file comment).
template <class B>
class WidgetBase : public B, public WidgetOps {
 public:
  template <class... A>
  requires(!(std::is_base_of_v<WidgetOps, std::remove_cvref_t<A>> || ...)) explicit WidgetBase(A&&... args)
      : B(std::forward<A>(args)...), WidgetOps(this) {}

  /// A window still shown when it goes is hidden here, while it is whole.
  /// Qt 6 would hide it from inside its own destructor, where the hide events
  /// of its children (and what their handlers do, such as making widgets in
  /// it) would meet a window half taken apart.
  ~WidgetBase() override {
    if (B::isWindow() && B::isVisible()) B::setVisible(false);
  }

  using ObjectOps::name;
  using ObjectOps::setName;
  using WidgetOps::adjustSize;
  using WidgetOps::close;
  using WidgetOps::cursor;
  using WidgetOps::destroy;
  using WidgetOps::focusPolicy;
  using WidgetOps::hide;
  using WidgetOps::move;
  using WidgetOps::resize;
  using WidgetOps::setAcceptDrops;
  using WidgetOps::setCursor;
  using WidgetOps::setDisabled;
  using WidgetOps::setEnabled;
  using WidgetOps::setFocus;
  using WidgetOps::setFocusPolicy;
  using WidgetOps::setFont;
  using WidgetOps::setGeometry;
  using WidgetOps::setIcon;
  using WidgetOps::setMouseTracking;
  using WidgetOps::setPalette;
  using WidgetOps::setUpdatesEnabled;
  using WidgetOps::show;
  using WidgetOps::showMaximized;
  using WidgetOps::showMinimized;
  using WidgetOps::showNormal;

  // Measuring the widget walks the items of its layout.
  QSize sizeHint() const override {
    Measuring m(this);
    return B::sizeHint();
  }
  QSize minimumSizeHint() const override {
    Measuring m(this);
    return B::minimumSizeHint();
  }
  int heightForWidth(int w) const override {
    Measuring m(this);
    return B::heightForWidth(w);
  }

  /// Every Qt 6 show and hide passes here: Qt 3's show() and hide() decide.
  void setVisible(bool visible) override {
    if (routing_) {
      B::setVisible(visible);
      if (visible) shownWhole();
      return;
    }
    // Qt may be walking the parent's children or items: changes of them
    // that the virtual asks wait until it returns.
    Measuring m(B::parentWidget());
    if (visible)
      show();
    else
      hideForQt();
  }

 protected:
  /// Sets the Qt 3 name and widget flags of a new widget.
  void initQt3(const char* name, unsigned flags);

  bool event(QEvent* e) override {
    struct Depth {
      Depth() { ++eventDepth_; }
      ~Depth() { --eventDepth_; }
    } depth;
    // A close request from the window system: Qt 3 asked the virtual close().
    if (e->type() == QEvent::Close && e->spontaneous() && !routing_ && this->isWindow()) {
      pendingEvent_ = e;
      const bool closed = close(false);
      pendingEvent_ = nullptr;
      e->setAccepted(closed);
      return true;
    }
    // A widget or window grown past its bound is cut before anything paints
    // it (a style may fill a picture of its whole size); the cut's own
    // resize event replaces this one.
    if (e->type() == QEvent::Resize && cutSize()) return true;
    if (e->type() == QEvent::Polish && !routing_) {
      pendingEvent_ = e;
      polish();
      pendingEvent_ = nullptr;
      return true;
    }
    const bool result = B::event(e);
    if (e->type() == QEvent::Paint && hasOverlay()) paintOverlay();
    return result;
  }

  void changeEvent(QEvent* e) override {
    if (e->type() == QEvent::ActivationChange && !routing_) {
      pendingEvent_ = e;
      windowActivationChange(!this->isActiveWindow());
      pendingEvent_ = nullptr;
      return;
    }
    B::changeEvent(e);
  }

  void qt6Polish(QEvent* e) override { B::event(e); }
  bool qt6CloseEvent(QEvent* e) override {
    B::event(e);
    return e->isAccepted();
  }
  void qt6ChangeEvent(QEvent* e) override { B::changeEvent(e); }
  void qt6Destroy(bool w, bool sub) override { B::destroy(w, sub); }
};

void applyQt3NameAndFlags(::QWidget* w, const char* name, unsigned flags);

template <class B>
void WidgetBase<B>::initQt3(const char* name, unsigned flags) {
  applyQt3NameAndFlags(this, name, flags);
}

}  // namespace q3
