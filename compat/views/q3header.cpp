// q3::QHeader (see the header).
#include "compat/views/q3header.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionHeader>

#include <algorithm>
#include <climits>

#include "compat/core/q3iconset.h"
#include "compat/core/q3painter.h"

namespace q3 {

namespace {

/// Half the width of the grip around a section edge that resizes it.
constexpr int Grip = 4;
/// How far a press must travel before it moves its section.
constexpr int MoveThreshold = 8;
/// Sizes stay within what a 32-bit position sum can hold for many sections.
constexpr int MaxSize = 1 << 22;

// A negative size becomes 0, so -5 gives an empty section rather than one that shifts its
// neighbours backwards.
int clampSize(int size) { return std::clamp(size, 0, MaxSize); }

}  // namespace

QHeader::QHeader(::QWidget* parent, const char* name) : WidgetBase<::QWidget>(parent) {
  initQt3(name, 0);
  // Without tracking, move events would arrive only while a button is down, and mouseMoveEvent()
  // could not change the cursor over a grip.
  setMouseTracking(true);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QHeader::QHeader(int n, ::QWidget* parent, const char* name) : QHeader(parent, name) {
  // The count is limited to 0..4096, so a negative n adds nothing.
  for (int i = 0; i < std::clamp(n, 0, 4096); ++i) addLabel(QString());
}

QHeader::~QHeader() = default;

// Natural size along the header. Horizontally, a 40 pixel text with a margin of 4 gives 40 + 8 + 8
// = 56, and a 16 pixel icon adds 20 more. Vertically only the font height counts.
int QHeader::defaultSize(const Section& s) const {
  const QFontMetrics fm = fontMetrics();
  int w = fm.horizontalAdvance(s.text) + 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this) + 8;
  if (s.hasIcon) w += style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this) + 4;
  return orientation_ == 0 ? w : fm.height() + 6;
}

// A negative size asks for defaultSize(). sections_ is indexed by section number and order_ lists
// those numbers in display order; the new section comes last in both.
int QHeader::appendSection(Section s, int size) {
  s.size = size < 0 ? defaultSize(s) : clampSize(size);
  sections_.append(s);
  order_.append(count() - 1);
  updateGeometry();
  update();
  return count() - 1;
}

int QHeader::addLabel(const QString& text, int size) {
  Section s;
  s.text = text;
  return appendSection(s, size);
}

int QHeader::addLabel(const QIconSet& icon, const QString& text, int size) {
  Section s;
  s.text = text;
  s.icon = icon.icon();
  s.hasIcon = !icon.isNull();
  return appendSection(s, size);
}

// Later sections move down one number, so order_ must be renumbered too: removing section 0 from
// the order {2, 0, 1} leaves {2, 1}, which becomes {1, 0}. The sort section follows the same
// shift, or is cleared if it was the one removed.
void QHeader::removeLabel(int section) {
  if (!valid(section)) return;
  sections_.remove(section);
  order_.removeAll(section);
  for (int& o : order_)
    if (o > section) --o;
  if (sortSection_ == section)
    sortSection_ = -1;
  else if (sortSection_ > section)
    --sortSection_;
  update();
}

void QHeader::setLabel(int section, const QString& text, int size) {
  if (!valid(section)) return;
  sections_[section].text = text;
  // A negative size keeps the present one. Unlike resizeSection(), this sends no sizeChange().
  if (size >= 0) sections_[section].size = clampSize(size);
  update();
}

void QHeader::setLabel(int section, const QIconSet& icon, const QString& text, int size) {
  if (!valid(section)) return;
  sections_[section].icon = icon.icon();
  sections_[section].hasIcon = !icon.isNull();
  setLabel(section, text, size);
}

QString QHeader::label(int section) const { return valid(section) ? sections_[section].text : QString(); }

const QIcon* QHeader::icon(int section) const {
  // The pointer leads into sections_, so do not keep it across a change to the sections.
  return valid(section) && sections_[section].hasIcon ? &sections_[section].icon : nullptr;
}

void QHeader::setOrientation(int orientation) {
  // Any value other than 1 means horizontal. The size policies swap with the orientation, so that
  // the thickness stays the fixed direction.
  orientation_ = orientation == 1 ? 1 : 0;
  setSizePolicy(orientation_ == 0 ? QSizePolicy::Preferred : QSizePolicy::Fixed,
                orientation_ == 0 ? QSizePolicy::Fixed : QSizePolicy::Preferred);
  updateGeometry();
  update();
}

// A negative section sets the flag on all present sections; those added later start with their own
// defaults.
void QHeader::setClickEnabled(bool enable, int section) {
  if (section < 0)
    for (Section& s : sections_) s.click = enable;
  else if (valid(section))
    sections_[section].click = enable;
}

void QHeader::setResizeEnabled(bool enable, int section) {
  if (section < 0)
    for (Section& s : sections_) s.resize = enable;
  else if (valid(section))
    sections_[section].resize = enable;
}

void QHeader::setStretchEnabled(bool enable, int section) {
  if (section < 0)
    for (Section& s : sections_) s.stretch = enable;
  else if (valid(section))
    sections_[section].stretch = enable;
  // The shares are worked out at once, as the set of stretched sections may have changed.
  adjustHeaderSize();
}

bool QHeader::isClickEnabled(int section) const {
  // A negative section asks about all of them, which is true for a header without sections.
  if (section < 0) return std::all_of(sections_.begin(), sections_.end(), [](const Section& s) { return s.click; });
  return valid(section) && sections_[section].click;
}

bool QHeader::isResizeEnabled(int section) const {
  if (section < 0) return std::all_of(sections_.begin(), sections_.end(), [](const Section& s) { return s.resize; });
  return valid(section) && sections_[section].resize;
}

bool QHeader::isStretchEnabled(int section) const { return valid(section) && sections_[section].stretch; }

void QHeader::resizeSection(int section, int size) {
  if (!valid(section)) return;
  const int old = sections_[section].size;
  // Clamping comes before the comparison, so a request that clamps to the present size sends no
  // signal. The signal goes last, when the new size is already stored.
  size = clampSize(size);
  if (old == size) return;
  sections_[section].size = size;
  updateGeometry();
  update();
  emit sizeChange(section, old, size);
}

int QHeader::sectionSize(int section) const { return valid(section) ? sections_[section].size : 0; }

// Adds up the sections shown before this one, without the scroll offset. With sizes 50, 30, 20 in
// the order {2, 0, 1}, section 1 starts at 20 + 50 = 70.
int QHeader::sectionPos(int section) const {
  if (!valid(section)) return 0;
  int pos = 0;
  for (int s : order_) {
    if (s == section) break;
    pos += sections_[s].size;
  }
  return pos;
}

// Each section covers its start but not its end, so a section of size 0 is never hit. With sizes
// 50, 0, 30, position 50 falls in the third. A position past the end gives -1.
int QHeader::sectionAt(int pos) const {
  if (pos < 0) return -1;
  qint64 p = 0;
  for (int s : order_) {
    p += sections_[s].size;
    if (pos < p) return s;
  }
  return -1;
}

// An index is a place in the display order, a section is the number given when it was added;
// moving changes only the index.
int QHeader::mapToSection(int index) const { return index >= 0 && index < order_.size() ? order_[index] : -1; }

int QHeader::mapToIndex(int section) const { return valid(section) ? int(order_.indexOf(section)) : -1; }

void QHeader::moveSection(int section, int toIndex) {
  const int from = mapToIndex(section);
  if (from < 0 || toIndex < 0) return;
  // A target past the end means the last place. Moving section 0 to index 2 turns {0, 1, 2} into
  // {1, 2, 0}.
  toIndex = std::min(toIndex, count() - 1);
  if (from == toIndex) return;
  order_.move(from, toIndex);
  update();
  emit indexChange(section, from, toIndex);
  emit moved(from, toIndex);
}

// A bad fromIndex maps to -1, which moveSection() ignores.
void QHeader::moveCell(int fromIndex, int toIndex) { moveSection(mapToSection(fromIndex), toIndex); }

void QHeader::setOffset(int pos) {
  if (offset_ == pos) return;
  offset_ = pos;
  update();
}

int QHeader::headerWidth() const {
  qint64 w = 0;
  for (const Section& s : sections_) w += s.size;
  // The sum is kept in 64 bits and capped, so many wide sections cannot wrap to a negative width.
  return int(std::min<qint64>(w, INT_MAX));
}

void QHeader::setSortIndicator(int section, bool ascending) {
  // An invalid section, such as -1, removes the indicator.
  sortSection_ = valid(section) ? section : -1;
  sortAscending_ = ascending;
  update();
}

void QHeader::adjustHeaderSize(int diff) {
  Q_UNUSED(diff);
  int stretched = 0;
  for (const Section& s : sections_) stretched += s.stretch ? 1 : 0;
  if (!stretched) return;
  const int length = orientation_ == 0 ? width() : height();
  int fixed = 0;
  for (const Section& s : sections_) fixed += s.stretch ? 0 : s.size;
  // Stretched sections share what the others leave: 301 pixels with 100 fixed and two stretched
  // give 201 / 2 = 100 each, and the odd pixel stays empty. If nothing is left they get 0.
  const int each = std::max(length - fixed, 0) / stretched;
  // resizeSection() sends sizeChange() for each section that changes, and count() is read on each
  // pass, so a slot that removes sections shortens the loop.
  for (int i = 0; i < count(); ++i)
    if (sections_[i].stretch) resizeSection(i, each);
}

QSize QHeader::sizeHint() const {
  const int thick =
      std::max(fontMetrics().height() + 6, style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this) + 6);
  const int length = std::min(headerWidth(), 1 << 20);
  return orientation_ == 0 ? QSize(length, thick) : QSize(thick, length);
}

// Rectangle in widget coordinates, hence minus the offset; it may lie partly or wholly outside the
// widget.
QRect QHeader::sRect(int index) const {
  const int section = mapToSection(index);
  if (section < 0) return QRect();
  const int pos = sectionPos(section) - offset_;
  const int size = sections_[section].size;
  return orientation_ == 0 ? QRect(pos, 0, size, height()) : QRect(0, pos, width(), size);
}

void QHeader::paintSection(QPainter* p, int index, const QRect& fr) {
  const int section = mapToSection(index);
  if (section < 0) return;
  QStyleOptionHeader opt;
  opt.initFrom(this);
  opt.rect = fr;
  opt.section = index;
  opt.orientation = orientation_ == 0 ? Qt::Horizontal : Qt::Vertical;
  opt.state |= orientation_ == 0 ? QStyle::State_Horizontal : QStyle::State_None;
  if (isEnabled()) opt.state |= QStyle::State_Enabled;
  if (sections_[section].click) opt.state |= QStyle::State_Raised;
  // Only a plain press looks sunken. Once the drag turns into a move the state is no longer Press.
  if (drag_ == Drag::Press && dragSection_ == section) opt.state |= QStyle::State_Sunken;
  if (sortSection_ == section)
    opt.sortIndicator = sortAscending_ ? QStyleOptionHeader::SortDown : QStyleOptionHeader::SortUp;
  // The single section is tested first, since its index 0 would also match Beginning.
  opt.position = count() == 1           ? QStyleOptionHeader::OnlyOneSection
                 : index == 0           ? QStyleOptionHeader::Beginning
                 : index == count() - 1 ? QStyleOptionHeader::End
                                        : QStyleOptionHeader::Middle;
  style()->drawControl(QStyle::CE_HeaderSection, &opt, p, this);
  // The copy keeps opt.rect at the full section, which both subElementRect() calls need.
  QStyleOptionHeader label = opt;
  label.rect = style()->subElementRect(QStyle::SE_HeaderLabel, &opt, this);
  p->save();
  // Clipping keeps a long label from running into the next section, and save/restore confines it
  // to the label.
  p->setClipRect(label.rect, Qt::IntersectClip);
  paintSectionLabel(p, index, label.rect);
  p->restore();
  if (sortSection_ == section) {
    label.rect = style()->subElementRect(QStyle::SE_HeaderArrow, &opt, this);
    style()->drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &label, p, this);
  }
}

void QHeader::paintSectionLabel(QPainter* p, int index, const QRect& fr) {
  const int section = mapToSection(index);
  if (section < 0) return;
  const Section& s = sections_[section];
  QRect r = fr;
  if (s.hasIcon) {
    const int is = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    s.icon.paint(p, QRect(r.x(), r.y() + (r.height() - is) / 2, is, is));
    // The text starts 4 pixels after the icon, so a 16 pixel icon moves it by 20.
    r.setLeft(r.left() + is + 4);
  }
  p->setPen(palette().color(QPalette::ButtonText));
  p->drawText(r, int(Qt::AlignLeft | Qt::AlignVCenter), s.text);
}

void QHeader::paintEvent(QPaintEvent*) {
  QPainter p(this);
  for (int i = 0; i < count(); ++i) {
    const QRect r = sRect(i);
    // Sections scrolled out of view are skipped.
    if (r.intersects(rect())) paintSection(&p, i, r);
  }
  // The part past the last section is drawn as an empty section.
  const int end = headerWidth() - offset_;
  const int length = orientation_ == 0 ? width() : height();
  if (end < length) {
    QStyleOptionHeader opt;
    opt.initFrom(this);
    opt.rect = orientation_ == 0 ? QRect(end, 0, width() - end, height()) : QRect(0, end, width(), height() - end);
    opt.orientation = orientation_ == 0 ? Qt::Horizontal : Qt::Vertical;
    style()->drawControl(QStyle::CE_HeaderEmptyArea, &opt, &p, this);
  }
}

// Adding the offset gives a position on the same scale as sectionPos(), sectionAt() and
// handleAt(), so scrolling does not matter to them.
int QHeader::along(const QMouseEvent* e) const {
  const QPoint p = e->position().toPoint();
  return (orientation_ == 0 ? p.x() : p.y()) + offset_;
}

// Finds the section whose end edge is near: an edge at 100 is gripped from 96 to 104. Where two
// edges are both in reach, the one shown first wins.
int QHeader::handleAt(int pos) const {
  int edge = 0;
  for (int s : order_) {
    edge += sections_[s].size;
    if (std::abs(pos - edge) <= Grip) return s;
  }
  return -1;
}

void QHeader::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const int pos = along(e);
  dragStart_ = pos;
  const int grip = handleAt(pos);
  // The grip goes before the section under the pointer. An edge whose section may not be resized
  // falls through and counts as a normal press.
  if (grip >= 0 && sections_[grip].resize) {
    drag_ = Drag::Resize;
    dragSection_ = grip;
    dragOrigin_ = sections_[grip].size;
    return;
  }
  dragSection_ = sectionAt(pos);
  // A press past the last section leaves drag_ at None, so its release sends nothing.
  if (dragSection_ < 0) return;
  drag_ = Drag::Press;
  update();
  emit pressed(dragSection_);
}

void QHeader::mouseMoveEvent(QMouseEvent* e) {
  const int pos = along(e);
  if (drag_ == Drag::None) {
    const int grip = handleAt(pos);
    if (grip >= 0 && sections_[grip].resize)
      setCursor(QCursor(orientation_ == 0 ? Qt::SplitHCursor : Qt::SplitVCursor));
    else
      unsetCursor();
    return;
  }
  if (drag_ == Drag::Resize) {
    // The size is computed from the values at the press, not step by step: origin 80, press at 100
    // and pointer at 130 give 110. It stops at 4 pixels. The section is checked again because a
    // sizeChange() slot may have removed it.
    if (valid(dragSection_)) resizeSection(dragSection_, std::max(dragOrigin_ + pos - dragStart_, Grip));
    return;
  }
  // The section does not move yet; the release does that. After this switch the release is no
  // longer a click.
  if (drag_ == Drag::Press && moving_ && std::abs(pos - dragStart_) > MoveThreshold) drag_ = Drag::Move;
}

void QHeader::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  // The drag state is reset before any signal goes out, so slots find the header idle.
  const Drag was = std::exchange(drag_, Drag::None);
  const int section = std::exchange(dragSection_, -1);
  update();
  if (was == Drag::Press && valid(section)) {
    // released() is sent wherever the button comes up, the click signals only if that is over the
    // pressed section. clicked() carries the section number, sectionClicked() its display index.
    emit released(section);
    // The header may have lost the section in a slot.
    if (valid(section) && sectionAt(along(e)) == section && sections_[section].click) {
      emit clicked(section);
      if (valid(section)) emit sectionClicked(mapToIndex(section));
    }
  } else if (was == Drag::Move && valid(section)) {
    // A release past the last section moves the dragged one to the end.
    const int target = sectionAt(along(e));
    moveSection(section, target < 0 ? count() - 1 : mapToIndex(target));
  }
}

void QHeader::mouseDoubleClickEvent(QMouseEvent* e) {
  // A second click on a section is a click like the first.
  const int grip = handleAt(along(e));
  // Qt sends the second press as a double click instead of a press, so away from a grip it is
  // passed on, or the second click would be lost.
  if (grip >= 0)
    emit sectionHandleDoubleClicked(grip);
  else
    mousePressEvent(e);
}

void QHeader::resizeEvent(QResizeEvent* e) {
  ::QWidget::resizeEvent(e);
  // A new widget length changes what the stretched sections share.
  adjustHeaderSize();
}

void QHeader::showEvent(QShowEvent* e) {
  WidgetBase<::QWidget>::showEvent(e);
  // The shares are refreshed on showing as well, for flags and sizes set while the header was
  // hidden.
  adjustHeaderSize();
}

}  // namespace q3
#include "moc_q3header.cpp"
