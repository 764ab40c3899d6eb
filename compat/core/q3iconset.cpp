// q3::QIconSet (see the header).
#include "compat/core/q3iconset.h"

#include <QApplication>
#include <QStyle>
#include <QStyleOption>

namespace q3 {

// Stores pixmaps in a table indexed by size, mode and state, and fills gaps only when a pixmap is
// asked for. Writes go through `reset` or `setPixmap`, which also settle the base pixmap;
// `resolve` turns Automatic into a real size before the table is indexed. Lookups never store what
// they generate, so an empty slot stays empty and later changes to the others show up.
QSize QIconSet::iconSize(Size size) { return size == Large ? QSize(32, 32) : QSize(22, 22); }

QIconSet::QIconSet(const QPixmap& pixmap, Size size) { reset(pixmap, size); }

// Only the width counts: 22 pixels still gives Small, 23 gives Large.
QIconSet::Size QIconSet::resolve(Size s, const QPixmap& pm) const {
  if (s != Automatic) return s;
  return pm.width() > iconSize(Small).width() ? Large : Small;
}

void QIconSet::reset(const QPixmap& pixmap, Size size) {
  for (auto& bySize : slots_)
    for (auto& byMode : bySize)
      for (QPixmap& pm : byMode) pm = QPixmap();
  base_ = pixmap;
  if (!pixmap.isNull()) slots_[sizeIndex(resolve(size, pixmap))][Normal][Off] = pixmap;
}

void QIconSet::setPixmap(const QPixmap& pixmap, Size size, Mode mode, State state) {
  // The values index the table directly, so anything out of range must stop here.
  if (mode < Normal || mode > Active || state < On || state > Off) return;
  // The first pixmap becomes the base; later ones leave it alone until `reset`.
  if (base_.isNull()) base_ = pixmap;
  slots_[sizeIndex(resolve(size, pixmap))][mode][state] = pixmap;
}

void QIconSet::setPixmap(const QString& fileName, Size size, Mode mode, State state) {
  // Through the virtual function, as Qt 3 did, so a reimplementation sees
  // every pixmap the set is given.
  QPixmap pm(fileName);
  if (!pm.isNull()) setPixmap(pm, size, mode, state);
}

bool QIconSet::isGenerated(Size size, Mode mode, State state) const {
  if (mode < Normal || mode > Active || state < On || state > Off) return true;
  // Automatic follows the base pixmap's width here, not that of the slot's own pixmap.
  return slots_[sizeIndex(resolve(size, base_))][mode][state].isNull();
}

QPixmap QIconSet::pixmap(Size size, Mode mode, State state) const {
  if (mode < Normal || mode > Active || state < On || state > Off) return QPixmap();
  size = resolve(size, base_);
  const int si = sizeIndex(size);
  if (!slots_[si][mode][state].isNull()) return slots_[si][mode][state];
  // The same size in the other state, else the other size scaled.
  QPixmap normal = slots_[si][Normal][state];
  if (normal.isNull()) normal = slots_[si][Normal][Off];
  if (normal.isNull()) normal = slots_[si][Normal][On];
  if (normal.isNull()) {
    const QPixmap other = !slots_[1 - si][Normal][Off].isNull() ? slots_[1 - si][Normal][Off] : base_;
    if (other.isNull()) return QPixmap();
    // Keeps the proportions: a 32x16 pixmap asked for as Small comes out 22x11.
    normal = other.scaled(iconSize(size), Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  // Without an application there is no style to ask, so the Normal pixmap stands in.
  if (mode == Normal || !qApp) return normal;
  QStyleOption opt;
  opt.palette = QApplication::palette();
  return QApplication::style()->generatedIconPixmap(QIcon::Mode(mode), normal, &opt);
}

QIcon QIconSet::icon() const {
  QIcon icon;
  for (Size s : {Small, Large})
    for (int m = Normal; m <= Active; ++m)
      for (int st = On; st <= Off; ++st) {
        const QPixmap& pm = slots_[sizeIndex(s)][m][st];
        if (!pm.isNull()) icon.addPixmap(pm, QIcon::Mode(m), QIcon::State(st));
      }
  // The base can outlast the slots, since setting a null pixmap empties a slot but not the base.
  if (icon.isNull() && !base_.isNull()) icon.addPixmap(base_);
  return icon;
}

}  // namespace q3
