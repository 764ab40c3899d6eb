#include "compat/widgets/q3tooltip.h"

#include <QApplication>
#include <QCursor>
#include <QHash>
#include <QHelpEvent>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <vector>

namespace q3 {

namespace {

/// The tips of every widget that has some, and the group tip shown now.
class TipManager : public ::QObject {
 public:
  /// The application's manager, made on first use (null without an application).
  static TipManager* get(bool make);

  void addRect(::QWidget* w, const QRect& rect, bool whole, const QString& text, QToolTipGroup* group,
               const QString& groupText);
  void addDynamic(::QWidget* w, QToolTip* tip);
  void removeDynamic(::QWidget* w, QToolTip* tip);
  void show(const QToolTip* by, ::QWidget* w, const QRect& rect, const QString& text);
  void clear(const QToolTip* by);

 protected:
  bool eventFilter(::QObject* watched, QEvent* e) override;

 private:
  explicit TipManager(::QObject* parent);

  struct RectTip {
    QRect rect;
    bool whole;  // the widget's whole area, whatever its size now
    QString text;
    QPointer<QToolTipGroup> group;
    QString groupText;
  };
  struct Tips {
    std::vector<RectTip> rects;      // newest first
    std::vector<QToolTip*> dynamic;  // the newest is asked
  };

  Tips& watch(::QWidget* w);
  void forget(::QObject* w);
  bool toolTip(::QWidget* w, QHelpEvent* e);
  void showGroupTip(QToolTipGroup* group, ::QWidget* w, const QRect& rect, const QString& groupText);
  void endGroupTip();
  void poll();

  QHash<::QObject*, Tips> widgets_;
  // The tip shown through tip(), and where maybeTip was asked from.
  const QToolTip* shownBy_ = nullptr;
  const QToolTip* asking_ = nullptr;
  QPoint askedAt_;
  // The group tip shown now, whose end emits removeTip.
  QPointer<QToolTipGroup> shownGroup_;
  QPointer<::QWidget> shownWidget_;
  QRect shownRect_;
  QTimer poll_;
};

QPointer<TipManager> manager;

TipManager* TipManager::get(bool make) {
  if (!manager && make && QCoreApplication::instance()) manager = new TipManager(QCoreApplication::instance());
  return manager;
}

TipManager::TipManager(::QObject* parent) : ::QObject(parent) {
  poll_.setInterval(50);
  connect(&poll_, &QTimer::timeout, this, [this] { poll(); });
}

TipManager::Tips& TipManager::watch(::QWidget* w) {
  auto it = widgets_.find(w);
  if (it != widgets_.end()) return *it;
  w->installEventFilter(this);
  connect(w, &::QObject::destroyed, this, [this](::QObject* o) { forget(o); });
  return *widgets_.insert(w, Tips());
}

void TipManager::forget(::QObject* w) { widgets_.remove(w); }

void TipManager::addRect(::QWidget* w, const QRect& rect, bool whole, const QString& text, QToolTipGroup* group,
                         const QString& groupText) {
  Tips& t = watch(w);
  // A tip added again for the same area replaces the old one, so that
  // changing a tip by adding it anew does not pile up entries.
  auto same = std::find_if(t.rects.begin(), t.rects.end(),
                           [&](const RectTip& r) { return r.whole == whole && (whole || r.rect == rect); });
  if (same != t.rects.end()) t.rects.erase(same);
  t.rects.insert(t.rects.begin(), RectTip{rect, whole, text, group, groupText});
}

void TipManager::addDynamic(::QWidget* w, QToolTip* tip) { watch(w).dynamic.push_back(tip); }

void TipManager::removeDynamic(::QWidget* w, QToolTip* tip) {
  if (shownBy_ == tip) shownBy_ = nullptr;
  if (asking_ == tip) asking_ = nullptr;
  auto it = widgets_.find(w);
  if (it == widgets_.end()) return;
  auto& d = it->dynamic;
  d.erase(std::remove(d.begin(), d.end(), tip), d.end());
}

bool TipManager::eventFilter(::QObject* watched, QEvent* e) {
  if (e->type() == QEvent::ToolTip && watched->isWidgetType())
    return toolTip(static_cast<::QWidget*>(watched), static_cast<QHelpEvent*>(e));
  if (e->type() == QEvent::Leave && watched == shownWidget_) endGroupTip();
  return false;
}

bool TipManager::toolTip(::QWidget* w, QHelpEvent* e) {
  auto it = widgets_.find(w);
  if (it == widgets_.end()) return false;
  for (const RectTip& found : it->rects) {
    const QRect area = found.whole ? w->rect() : found.rect;
    if (!area.contains(e->pos())) continue;
    // A copy: the group's receivers may add or drop tips of this widget.
    const RectTip r = found;
    if (r.group && !r.group->enabled()) return true;
    ::QToolTip::showText(e->globalPos(), r.text, w, area);
    shownBy_ = nullptr;
    if (r.group && !r.groupText.isEmpty()) showGroupTip(r.group, w, area, r.groupText);
    return true;
  }
  if (it->dynamic.empty()) return false;
  QToolTip* tip = it->dynamic.back();
  if (tip->group() && !tip->group()->enabled()) return true;
  // maybeTip may delete the tip, the widget or other tips: nothing found
  // above is used after it.
  const QToolTip* outer = asking_;
  const QPoint outerAt = askedAt_;
  asking_ = tip;
  askedAt_ = e->globalPos();
  shownBy_ = nullptr;
  tip->maybeTip(e->pos());
  const bool shown = shownBy_ && shownBy_ == asking_;
  asking_ = outer;
  askedAt_ = outerAt;
  if (!shown) ::QToolTip::hideText();
  return true;
}

void TipManager::show(const QToolTip* by, ::QWidget* w, const QRect& rect, const QString& text) {
  const QPoint at = by == asking_ ? askedAt_ : QCursor::pos();
  ::QToolTip::showText(at, text, w, rect);
  shownBy_ = by;
}

void TipManager::clear(const QToolTip* by) {
  if (shownBy_ != by) return;
  shownBy_ = nullptr;
  ::QToolTip::hideText();
}

void TipManager::showGroupTip(QToolTipGroup* g, ::QWidget* w, const QRect& rect, const QString& groupText) {
  // The old group's receivers run first and may delete the new group or the widget.
  QPointer<QToolTipGroup> group(g);
  QPointer<::QWidget> widget(w);
  if (shownGroup_ && (shownGroup_ != group || shownWidget_ != w || shownRect_ != rect)) endGroupTip();
  if (!group || !widget) return;
  const bool again = shownGroup_ == group;
  shownGroup_ = group;
  shownWidget_ = w;
  shownRect_ = rect;
  poll_.start();
  if (!again) emit group->showTip(groupText);
}

void TipManager::endGroupTip() {
  poll_.stop();
  QPointer<QToolTipGroup> group = shownGroup_;
  shownGroup_ = nullptr;
  shownWidget_ = nullptr;
  if (group) emit group->removeTip();
}

void TipManager::poll() {
  if (!shownGroup_ || !shownWidget_ || !::QToolTip::isVisible() ||
      !shownRect_.contains(shownWidget_->mapFromGlobal(QCursor::pos())))
    endGroupTip();
}

}  // namespace

QToolTipGroup::QToolTipGroup(::QObject* parent, const char* name) : ObjectBase<::QObject>(parent) {
  if (name) setObjectName(QString::fromUtf8(name));
}

void QToolTipGroup::setEnabled(bool on) { enabled_ = on; }

QToolTip::QToolTip(::QWidget* widget, QToolTipGroup* group) : widget_(widget), group_(group) {
  if (!widget) return;
  if (TipManager* m = TipManager::get(true)) {
    m->addDynamic(widget, this);
    registered_ = true;
  }
}

QToolTip::QToolTip(const QToolTip& other) : widget_(other.widget_), group_(other.group_) {}

QToolTip::~QToolTip() {
  TipManager* m = TipManager::get(false);
  if (!m) return;
  if (registered_) m->removeDynamic(widget_, this);  // a widget already gone has no entry left
  m->clear(this);
}

void QToolTip::add(::QWidget* widget, const QString& text) { add(widget, text, nullptr, QString()); }

void QToolTip::add(::QWidget* widget, const QString& text, QToolTipGroup* group, const QString& groupText) {
  if (!widget) return;
  if (TipManager* m = TipManager::get(true)) m->addRect(widget, QRect(), true, text, group, groupText);
}

void QToolTip::add(::QWidget* widget, const QRect& rect, const QString& text) {
  add(widget, rect, text, nullptr, QString());
}

void QToolTip::add(::QWidget* widget, const QRect& rect, const QString& text, QToolTipGroup* group,
                   const QString& groupText) {
  if (!widget) return;
  if (TipManager* m = TipManager::get(true)) m->addRect(widget, rect, false, text, group, groupText);
}

void QToolTip::hide() {
  if (QCoreApplication::instance()) ::QToolTip::hideText();
}

void QToolTip::tip(const QRect& rect, const QString& text) {
  if (!widget_) return;
  if (TipManager* m = TipManager::get(true)) m->show(this, widget_, rect, text);
}

void QToolTip::clear() {
  if (TipManager* m = TipManager::get(false)) m->clear(this);
}

}  // namespace q3
#include "moc_q3tooltip.cpp"
