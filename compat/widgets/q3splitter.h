// q3::QSplitter: Qt 3's splitter over Qt 6's, with Qt 3's orientation values
// and resize modes.
//
// Overview: child widgets join the splitter as they are made (Qt 6's own
// rule); setOrientation and setResizeMode are Qt 3's virtual functions.
// Implementation: a resize mode is kept per widget and becomes the widget's
// Qt 6 stretch factor: Stretch 1, KeepSize and FollowSizeHint 0, so only the
// widgets that stretch take up a change of size. Until a mode is set the
// splitter leaves Qt 6's shares alone.
// Life cycle: the modes are keyed by QPointer; a deleted widget drops out.
// Concurrency: GUI thread.
#pragma once

#include <QPointer>
#include <QSplitter>

#include <vector>

#include "compat/widgets/q3frameops.h"

namespace q3 {

class QSplitter : public FrameBase<::QSplitter> {
  Q_OBJECT

 public:
  enum ResizeMode { Stretch = 0, KeepSize = 1, FollowSizeHint = 2 };

  explicit QSplitter(::QWidget* parent = nullptr, const char* name = nullptr);
  QSplitter(int orientation, ::QWidget* parent = nullptr, const char* name = nullptr);

  // Qt 3's virtual functions, in Qt 3 values.
  virtual void setOrientation(int orientation);
  virtual void setResizeMode(::QWidget* w, int mode);
  /// Qt 3's orientation value.
  int qt3Orientation() const;

 protected:
  void childEvent(QChildEvent* e) override;

 private:
  void applyModes();

  struct Mode {
    QPointer<::QWidget> widget;
    int mode;
  };
  std::vector<Mode> modes_;
};

}  // namespace q3
