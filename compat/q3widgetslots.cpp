// q3::WidgetSlots (see the header).
#include "compat/q3widgetslots.h"

#include <QHash>
#include <QRegion>

#include <cstring>

#include "compat/q3widgetops.h"
#include "compat/windows/q3dialogops.h"
#include "compat/q3windowtext.h"

namespace q3 {

namespace {
QHash<const ::QWidget*, WidgetSlots*>& relays() {
  static auto* table = new QHash<const ::QWidget*, WidgetSlots*>();
  return *table;
}

bool hasMember(const QMetaObject* mo, const char* member) {
  return mo->indexOfMethod(QMetaObject::normalizedSignature(member + 1).constData()) >= 0;
}
}  // namespace

WidgetSlots::WidgetSlots(::QWidget* w) : w_(w) {
  relays().insert(w, this);
  connect(w, &QObject::destroyed, this, [this, w] {
    relays().remove(w);
    deleteLater();
  });
}

QObject* WidgetSlots::holderFor(QObject* rx, const char* member) {
  if (!rx || !member || member[0] != '1' || !rx->isWidgetType() || hasMember(rx->metaObject(), member)) return rx;
  auto* w = static_cast<::QWidget*>(rx);
  if (!widgetOps(w) || !hasMember(&staticMetaObject, member)) return rx;
  if (!std::strncmp(member + 1, "showExtension(", 14) && !dialogOps(w)) return rx;
  WidgetSlots* r = relays().value(w);
  return r ? r : new WidgetSlots(w);
}

// Each slot reaches the Qt 3 function of the widget; those that are virtual
// in WidgetOps reach a derived class's version. A widget being destroyed
// has no WidgetOps part left, and its slots do nothing.
WidgetOps* WidgetSlots::ops() const { return w_ ? widgetOps(w_.data()) : nullptr; }

void WidgetSlots::setEnabled(bool enable) {
  if (WidgetOps* o = ops()) o->setEnabled(enable);
}
void WidgetSlots::setDisabled(bool disable) {
  if (WidgetOps* o = ops()) o->setEnabled(!disable);
}
void WidgetSlots::setCaption(const QString& caption) {
  if (WidgetOps* o = ops()) o->setCaption(caption);
}
void WidgetSlots::setIcon(const QPixmap& icon) {
  if (WidgetOps* o = ops()) o->setIcon(icon);
}
void WidgetSlots::setIconText(const QString& text) {
  if (w_) setWindowIconCaption(w_, text);
}
void WidgetSlots::setMouseTracking(bool enable) {
  if (WidgetOps* o = ops()) o->setMouseTracking(enable);
}
void WidgetSlots::setFocus() {
  if (WidgetOps* o = ops()) o->setFocus();
}
void WidgetSlots::clearFocus() {
  if (w_) w_->clearFocus();
}
void WidgetSlots::setUpdatesEnabled(bool enable) {
  if (WidgetOps* o = ops()) o->setUpdatesEnabled(enable);
}
void WidgetSlots::update() {
  if (w_) w_->update();
}
void WidgetSlots::update(int x, int y, int w, int h) {
  if (w_) w_->update(QRect(x, y, w, h));
}
void WidgetSlots::update(const QRect& r) {
  if (w_) w_->update(r);
}
// Qt 6 always erases what it repaints: `erase` has no effect of its own.
void WidgetSlots::repaint() {
  if (w_) w_->repaint();
}
void WidgetSlots::repaint(bool) { repaint(); }
void WidgetSlots::repaint(int x, int y, int w, int h, bool) {
  if (w_) w_->repaint(QRect(x, y, w, h));
}
void WidgetSlots::repaint(const QRect& r, bool) {
  if (w_) w_->repaint(r);
}
void WidgetSlots::repaint(const QRegion& r, bool) {
  if (w_) w_->repaint(r);
}
void WidgetSlots::show() {
  if (WidgetOps* o = ops()) o->show();
}
void WidgetSlots::hide() {
  if (WidgetOps* o = ops()) o->hide();
}
void WidgetSlots::iconify() {
  if (WidgetOps* o = ops()) o->showMinimized();
}
void WidgetSlots::showMinimized() {
  if (WidgetOps* o = ops()) o->showMinimized();
}
void WidgetSlots::showMaximized() {
  if (WidgetOps* o = ops()) o->showMaximized();
}
void WidgetSlots::showFullScreen() {
  if (w_) w_->showFullScreen();
}
void WidgetSlots::showNormal() {
  if (WidgetOps* o = ops()) o->showNormal();
}
void WidgetSlots::polish() {
  if (WidgetOps* o = ops()) o->polish();
}
void WidgetSlots::constPolish() {
  if (WidgetOps* o = ops()) o->polish();
}
void WidgetSlots::close() {
  if (WidgetOps* o = ops()) o->close(false);
}
void WidgetSlots::raise() {
  if (w_) w_->raise();
}
void WidgetSlots::lower() {
  if (w_) w_->lower();
}
void WidgetSlots::stackUnder(QWidget* w) {
  if (w_ && w && w != w_ && w->parentWidget() == w_->parentWidget()) w_->stackUnder(w);
}
void WidgetSlots::move(int x, int y) {
  if (WidgetOps* o = ops()) o->move(x, y);
}
void WidgetSlots::move(const QPoint& p) {
  if (WidgetOps* o = ops()) o->move(p.x(), p.y());
}
void WidgetSlots::resize(int w, int h) {
  if (WidgetOps* o = ops()) o->resize(w, h);
}
void WidgetSlots::resize(const QSize& s) {
  if (WidgetOps* o = ops()) o->resize(s.width(), s.height());
}
void WidgetSlots::setGeometry(int x, int y, int w, int h) {
  if (WidgetOps* o = ops()) o->setGeometry(x, y, w, h);
}
void WidgetSlots::setGeometry(const QRect& r) {
  if (WidgetOps* o = ops()) o->setGeometry(r.x(), r.y(), r.width(), r.height());
}
void WidgetSlots::showExtension(bool showIt) {
  if (DialogOps* d = w_ ? dialogOps(w_.data()) : nullptr) d->showExtension(showIt);
}
void WidgetSlots::adjustSize() {
  if (WidgetOps* o = ops()) o->adjustSize();
}

}  // namespace q3
#include "moc_q3widgetslots.cpp"
