// q3::QIconSet: Qt 3's icon set (pixmaps of one icon in two sizes, three
// modes and two states) over a Qt 6 QIcon.
//
// Overview: keeps the pixmaps the application set, slot by slot, and
// generates the missing ones (scaled, disabled, active) as Qt 3 did; `icon()`
// hands the set to Qt 6 widgets.
// Implementation: a 2 x 3 x 2 table of pixmaps plus the base pixmap.
// Life cycle: a value class; copies are independent.
// Concurrency: GUI thread (pixmaps).
#pragma once

#include <QIcon>
#include <QPixmap>

namespace q3 {

class QIconSet {
 public:
  enum Size { Automatic = 0, Small = 1, Large = 2 };
  /// The same values as Qt 6's QIcon::Mode and QIcon::State.
  enum Mode { Normal = 0, Disabled = 1, Active = 2 };
  enum State { On = 0, Off = 1 };

  QIconSet() = default;
  explicit QIconSet(const QPixmap& pixmap, Size size = Automatic);
  QIconSet(const QIconSet&) = default;
  QIconSet& operator=(const QIconSet&) = default;
  virtual ~QIconSet() = default;

  /// Qt 3 virtual function: sets the pixmap of one slot.
  virtual void setPixmap(const QPixmap& pixmap, Size size, Mode mode = Normal, State state = Off);
  /// Loads the file and hands the pixmap to the virtual function.
  void setPixmap(const QString& fileName, Size size, Mode mode = Normal, State state = Off);
  /// Replaces the whole set by one pixmap.
  void reset(const QPixmap& pixmap, Size size);

  /// The base pixmap the set was made from.
  QPixmap pixmap() const { return base_; }
  /// The pixmap of a slot, generated from the others when it was never set.
  QPixmap pixmap(Size size, Mode mode, State state = Off) const;
  bool isGenerated(Size size, Mode mode, State state = Off) const;
  bool isNull() const { return base_.isNull(); }

  /// The whole set as a Qt 6 icon.
  QIcon icon() const;

  /// Qt 3's sizes of small and large icons.
  static QSize iconSize(Size size);

 private:
  static int sizeIndex(Size s) { return s == Large ? 1 : 0; }
  Size resolve(Size s, const QPixmap& pm) const;

  QPixmap base_;
  QPixmap slots_[2][3][2];
};

}  // namespace q3
