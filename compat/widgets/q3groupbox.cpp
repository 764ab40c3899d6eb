// q3::QGroupBox (see the header).
#include "compat/widgets/q3groupbox.h"

#include <algorithm>

#include <QChildEvent>
#include <QFontMetrics>
#include <QSpacerItem>
#include <QStyle>

#include "compat/qt3constants.h"

namespace q3 {

QGroupBox::QGroupBox(::QWidget* parent, const char* name) : FrameBase<::QGroupBox>(parent) { init(name); }

QGroupBox::QGroupBox(const QString& title, ::QWidget* parent, const char* name) : FrameBase<::QGroupBox>(parent) {
  init(name);
  setTitle(title);
}

QGroupBox::QGroupBox(int strips, int orientation, ::QWidget* parent, const char* name)
    : FrameBase<::QGroupBox>(parent) {
  init(name);
  setColumnLayout(strips, orientation);
}

QGroupBox::QGroupBox(int strips, int orientation, const QString& title, ::QWidget* parent, const char* name)
    : FrameBase<::QGroupBox>(parent) {
  init(name);
  setTitle(title);
  setColumnLayout(strips, orientation);
}

void QGroupBox::init(const char* name) {
  initQt3(name, 0);
  // Qt 3's group box frame; the virtual setFrameStyle is not reached from a
  // constructor, as in Qt 3.
  FrameOps::setFrameStyle(Box | Sunken);
  placeFrame();
}

int QGroupBox::titleHeight() const { return title().isEmpty() ? 0 : fontMetrics().height(); }

void QGroupBox::placeFrame() {
  const int th = titleHeight();
  FrameOps::setFrameRect(QRect(0, th / 2, width(), height() - th / 2));
  updateFrameGeometry();
  if (!box_) return;
  // Qt 3 measures the inside margin from the widget's edge; a Qt 6 layout
  // starts inside the contents margins, which hold the frame width.
  // Worked out in 64 bits and kept to what a widget's margins hold: the
  // inside margin may be anything an int holds.
  const QMargins cm = contentsMargins();
  const auto margin = [](long long m) { return int(std::clamp(m, 0LL, 32767LL)); };
  const long long inside = insideMargin_;
  box_->setContentsMargins(margin(inside - cm.left()), margin(inside + th - cm.top()), margin(inside - cm.right()),
                           margin(inside - cm.bottom()));
}

void QGroupBox::setAlignment(int alignment) {
  alignment_ = alignment;
  ::QGroupBox::setAlignment(alignmentToQt6(alignment) & Qt::AlignHorizontal_Mask);
  update();
}

void QGroupBox::setTitle(const QString& title) {
  ::QGroupBox::setTitle(title);
  placeFrame();
  update();
}

void QGroupBox::setInsideMargin(int m) {
  insideMargin_ = m;
  placeFrame();
}

void QGroupBox::setInsideSpacing(int s) {
  insideSpacing_ = s;
  if (grid_) grid_->setSpacing(s);
}

void QGroupBox::setColumnLayout(int strips, int orientation) {
  addPendingChildren();
  delete box_;  // also deletes the grid
  box_ = nullptr;
  grid_ = nullptr;
  strips_ = std::max(0, strips);
  orientation_ = orientation == qt3::Vertical ? qt3::Vertical : qt3::Horizontal;
  cells_ = 0;
  children_.clear();
  if (strips_ == 0) return;
  box_ = new QVBoxLayout(this);
  box_->setSpacing(0);
  grid_ = new QGridLayout;
  grid_->setSpacing(insideSpacing_);
  box_->addLayout(grid_);
  placeFrame();
  // Children made before the layout join it in creation order, as in Qt 3.
  for (QObject* o : children())
    if (o->isWidgetType() && !static_cast<::QWidget*>(o)->isWindow()) addToGrid(static_cast<::QWidget*>(o));
}

void QGroupBox::addToGrid(::QWidget* w) {
  if (!grid_ || grid_->indexOf(w) >= 0) return;
  const int strip = cells_ / strips_, cell = cells_ % strips_;
  if (orientation_ == qt3::Horizontal)
    grid_->addWidget(w, strip, cell);
  else
    grid_->addWidget(w, cell, strip);
  ++cells_;
}

void QGroupBox::addSpace(int size) {
  addPendingChildren();
  if (!grid_) return;
  const int strip = cells_ / strips_, cell = cells_ % strips_;
  if (size > 0) {
    auto* spacer = orientation_ == qt3::Horizontal ? new QSpacerItem(0, size, QSizePolicy::Fixed, QSizePolicy::Fixed)
                                                   : new QSpacerItem(size, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (orientation_ == qt3::Horizontal)
      grid_->addItem(spacer, strip, cell);
    else
      grid_->addItem(spacer, cell, strip);
  }
  ++cells_;
}

void QGroupBox::addPendingChildren() {
  for (const auto& w : children_.take())
    if (w && w->parent() == this && !w->isWindow()) addToGrid(w);
}

void QGroupBox::childEvent(QChildEvent* e) {
  ::QGroupBox::childEvent(e);
  if (grid_) children_.childAdded(this, e, [this] { addPendingChildren(); });
}

bool QGroupBox::event(QEvent* e) {
  if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::Show) addPendingChildren();
  const bool result = FrameBase<::QGroupBox>::event(e);
  if (e->type() == QEvent::Polish) placeFrame();
  return result;
}

void QGroupBox::changeEvent(QEvent* e) {
  FrameBase<::QGroupBox>::changeEvent(e);
  if (e->type() == QEvent::StyleChange || e->type() == QEvent::FontChange) placeFrame();
}

void QGroupBox::resizeEvent(QResizeEvent* e) {
  ::QGroupBox::resizeEvent(e);
  placeFrame();
}

void QGroupBox::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  const QString t = title();
  QRegion frameClip = e->region();
  if (!t.isEmpty()) {
    // Qt 3: the title sits on the frame's top edge, 8 pixels in.
    const QFontMetrics fm = fontMetrics();
    const int tw = fm.horizontalAdvance(QString(t).remove(QLatin1Char('&'))) + fm.horizontalAdvance(QLatin1Char(' '));
    int x = 8;
    if (alignment_ & qt3::AlignHCenter)
      x = frameRect().width() / 2 - tw / 2;
    else if (alignment_ & qt3::AlignRight)
      x = frameRect().width() - tw - 8;
    const QRect r(x, 0, tw, fm.height());
    style()->drawItemText(&p, r, Qt::AlignCenter | Qt::TextShowMnemonic, palette(), isEnabled(), t,
                          QPalette::WindowText);
    frameClip -= r;
  }
  p.setClipRegion(frameClip);
  drawFrame(&p);
  p.setClipping(false);
  p.setClipRect(contentsRect());
  drawContents(&p);
}

QSize QGroupBox::sizeHint() const {
  const QFontMetrics fm = fontMetrics();
  const int tw = fm.horizontalAdvance(title()) + 2 * fm.horizontalAdvance(QLatin1Char('x'));
  if (layout()) return ::QWidget::sizeHint().expandedTo(QSize(tw, 0));
  QSize s = QSize(100, 50).expandedTo(QSize(tw, 0));
  const QRect r = childrenRect();
  if (r.isNull()) return s;
  return s.expandedTo(QSize(r.width() + 2 * r.x(), r.height() + 2 * r.y()));
}

QSize QGroupBox::minimumSizeHint() const { return layout() ? ::QWidget::minimumSizeHint() : QSize(); }

}  // namespace q3
#include "moc_q3groupbox.cpp"
