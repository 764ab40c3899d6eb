// q3::QDockWindow: Qt 3's movable frame that a main window docks.
//
// Overview: a frame with a box layout (horizontal or vertical, following the
// orientation of the dock area it sits in) and two stretchability flags.
// Implementation: a Qt 6 QFrame. A main window docks it inside a carrier of
// its own, a Qt 6 tool bar or dock widget that Qt 6's main window moves
// between its areas; the carrier follows the frame's label and flags and
// goes when the frame goes. orientationChanged, placeChanged and
// visibilityChanged follow what the main window and the user did to it.
// Life cycle: a widget; a docked frame is a child of its carrier.
// Concurrency: GUI thread.
#pragma once

#include <QBoxLayout>
#include <QFrame>
#include <QPointer>

#include "compat/qt3constants.h"
#include "compat/widgets/q3frameops.h"

namespace q3 {

class QDockWindow : public FrameBase<::QFrame> {
  Q_OBJECT

 public:
  enum Place { InDock = 0, OutsideDock = 1 };

  explicit QDockWindow(int place = InDock, ::QWidget* parent = nullptr, const char* name = nullptr, unsigned flags = 0);

  virtual void setVerticallyStretchable(bool b);
  virtual void setHorizontallyStretchable(bool b);
  bool isVerticallyStretchable() const { return vStretch_; }
  bool isHorizontallyStretchable() const { return hStretch_; }

  Qt::Orientation orientation() const { return orientation_; }
  /// Lays the frame out along `o`; a change emits orientationChanged.
  void setOrientation(Qt::Orientation o);
  /// Qt 3's values and plain widgets, spelt as Qt 3 spelt them in signal
  /// and slot signatures.
  using Orientation = qt3::Orientation;
  using QWidget = ::QWidget;
  Q_SLOT void setOrientation(Orientation o) { setOrientation(orientationToQt6(o)); }

  Place place() const { return place_; }
  /// Where its main window has put the frame; a change emits placeChanged.
  void setPlace(Place p);
  /// Qt 3's slots: tear the frame off its main window's docks, or dock it
  /// back where it was. The widget of undock(QWidget*) is not used: the
  /// frame stays its main window's.
  Q_SLOT void undock(QWidget* w);
  Q_SLOT void undock() { undock(nullptr); }
  Q_SLOT void dock();
  QBoxLayout* boxLayout() const { return layout_; }

  /// The Qt 6 widget that holds the frame in a main window (null when none);
  /// a new carrier is deleted (posted) when the frame goes. The main window
  /// takes the frame out of an old one and deletes it.
  ::QWidget* carrier() const { return carrier_; }
  void setCarrier(::QWidget* carrier);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  /// Qt 3's minimumSize: the widget's minimum, grown to the layout's.
  QSize minimumSize() const;

 signals:
  void orientationChanged(Orientation o);
  void placeChanged(QDockWindow::Place p);
  void visibilityChanged(bool visible);

 protected:
  void updateStretch();
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  QBoxLayout* layout_;
  Qt::Orientation orientation_ = Qt::Horizontal;
  bool hStretch_ = false;
  bool vStretch_ = false;
  Place place_ = InDock;
  int lastDock_ = -1;  // the main window's dock it was last docked in
  QPointer<::QWidget> carrier_;
};

}  // namespace q3
