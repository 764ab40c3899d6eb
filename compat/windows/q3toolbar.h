// q3::QToolBar: Qt 3's tool bar, a dock window of a main window.
//
// Overview: every child widget (tool buttons, combo boxes, ...) joins the
// bar's row (or column, in a left or right dock) in creation order;
// addSeparator adds a line, clear deletes the children, the label is the
// carrier's title. A tool bar made with a main window docks itself there
// through the window's virtual addDockWindow (dockInMainWindow, which a
// caller runs once the bar is whole: Qt 3 called the virtual from inside
// the constructor, on a half-built object).
// Implementation: the dock window's box layout; children join after a
// posted step (q3::ChildQueue), as in q3::QHBox.
// Life cycle: a widget; its children are its own.
// Concurrency: GUI thread.
#pragma once

#include <QPointer>
#include <QString>

#include "compat/q3childqueue.h"
#include "compat/windows/q3dockwindow.h"

namespace q3 {

class QMainWindow;

class QToolBar : public QDockWindow {
  Q_OBJECT

 public:
  /// Docked at `dock` of `mainWindow` (a Qt 3 Dock value) by dockInMainWindow.
  QToolBar(const QString& label, QMainWindow* mainWindow, int dock = 2, bool newLine = false,
           const char* name = nullptr);
  /// A child of `parent`; docked in `mainWindow` at the top when that is the parent.
  QToolBar(const QString& label, QMainWindow* mainWindow, ::QWidget* parent, bool newLine = false,
           const char* name = nullptr, unsigned flags = 0);
  explicit QToolBar(QMainWindow* parent = nullptr, const char* name = nullptr);

  /// Docks the bar as its constructor asked (once; nothing without a main window).
  void dockInMainWindow();

  void addSeparator();
  QMainWindow* mainWindow() const;

  virtual void setStretchableWidget(::QWidget* w);
  virtual void setLabel(const QString& label);
  virtual void clear();
  QString label() const { return label_; }

  QSize minimumSize() const;
  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

 protected:
  void childEvent(QChildEvent* e) override;
  bool event(QEvent* e) override;
  void addPendingChildren();

 private:
  enum DockRequest { None, Labelled, Unlabelled };

  QPointer<QMainWindow> mainWindow_;
  QString label_;
  int dock_ = 2;
  bool newLine_ = false;
  DockRequest request_ = None;
  ChildQueue children_;
};

}  // namespace q3
