// q3::QTab and q3::QTabBar (see the header).
#include "compat/windows/q3tabbar.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionTab>
#include <QToolTip>

#include <algorithm>
#include <climits>

#include "compat/core/q3painter.h"
#include "compat/qt3constants.h"

namespace q3 {

namespace {

QTab::DestroyHook destroyHook = nullptr;

/// Space between a tab's icon and its text, and around the label.
constexpr int IconSpace = 4;
constexpr int LabelMargin = 4;

/// A label as shown: "&x" shows x, "&&" shows one "&".
QString shownText(const QString& label) {
  QString out;
  out.reserve(label.size());
  for (int i = 0; i < label.size(); ++i) {
    if (label[i] == u'&' && i + 1 < label.size())
      ++i;
    else if (label[i] == u'&')
      continue;
    out += label[i];
  }
  return out;
}

}  // namespace

// --- QTab ----------------------------------------------------------------------

QTab::QTab(const QTab& other)
    : label_(other.label_),
      rect_(other.rect_),
      enabled_(other.enabled_),
      id_(other.id_),
      iconSet_(other.iconSet_),
      bar_(other.bar_) {}

QTab& QTab::operator=(const QTab& other) {
  if (this == &other) return *this;
  label_ = other.label_;
  rect_ = other.rect_;
  enabled_ = other.enabled_;
  id_ = other.id_;
  iconSet_ = other.iconSet_;
  bar_ = other.bar_;
  return *this;
}

QTab::~QTab() {
  if (destroyHook) destroyHook(this);
  if (QTabBar* bar = bar_) bar->forget(this);
}

void QTab::setDestroyHook(DestroyHook hook) { destroyHook = hook; }

void QTab::setText(const QString& text) {
  label_ = text;
  changed();
}

void QTab::setIconSet(const QIconSet& icon) {
  iconSet_ = icon;
  changed();
}

void QTab::changed() {
  QTabBar* bar = bar_;
  const int at = bar ? bar->find(this) : -1;
  if (at < 0) return;
  bar->updateShortcut(bar->tabs_[at]);
  bar->layoutTabs();
  bar->update();
}

// --- QTabBar -------------------------------------------------------------------

QTabBar::QTabBar(::QWidget* parent, const char* name) : WidgetBase<::QWidget>(parent) {
  initQt3(name, 0);
  ::QWidget::setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QTabBar::~QTabBar() {
  // The bar owns its tabs; each tab's destructor detaches its wrappers.
  QVector<Entry> tabs;
  tabs.swap(tabs_);
  current_ = nullptr;
  for (Entry& e : tabs) {
    e.tab->bar_ = nullptr;
    delete e.tab;
  }
}

int QTabBar::find(const QTab* t) const {
  for (int i = 0; i < tabs_.size(); ++i)
    if (tabs_[i].tab == t) return i;
  return -1;
}

void QTabBar::forget(const QTab* t) {
  const int at = find(t);
  if (at < 0) return;
  delete tabs_[at].shortcut;
  tabs_.remove(at);
  if (current_ == t) current_ = nullptr;
  update();
}

void QTabBar::setShape(Shape shape) {
  if (shape < RoundedAbove || shape > TriangularBelow) shape = RoundedAbove;
  if (shape_ == shape) return;
  shape_ = shape;
  layoutTabs();
  update();
}

void QTabBar::show() {
  // Qt 3 told the current tab when the bar first appeared, so that a page
  // stack shows its page.
  if (!isVisible() && current_) emit selected(current_->identifier());
  WidgetOps::show();
}

int QTabBar::addTab(QTab* tab) { return insertTab(tab); }

int QTabBar::insertTab(QTab* tab, int index) {
  // A tab listed by a bar is that bar's; a copy that only names one is free.
  if (!tab || (tab->bar_ && tab->bar_->find(tab) >= 0)) return -1;
  tab->id_ = nextId_;
  nextId_ = nextId_ == INT_MAX ? 0 : nextId_ + 1;
  tab->bar_ = this;
  Entry e{tab, nullptr, QString()};
  if (index < 0 || index > tabs_.size()) index = int(tabs_.size());
  tabs_.insert(index, e);
  updateShortcut(tabs_[index]);
  // The first tab becomes the current one without a signal, as in Qt 3.
  if (!current_) current_ = tab;
  const int id = tab->id_;  // a subclass's layoutTabs may remove the tab again
  layoutTabs();
  update();
  return id;
}

void QTabBar::removeTab(QTab* tab) {
  const int at = find(tab);
  if (at < 0) return;
  QTab* next = current_ == tab ? nearestEnabled(at) : current_;
  if (current_ == tab && !next && tabs_.size() > 1) next = tabs_[at == 0 ? 1 : at - 1].tab;
  delete tabs_[at].shortcut;
  tabs_.remove(at);
  tab->bar_ = nullptr;
  const bool changed = current_ == tab;
  current_ = next;
  delete tab;
  layoutTabs();
  update();
  if (changed && current_) emit selected(current_->identifier());
}

QTab* QTabBar::nearestEnabled(int from) const {
  const QPoint c = tabs_[from].tab->rect().center();
  QTab* best = nullptr;
  long long bestDistance = LLONG_MAX;
  for (int i = 0; i < tabs_.size(); ++i) {
    QTab* t = tabs_[i].tab;
    if (i == from || !t->isEnabled()) continue;
    const QPoint d = t->rect().center() - c;
    const long long distance = (long long)d.x() * d.x() + (long long)d.y() * d.y();
    if (distance < bestDistance) {
      best = t;
      bestDistance = distance;
    }
  }
  return best;
}

void QTabBar::setTabEnabled(int id, bool enabled) {
  QTab* t = tab(id);
  if (!t || t->isEnabled() == enabled) return;
  t->setEnabled(enabled);
  updateShortcut(tabs_[find(t)]);
  if (!enabled && t == current_) {
    // Qt 3 moved the selection to the nearest enabled tab.
    if (QTab* n = nearestEnabled(find(t))) {
      current_ = n;
      emit selected(n->identifier());
    }
  }
  update();
}

bool QTabBar::isTabEnabled(int id) const {
  const QTab* t = tab(id);
  return t && t->isEnabled();
}

QSize QTabBar::sizeHint() const {
  QRect r;
  for (const Entry& e : tabs_) r = r.united(e.tab->rect());
  return r.size().expandedTo(QSize(0, 0));
}

QSize QTabBar::minimumSizeHint() const { return sizeHint(); }

int QTabBar::currentTab() const { return current_ ? current_->identifier() : -1; }

int QTabBar::keyboardFocusTab() const { return hasFocus() ? currentTab() : -1; }

QTab* QTabBar::tab(int id) const {
  for (const Entry& e : tabs_)
    if (e.tab->identifier() == id) return e.tab;
  return nullptr;
}

QTab* QTabBar::tabAt(int index) const { return index >= 0 && index < tabs_.size() ? tabs_[index].tab : nullptr; }

int QTabBar::indexOf(int id) const {
  for (int i = 0; i < tabs_.size(); ++i)
    if (tabs_[i].tab->identifier() == id) return i;
  return -1;
}

QTab* QTabBar::ownTab(const QTab* t) const {
  if (!t) return nullptr;
  const int at = find(t);
  return at >= 0 ? tabs_[at].tab : tab(t->identifier());
}

QSize QTabBar::labelSize(const QTab* t) const {
  const QFontMetrics fm = fontMetrics();
  int w = fm.horizontalAdvance(shownText(t->text())) + 2 * LabelMargin;
  int h = fm.height() + LabelMargin;
  if (const QIconSet* icon = t->iconSet()) {
    const QPixmap pm = icon->pixmap(QIconSet::Small, QIconSet::Normal);
    w += pm.width() + IconSpace;
    h = std::max(h, pm.height());
  }
  return {w, h};
}

void QTabBar::initTabOption(::QStyleOptionTab* opt, const QTab* t, int position) const {
  opt->initFrom(this);
  opt->shape = ::QTabBar::Shape(tabShapeToQt6(shape_));
  opt->rect = t->rect();
  opt->text = t->text();
  if (const QIconSet* icon = t->iconSet()) opt->icon = icon->icon();
  if (!t->isEnabled()) opt->state &= ~QStyle::State_Enabled;
  if (t == current_) opt->state |= QStyle::State_Selected;
  opt->state &= ~QStyle::State_HasFocus;
  const int n = count();
  if (n == 1)
    opt->position = ::QStyleOptionTab::OnlyOneTab;
  else if (position == 0)
    opt->position = ::QStyleOptionTab::Beginning;
  else if (position == n - 1)
    opt->position = ::QStyleOptionTab::End;
  else
    opt->position = ::QStyleOptionTab::Middle;
  const int cur = find(current_);
  if (cur >= 0 && cur == position - 1)
    opt->selectedPosition = ::QStyleOptionTab::PreviousIsSelected;
  else if (cur >= 0 && cur == position + 1)
    opt->selectedPosition = ::QStyleOptionTab::NextIsSelected;
  else
    opt->selectedPosition = ::QStyleOptionTab::NotAdjacent;
}

void QTabBar::layoutTabs() {
  int x = 0, h = 0;
  QVector<QSize> sizes;
  for (int i = 0; i < tabs_.size(); ++i) {
    ::QStyleOptionTab opt;
    initTabOption(&opt, tabs_[i].tab, i);
    // The style's spacing around a label, as Qt 6's own bar asks for it.
    const QSize space(style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &opt, this),
                      style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &opt, this));
    QSize s = style()->sizeFromContents(QStyle::CT_TabBarTab, &opt, labelSize(tabs_[i].tab) + space, this);
    s = s.boundedTo(QSize(1 << 20, 1 << 16));
    sizes.append(s);
    h = std::max(h, s.height());
  }
  for (int i = 0; i < tabs_.size(); ++i) {
    tabs_[i].tab->setRect(QRect(x, 0, sizes[i].width(), h));
    x = std::min(x + sizes[i].width(), 1 << 28);
  }
  updateGeometry();
}

QTab* QTabBar::selectTab(const QPoint& p) const {
  if (current_ && current_->rect().contains(p)) return current_;
  for (const Entry& e : tabs_)
    if (e.tab->rect().contains(p)) return e.tab;
  return nullptr;
}

void QTabBar::setToolTip(int index, const QString& tip) {
  if (index >= 0 && index < tabs_.size()) tabs_[index].tip = tip;
}

void QTabBar::removeToolTip(int index) { setToolTip(index, QString()); }

QString QTabBar::toolTip(int index) const { return index >= 0 && index < tabs_.size() ? tabs_[index].tip : QString(); }

void QTabBar::setCurrentTab(int id) {
  // Qt 3's int form hands the tab to the virtual tab form.
  if (QTab* t = tab(id)) setCurrentTab(t);
}

void QTabBar::setCurrentTab(QTab* t) {
  t = ownTab(t);
  if (!t || t == current_) return;
  current_ = t;
  update();
  emit selected(t->identifier());
}

void QTabBar::updateShortcut(Entry& e) {
  const QKeySequence key = QKeySequence::mnemonic(e.tab->text());
  if (key.isEmpty()) {
    delete e.shortcut;
    e.shortcut = nullptr;
    return;
  }
  if (!e.shortcut) {
    e.shortcut = new QShortcut(this);
    QTab* t = e.tab;
    connect(e.shortcut, &QShortcut::activated, this, [this, t] {
      // The int form, as Qt 3's accelerator called it; a tab gone meanwhile
      // is no longer found, and a disabled one is not chosen.
      if (find(t) >= 0 && t->isEnabled()) setCurrentTab(t->identifier());
    });
  }
  e.shortcut->setKey(key);
  e.shortcut->setEnabled(e.tab->isEnabled());
}

void QTabBar::updateShortcuts() {
  for (Entry& e : tabs_) updateShortcut(e);
}

void QTabBar::paint(QPainter* p, QTab* t, bool selected) const {
  if (!p || !t || !p->isActive()) return;
  ::QStyleOptionTab opt;
  initTabOption(&opt, t, std::max(find(t), 0));
  if (selected)
    opt.state |= QStyle::State_Selected;
  else
    opt.state &= ~QStyle::State_Selected;
  style()->drawControl(QStyle::CE_TabBarTabShape, &opt, p, this);
  // The label's box, centred in the tab.
  const QSize s = labelSize(t);
  const QRect r = t->rect();
  const QRect br(r.left() + (r.width() - s.width()) / 2, r.top() + (r.height() - s.height()) / 2, s.width(),
                 s.height());
  paintLabel(p, br, t, hasFocus() && t == current_);
}

void QTabBar::paintLabel(QPainter* p, const QRect& br, QTab* t, bool hasFocus) const {
  if (!p || !t || !p->isActive()) return;
  QRect r = br;
  const bool enabled = t->isEnabled() && isEnabled();
  if (const QIconSet* icon = t->iconSet()) {
    QIconSet::Mode mode = enabled ? (hasFocus ? QIconSet::Active : QIconSet::Normal) : QIconSet::Disabled;
    const QPixmap pm = icon->pixmap(QIconSet::Small, mode);
    p->drawPixmap(r.left() + LabelMargin / 2, r.center().y() - pm.height() / 2, pm);
    r.setLeft(r.left() + pm.width() + IconSpace);
  }
  QPalette pal = palette();
  if (!enabled) pal.setCurrentColorGroup(QPalette::Disabled);
  style()->drawItemText(p, r, Qt::AlignCenter | Qt::TextShowMnemonic, pal, enabled, t->text(), QPalette::WindowText);
  if (hasFocus) {
    QStyleOptionFocusRect f;
    f.initFrom(this);
    f.rect = br;
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &f, p, this);
  }
}

void QTabBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The current tab last, on top of its neighbours. A subclass's paint may
  // remove tabs: each one is looked up again before it is drawn.
  QVector<QTab*> order;
  for (const Entry& e : tabs_)
    if (e.tab != current_) order.append(e.tab);
  if (current_) order.append(current_);
  for (QTab* t : order)
    if (holds(t)) paint(&p, t, t == current_);
}

void QTabBar::resizeEvent(QResizeEvent* e) {
  ::QWidget::resizeEvent(e);
  layoutTabs();
}

void QTabBar::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) {
    e->ignore();
    return;
  }
  // A subclass's selectTab decides; only a tab of this bar can be selected.
  QTab* t = ownTab(selectTab(e->position().toPoint()));
  if (t && t->isEnabled()) setCurrentTab(t);
}

void QTabBar::mouseMoveEvent(QMouseEvent* e) { e->ignore(); }

void QTabBar::mouseReleaseEvent(QMouseEvent* e) { e->ignore(); }

void QTabBar::keyPressEvent(QKeyEvent* e) {
  const int at = find(current_);
  int step = 0;
  if (e->key() == Qt::Key_Left)
    step = -1;
  else if (e->key() == Qt::Key_Right)
    step = 1;
  if (isRightToLeft()) step = -step;
  if (!step || at < 0) {
    e->ignore();
    return;
  }
  for (int i = at + step; i >= 0 && i < tabs_.size(); i += step) {
    if (tabs_[i].tab->isEnabled()) {
      setCurrentTab(tabs_[i].tab);
      break;
    }
  }
}

bool QTabBar::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* he = static_cast<QHelpEvent*>(e);
    for (const Entry& t : tabs_) {
      if (t.tab->rect().contains(he->pos()) && !t.tip.isEmpty()) {
        QToolTip::showText(he->globalPos(), t.tip, this, t.tab->rect());
        return true;
      }
    }
    QToolTip::hideText();
    e->ignore();
    return true;
  }
  return WidgetBase<::QWidget>::event(e);
}

void QTabBar::changeEvent(QEvent* e) {
  WidgetBase<::QWidget>::changeEvent(e);
  if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) {
    layoutTabs();
    update();
  } else if (e->type() == QEvent::EnabledChange) {
    update();
  }
}

}  // namespace q3
#include "moc_q3tabbar.cpp"
