// q3::QTabWidget (see the header).
#include "compat/windows/q3tabwidget.h"

#include <QEvent>
#include <QStackedWidget>

#include <algorithm>
#include <memory>

#include "compat/core/q3iconset.h"
#include "compat/q3parents.h"

namespace q3 {

QTabWidget::QTabWidget(::QWidget* parent, const char* name, unsigned flags) : WidgetBase<::QWidget>(parent) {
  initQt3(name, flags);
  stack_ = new ::QStackedWidget(this);
  stack_->setFrameStyle(::QFrame::StyledPanel | ::QFrame::Raised);
  stack_->installEventFilter(this);
  connectBar(new QTabBar(this, "tab control"));
}

QTabWidget::~QTabWidget() {
  // Pages and the bar go with the widget's children; nothing may answer
  // their signals once this part is gone.
  stack_->removeEventFilter(this);
  if (bar_) disconnect(bar_, nullptr, this, nullptr);
  for (const Page& p : pages_)
    if (p.widget) disconnect(p.widget, nullptr, this, nullptr);
}

void QTabWidget::connectBar(QTabBar* bar) {
  bar_ = bar;
  ::QWidget::setFocusProxy(bar);
  connect(bar, &QTabBar::selected, this, &QTabWidget::showTab);
  // Deleted from outside: its tabs went with it, so do the pages' places. A
  // bar that leaves otherwise is disconnected first, so this is the bar; it
  // is told from its QWidget part, a tab bar no more (bar_ may not be read).
  connect(bar, &QObject::destroyed, this, [this] { dropPages(); });
  applyShape();
  setUpLayout();
}

void QTabWidget::dropPages() {
  for (const Page& p : pages_) {
    if (!p.widget) continue;
    disconnect(p.widget, nullptr, this, nullptr);
    p.widget->hide();
  }
  pages_.clear();
}

QTabBar* QTabWidget::bar() const {
  if (!bar_) {
    auto* self = const_cast<QTabWidget*>(this);
    self->connectBar(new QTabBar(self, "tab control"));
    if (isVisible()) bar_->show();
  }
  return bar_;
}

QTabBar* QTabWidget::tabBar() const { return bar(); }

void QTabWidget::releaseBar() {
  if (!bar_) return;
  disconnect(bar_, nullptr, this, nullptr);
  bar_ = nullptr;
  dropPages();
}

void QTabWidget::setTabBar(QTabBar* bar) {
  if (!bar || bar == bar_ || holdsWidget(bar, this)) return;
  // A bar another tab widget holds leaves it (that widget makes a new one).
  if (auto* other = qobject_cast<QTabWidget*>(bar->parentWidget()); other && other != this && other->bar_ == bar)
    other->releaseBar();
  if (bar->parentWidget() != this) bar->setParent(this);
  QTabBar* old = bar_;
  bar_ = nullptr;
  if (old) {
    disconnect(old, nullptr, this, nullptr);
    dropPages();
    delete old;
  }
  connectBar(bar);
  if (isVisible()) bar->show();
}

void QTabWidget::addTab(::QWidget* page, const QString& label) { insertTab(page, label); }

void QTabWidget::addTab(::QWidget* page, const QIconSet& icon, const QString& label) { insertTab(page, icon, label); }

void QTabWidget::addTab(::QWidget* page, QTab* tab) { insertTab(page, tab); }

void QTabWidget::insertTab(::QWidget* page, const QString& label, int index) {
  insertTab(page, new QTab(label), index);
}

void QTabWidget::insertTab(::QWidget* page, const QIconSet& icon, const QString& label, int index) {
  insertTab(page, new QTab(icon, label), index);
}

void QTabWidget::insertTab(::QWidget* page, QTab* tab, int index) {
  if (!tab) return;
  // Not while Qt walks the widget's items or paints the page's window. A tab
  // whose page or widget went meanwhile goes too, as a refused one does.
  std::shared_ptr<QTab> held(tab, [alive = tab->life()](QTab* t) {
    if (!alive.expired() && !(t->tabBar() && t->tabBar()->holds(t))) delete t;
  });
  whenChangeable(this, page, [this, page, held, index] { insertTabNow(page, held.get(), index); });
}

void QTabWidget::insertTabNow(::QWidget* page, QTab* tab, int index) {
  QTabBar* b = bar();
  const bool usable = page && pageAt(page) < 0 && !holdsWidget(page, this);
  const std::weak_ptr<const char> alive = tab->life();
  const QPointer<::QWidget> pageAlive = page;
  const QPointer<QTabBar> barAlive = b;
  if (usable) {
    tab->setEnabled(true);
    b->insertTab(tab, index);
  }
  // Whatever a subclass's insertTab answered or did, the page is filed
  // only under a tab the bar really holds.
  if (alive.expired()) return;
  if (!usable || !barAlive || !pageAlive || !b->holds(tab)) {
    if (!tab->tabBar() || !tab->tabBar()->holds(tab)) delete tab;
    return;
  }
  pages_.append({page, page, tab->identifier()});
  stack_->addWidget(page);
  connect(page, &QObject::destroyed, this, &QTabWidget::pageGone);
  if (b->currentTab() == tab->identifier()) stack_->setCurrentWidget(page);
  setUpLayout();
}

int QTabWidget::pageAt(const ::QWidget* page) const {
  if (!page) return -1;
  for (int i = 0; i < pages_.size(); ++i)
    if (pages_[i].widget == page) return i;
  return -1;
}

::QWidget* QTabWidget::pageOf(int id) const {
  for (const Page& p : pages_)
    if (p.id == id) return p.widget;
  return nullptr;
}

QTab* QTabWidget::tabOf(const ::QWidget* page) const {
  const int at = pageAt(page);
  return at >= 0 ? bar()->tab(pages_[at].id) : nullptr;
}

void QTabWidget::showTab(int id) {
  ::QWidget* page = pageOf(id);
  if (!page) return;
  stack_->setCurrentWidget(page);
  emit currentChanged(page);
}

void QTabWidget::pageGone(QObject* page) {
  for (int i = 0; i < pages_.size(); ++i) {
    if (pages_[i].raw == page) {
      const int id = pages_[i].id;
      pages_.remove(i);
      if (bar_)
        if (QTab* t = bar_->tab(id)) bar_->q3::QTabBar::removeTab(t);
      setUpLayout();
      return;
    }
  }
}

void QTabWidget::changeTab(::QWidget* page, const QString& label) { setTabLabel(page, label); }

void QTabWidget::changeTab(::QWidget* page, const QIconSet& icon, const QString& label) {
  if (QTab* t = tabOf(page)) {
    t->setIconSet(icon);
    t->setText(label);
    setUpLayout();
  }
}

bool QTabWidget::isTabEnabled(::QWidget* page) const {
  const QTab* t = tabOf(page);
  return t && t->isEnabled();
}

void QTabWidget::setTabEnabled(::QWidget* page, bool enable) {
  if (QTab* t = tabOf(page)) bar()->setTabEnabled(t->identifier(), enable);
}

QString QTabWidget::tabLabel(::QWidget* page) const {
  const QTab* t = tabOf(page);
  return t ? t->text() : QString();
}

void QTabWidget::setTabLabel(::QWidget* page, const QString& label) {
  if (QTab* t = tabOf(page)) {
    t->setText(label);
    setUpLayout();
  }
}

void QTabWidget::setTabIconSet(::QWidget* page, const QIconSet& icon) {
  if (QTab* t = tabOf(page)) {
    t->setIconSet(icon);
    setUpLayout();
  }
}

void QTabWidget::setTabToolTip(::QWidget* page, const QString& tip) {
  if (const QTab* t = tabOf(page)) bar()->setToolTip(bar()->indexOf(t->identifier()), tip);
}

void QTabWidget::removeTabToolTip(::QWidget* page) {
  if (const QTab* t = tabOf(page)) bar()->removeToolTip(bar()->indexOf(t->identifier()));
}

::QWidget* QTabWidget::currentPage() const { return pageOf(bar()->currentTab()); }

::QWidget* QTabWidget::page(int index) const {
  const QTab* t = bar()->tabAt(index);
  return t ? pageOf(t->identifier()) : nullptr;
}

QString QTabWidget::label(int index) const {
  const QTab* t = bar()->tabAt(index);
  return t ? t->text() : QString();
}

int QTabWidget::currentPageIndex() const { return bar()->indexOf(bar()->currentTab()); }

int QTabWidget::indexOf(::QWidget* page) const {
  const int at = pageAt(page);
  return at >= 0 ? bar()->indexOf(pages_[at].id) : -1;
}

int QTabWidget::count() const { return bar()->count(); }

void QTabWidget::setCurrentPage(int index) {
  if (::QWidget* p = page(index)) showPage(p);
}

void QTabWidget::showPage(::QWidget* page) {
  const int at = pageAt(page);
  if (at < 0) return;
  stack_->setCurrentWidget(page);
  bar()->setCurrentTab(pages_[at].id);
}

void QTabWidget::removePage(::QWidget* page) {
  const int at = pageAt(page);
  if (at < 0) return;
  const int id = pages_[at].id;
  disconnect(page, nullptr, this, nullptr);
  pages_.remove(at);
  stack_->removeWidget(page);
  page->hide();
  if (QTab* t = bar()->tab(id)) bar()->removeTab(t);
  // The bar chose the next tab; show its page even when it emitted nothing.
  if (::QWidget* now = currentPage()) stack_->setCurrentWidget(now);
  setUpLayout();
}

QSize QTabWidget::hintFor(QSize (::QWidget::*hint)() const) const {
  const QSize b = (bar()->*hint)();
  QSize s(0, 0);
  for (const Page& p : pages_)
    if (p.widget) s = s.expandedTo((p.widget->*hint)());
  const QMargins m = stack_->contentsMargins();
  const int fw = stack_->frameWidth();
  s += QSize(m.left() + m.right() + 2 * fw, m.top() + m.bottom() + 2 * fw);
  return QSize(std::max(s.width(), b.width()), s.height() + b.height());
}

QSize QTabWidget::sizeHint() const { return hintFor(&::QWidget::sizeHint); }
QSize QTabWidget::minimumSizeHint() const { return hintFor(&::QWidget::minimumSizeHint); }

void QTabWidget::applyShape() {
  if (!bar_) return;
  const bool below = position_ == Bottom;
  if (shape_ == Triangular)
    bar_->setShape(below ? QTabBar::TriangularBelow : QTabBar::TriangularAbove);
  else
    bar_->setShape(below ? QTabBar::RoundedBelow : QTabBar::RoundedAbove);
}

void QTabWidget::setTabPosition(TabPosition position) {
  if (position != Top && position != Bottom) position = Top;
  position_ = position;
  applyShape();
  setUpLayout();
}

void QTabWidget::setTabShape(TabShape shape) {
  if (shape != Rounded && shape != Triangular) shape = Rounded;
  shape_ = shape;
  applyShape();
  setUpLayout();
}

void QTabWidget::setMargin(int margin) {
  margin_ = std::clamp(margin, 0, 0xffff);
  stack_->setContentsMargins(margin_, margin_, margin_, margin_);
  setUpLayout();
}

void QTabWidget::setUpLayout() {
  QTabBar* b = bar_;
  if (!b) return;
  const QSize hint = b->sizeHint();
  const int bh = std::min(hint.height(), std::max(height(), 0));
  const int bw = std::min(hint.width(), width());
  // The bar overlaps the page frame by the style's base overlap.
  if (position_ == Bottom) {
    stack_->setGeometry(0, 0, width(), std::max(height() - bh, 0));
    b->setGeometry(0, std::max(height() - bh, 0), std::max(bw, 0), bh);
  } else {
    b->setGeometry(0, 0, std::max(bw, 0), bh);
    stack_->setGeometry(0, bh, width(), std::max(height() - bh, 0));
  }
  b->raise();
  updateGeometry();
}

void QTabWidget::showEvent(QShowEvent* e) {
  ::QWidget::showEvent(e);
  setUpLayout();
}

void QTabWidget::resizeEvent(QResizeEvent* e) {
  ::QWidget::resizeEvent(e);
  setUpLayout();
}

bool QTabWidget::eventFilter(QObject* o, QEvent* e) {
  // A page's size limits changed: the widget's hint follows.
  if (o == stack_ && e && e->type() == QEvent::LayoutRequest) updateGeometry();
  return WidgetBase<::QWidget>::eventFilter(o, e);
}

}  // namespace q3
#include "moc_q3tabwidget.cpp"
