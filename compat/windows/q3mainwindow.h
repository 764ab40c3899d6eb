// q3::QMainWindow: Qt 3's main window over Qt 6's QMainWindow.
//
// Overview: a menu bar, a status bar (both made on first request, or
// adopted when the application made one as the window's child), one
// central widget, and dock windows in the four dock areas, torn off,
// minimised (hidden) or unmanaged. Tool bars can be dragged from one area
// to another with the mouse unless the window's dock windows are not
// movable; setDockEnabled keeps dock windows out of an area. The
// Qt 3 virtuals setCentralWidget, setDockEnabled, addDockWindow (the
// labelled form), isCustomizable, setDockWindowsMovable and customize are
// virtual here; the dock-area menu offers "Customize..." when
// isCustomizable says so, and lists the dock windows that are appropriate
// unless the dock menu is disabled. dockWindowPositionChanged follows each
// change of dock, by moveDockWindow or by the user dragging or tearing off.
// Implementation: each docked frame sits in a carrier, a Qt 6 tool bar (for
// tool bars) or dock widget (for other dock windows), which Qt 6's own
// docking moves; the carrier is deleted when its frame leaves it or dies.
// Life cycle: a widget; Qt 3's rule that a replaced central widget is not
// deleted is kept (it stays a hidden child).
// Concurrency: GUI thread.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <vector>

#include "compat/q3widgetops.h"

class QMenuBar;
class QStatusBar;

namespace q3 {

class QDockWindow;
class QToolBar;
class QToolTipGroup;

class QMainWindow : public WidgetBase<::QMainWindow> {
  Q_OBJECT

 public:
  /// Qt 3's Dock values.
  enum Dock {
    DockUnmanaged = 0,
    DockTornOff = 1,
    DockTop = 2,
    DockBottom = 3,
    DockRight = 4,
    DockLeft = 5,
    DockMinimized = 6
  };

  explicit QMainWindow(::QWidget* parent = nullptr, const char* name = nullptr, unsigned flags = 1);

  /// The window's menu bar (a q3::QMenuBar), made when it has none.
  ::QMenuBar* menuBar();
  /// The window's status bar (a q3::QStatusBar), made when it has none; it
  /// shows the group texts of the window's tool-tip group.
  ::QStatusBar* statusBar();
  /// The window's tool-tip group, made on first use (a child of the window).
  QToolTipGroup* toolTipGroup();

  virtual void setCentralWidget(::QWidget* w);
  ::QWidget* centralWidget() const { return ::QMainWindow::centralWidget(); }

  virtual void setDockEnabled(int dock, bool enable);
  virtual void setDockEnabled(QDockWindow* dw, int dock, bool enable);
  bool isDockEnabled(int dock) const;
  bool isDockEnabled(QDockWindow* dw, int dock) const;

  virtual void addDockWindow(QDockWindow* dw, const QString& label, int dock = DockTop, bool newLine = false);
  /// The unlabelled form, which is not virtual.
  void addDockWindow(QDockWindow* dw, int dock = DockTop, bool newLine = false);
  void moveDockWindow(QDockWindow* dw, int dock);
  void removeDockWindow(QDockWindow* dw);
  /// Where `dw` is docked now (-1 when it is not one of the window's).
  int dockOf(QDockWindow* dw) const;

  virtual bool isCustomizable() const;
  Q_SLOT virtual void customize();
  Q_SLOT virtual void setDockWindowsMovable(bool enable);
  bool dockWindowsMovable() const { return movable_; }
  Q_SLOT void setToolBarsMovable(bool enable) { setDockWindowsMovable(enable); }

  bool usesBigPixmaps() const { return bigPixmaps_; }
  bool usesTextLabel() const { return textLabels_; }
  bool isDockMenuEnabled() const { return dockMenu_; }
  /// Whether the dock-area menu lists `dw` (true for one it does not manage).
  bool appropriate(QDockWindow* dw) const;
  /// Each announces a change with its signal, to the tool buttons and
  /// others that follow the window's choice.
  Q_SLOT virtual void setUsesBigPixmaps(bool enable);
  Q_SLOT virtual void setUsesTextLabel(bool enable);
  Q_SLOT virtual void setDockMenuEnabled(bool enable);
  Q_SLOT virtual void setAppropriate(QDockWindow* dw, bool appropriate);
  /// Enters What's This mode.
  Q_SLOT void whatsThis();

 signals:
  void pixmapSizeChanged(bool bigPixmaps);
  void usesTextLabelChanged(bool textLabels);
  /// A dock window went to another dock (an area, torn off, minimised).
  void dockWindowPositionChanged(QDockWindow* dw);
  /// The same, for tool bars only.
  void toolBarPositionChanged(QToolBar* toolBar);

 protected:
  ::QMenu* createPopupMenu() override;
  void childEvent(QChildEvent* e) override;

 private:
  void setCentralWidgetNow(::QWidget* w);
  struct Docked {
    QPointer<QDockWindow> frame;
    int dock;
    unsigned disabled;  // Dock values (bits) the frame may not go to
    bool appropriate = true;
  };
  Docked* find(QDockWindow* dw);
  const Docked* find(QDockWindow* dw) const;
  void place(Docked& d, bool newLine);
  /// Takes the dock `dw` is in now; a change emits the position signals.
  void noteDock(QDockWindow* dw);
  /// Tells the frame its place and, when it `moved`, the window's slots.
  void announceDock(QDockWindow* dw, int dock, bool moved);
  void applyAllowedAreas(Docked& d);

  void showTipsIn(::QStatusBar* bar);
  void connectTips();

  std::vector<Docked> docked_;
  QPointer<QToolTipGroup> tips_;
  QPointer<::QStatusBar> tipBar_;  // the bar tips_ shows its texts in
  unsigned disabled_ = 0;
  bool movable_ = true;
  bool bigPixmaps_ = false;
  bool textLabels_ = false;
  bool dockMenu_ = true;
};

}  // namespace q3
