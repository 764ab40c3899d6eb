// q3::QWizard (see the header).
#include "compat/windows/q3wizard.h"

#include <QChildEvent>

namespace q3 {

namespace {

QFrame* rule(::QWidget* parent) {
  auto* f = new QFrame(parent);
  f->setFrameShape(QFrame::HLine);
  f->setFrameShadow(QFrame::Sunken);
  f->setFixedHeight(12);
  return f;
}

// Empties a row the layout hooks fill: its items go, their widgets stay.
void clearRow(::QLayout* row) {
  while (QLayoutItem* item = row->takeAt(0)) {
    if (::QLayout* inner = item->layout()) clearRow(inner);
    delete item;
  }
}

}  // namespace

QWizard::QWizard(::QWidget* parent, const char* name, bool modal, unsigned flags) : DialogBase<::QDialog>(parent) {
  initDialog(name, modal, flags);
  auto* title = new QLabel(this);
  auto* stack = new QStackedWidget(this);
  auto* back = new QPushButton(QStringLiteral("< &Back"), this);
  auto* next = new QPushButton(QStringLiteral("&Next >"), this);
  auto* finish = new QPushButton(QStringLiteral("&Finish"), this);
  auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
  auto* help = new QPushButton(QStringLiteral("&Help"), this);
  auto* titleRow = new QHBoxLayout;
  auto* buttonRow = new QHBoxLayout;
  title_ = title;
  stack_ = stack;
  back_ = back;
  next_ = next;
  finish_ = finish;
  cancel_ = cancel;
  help_ = help;
  titleRow_ = titleRow;
  buttonRow_ = buttonRow;
  title->setObjectName(QStringLiteral("title label"));
  applyTitleFont();
  for (QPushButton* b : {back, next, finish, cancel, help}) b->setAutoDefault(true);
  next->setDefault(true);
  // Each button reaches its virtual, so an override sees the user's press.
  connect(back, &::QPushButton::clicked, this, [this] { this->back(); });
  connect(next, &::QPushButton::clicked, this, [this] { this->next(); });
  connect(finish, &::QPushButton::clicked, this, [this] { accept(); });
  connect(cancel, &::QPushButton::clicked, this, [this] { reject(); });
  connect(help, &::QPushButton::clicked, this, [this] { this->help(); });
  stack->installEventFilter(this);
  // Forgotten as soon as it starts to go: its pages leave while it is
  // half destroyed.
  stackObject_ = stack;
  connect(stack, &QObject::destroyed, this, [this] {
    stack_ = nullptr;
    stackObject_ = nullptr;
  });

  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(6, 6, 6, 6);
  v->setSpacing(0);
  titleRow->setSpacing(6);
  buttonRow->setSpacing(6);
  v->addLayout(titleRow);
  v->addWidget(rule(this));
  v->addWidget(stack, 10);
  v->addWidget(rule(this));
  v->addLayout(buttonRow);
  layOut();
}

QWizard::~QWizard() {
  // The pages go with the stack after this part of the wizard is gone:
  // nothing of theirs may reach it any more.
  dying_ = true;
  if (stack_) {
    stack_->removeEventFilter(this);
    QObject::disconnect(stack_, nullptr, this, nullptr);
  }
  for (const Page& p : pages_)
    if (p.widget) QObject::disconnect(p.widget, nullptr, this, nullptr);
  pages_.clear();
}

void QWizard::show() {
  if (current_)
    showPage(current_);
  else
    showPage(page(0));
  WidgetOps::show();
}

void QWizard::setFont(const QFont& font) {
  WidgetOps::setFont(font);
  applyTitleFont();
  layOut();
}

void QWizard::applyTitleFont() {
  QFont f = font();
  if (f.pointSize() > 0) f.setPointSize(f.pointSize() + 4);
  f.setBold(true);
  if (title_) title_->setFont(f);
}

void QWizard::addPage(::QWidget* page, const QString& title) { insertPage(page, title, -1); }

void QWizard::insertPage(::QWidget* page, const QString& title, int index) {
  if (!page) return;
  // Not while Qt walks the wizard's widgets or paints the page's window.
  whenChangeable(this, page, [this, page, title, index] { insertPageNow(page, title, index); });
}

void QWizard::insertPageNow(::QWidget* page, const QString& title, int index) {
  // Without its stack (the application deleted it) the wizard holds no pages.
  if (!page || !stack_ || find(page) || refusesAsPage(page)) return;
  const int n = pageCount();
  if (index < 0 || index > n) index = n;
  // A page gets Back unless it is first and Next unless it is last; the
  // pages it moves from the ends get them back.
  if (index == n && n > 0) pages_[n - 1].nextEnabled = true;
  if (index == 0 && n > 0) pages_[0].backEnabled = true;
  Page p;
  p.widget = page;
  p.title = title;
  p.backEnabled = index > 0;
  p.nextEnabled = index < n;
  dropNativeWindow(page);  // a window becomes the stack's child
  stack_->insertWidget(index, page);
  pages_.insert(index, p);
  connect(page, &QObject::destroyed, this, &QWizard::pageGone);
  updateButtons();
}

void QWizard::removePage(::QWidget* page) {
  const int i = position(page);
  if (i < 0) return;
  const bool wasCurrent = current_ == page;
  QObject::disconnect(page, &QObject::destroyed, this, &QWizard::pageGone);
  pages_.removeAt(i);
  if (stack_) {
    stack_->removeWidget(page);
    if (stack_->children().contains(page)) page->hide();  // not when it is moving elsewhere
  }
  if (wasCurrent) {
    current_ = nullptr;
    if (!pages_.isEmpty()) showPage(pages_[i > 0 ? i - 1 : 0].widget);
  }
  updateButtons();
}

void QWizard::pageGone(QObject* page) {
  if (dying_) return;
  for (int i = 0; i < pageCount(); ++i) {
    if (pages_[i].widget && pages_[i].widget != page) continue;
    pages_.removeAt(i);
    if (current_ == page) {
      current_ = nullptr;
      if (!pages_.isEmpty()) showPage(pages_[i > 0 ? i - 1 : 0].widget);
    }
    break;
  }
  updateButtons();
}

bool QWizard::eventFilter(QObject* watched, QEvent* e) {
  // Only the stack's own object is compared: it may be half destroyed here.
  if (!dying_ && watched && e && e->type() == QEvent::ChildRemoved && watched == stackObject_) {
    // A page the application moves elsewhere leaves the sequence (the stack
    // has let go of it already; a deleted page has left through pageGone).
    QObject* child = static_cast<QChildEvent*>(e)->child();
    if (child && child->isWidgetType()) {
      auto* w = static_cast<::QWidget*>(child);
      if (find(w) && !watched->children().contains(w)) removePage(w);
    }
  }
  return watched && e && ::QDialog::eventFilter(watched, e);
}

QString QWizard::title(::QWidget* page) const {
  const Page* p = find(page);
  return p ? p->title : QString();
}

void QWizard::setTitle(::QWidget* page, const QString& title) {
  Page* p = find(page);
  if (!p) return;
  p->title = title;
  if (current_ == page && title_) title_->setText(title);
}

::QWidget* QWizard::page(int index) const {
  return index >= 0 && index < pageCount() ? pages_[index].widget.data() : nullptr;
}

int QWizard::indexOf(::QWidget* page) const { return position(page); }

bool QWizard::refusesAsPage(::QWidget* page) const {
  ::QWidget* from = stack_ ? static_cast<::QWidget*>(stack_.data()) : const_cast<QWizard*>(this);
  for (::QWidget* w = from; w; w = w->parentWidget())
    if (w == page) return true;
  return false;
}

int QWizard::position(::QWidget* page) const {
  if (!page) return -1;
  for (int i = 0; i < pageCount(); ++i)
    if (pages_[i].widget == page) return i;
  return -1;
}

QWizard::Page* QWizard::find(::QWidget* page) {
  const int i = position(page);
  return i < 0 ? nullptr : &pages_[i];
}

const QWizard::Page* QWizard::find(::QWidget* page) const {
  const int i = position(page);
  return i < 0 ? nullptr : &pages_[i];
}

bool QWizard::appropriate(::QWidget* page) const {
  const Page* p = find(page);
  return !p || p->appropriate;
}

void QWizard::setPageFlag(::QWidget* page, bool Page::*flag, bool on) {
  if (Page* p = find(page)) {
    p->*flag = on;
    updateButtons();
  }
}

void QWizard::setAppropriate(::QWidget* page, bool appropriate) { setPageFlag(page, &Page::appropriate, appropriate); }
void QWizard::setBackEnabled(::QWidget* page, bool enable) { setPageFlag(page, &Page::backEnabled, enable); }
void QWizard::setNextEnabled(::QWidget* page, bool enable) { setPageFlag(page, &Page::nextEnabled, enable); }
void QWizard::setFinishEnabled(::QWidget* page, bool enable) { setPageFlag(page, &Page::finishEnabled, enable); }
void QWizard::setHelpEnabled(::QWidget* page, bool enable) { setPageFlag(page, &Page::helpEnabled, enable); }

void QWizard::showPage(::QWidget* page) {
  const Page* p = find(page);
  if (p) {
    current_ = page;
    if (stack_) stack_->setCurrentWidget(page);
  }
  const QString title = p ? p->title : QString();
  layOut();
  updateButtons();
  emit selected(title);
}

void QWizard::next() {
  int i = position(current_) + 1;
  // Appropriate() may change the pages: re-read the count each time.
  while (i < pageCount() && !appropriate(page(i))) ++i;
  if (i >= pageCount()) i = pageCount() - 1;
  if (::QWidget* w = page(i)) showPage(w);
}

void QWizard::back() {
  int i = position(current_) - 1;
  while (i >= 0 && i < pageCount() && !appropriate(page(i))) --i;
  if (::QWidget* w = page(i)) showPage(w);
}

void QWizard::help() {
  if (!current_) return;
  emit helpClicked();
}

bool QWizard::earlierAppropriate() const {
  for (int i = position(current_) - 1; i >= 0 && i < pageCount(); --i)
    if (appropriate(pages_[i].widget)) return true;
  return false;
}

void QWizard::updateButtons() {
  if (dying_) return;
  const Page* p = find(current_);
  if (!p) return;
  const Page cur = *p;  // appropriate() may call Python, which may change the pages
  const bool backOk = cur.backEnabled && earlierAppropriate();
  if (back_) back_->setEnabled(backOk);
  if (next_) next_->setEnabled(cur.nextEnabled);
  if (finish_) finish_->setEnabled(cur.finishEnabled);
  if (help_) help_->setEnabled(cur.helpEnabled);
  if ((cur.finishEnabled && finish_ && finish_->isHidden()) || (cur.nextEnabled && next_ && next_->isHidden()) ||
      (cur.helpEnabled && help_ && help_->isHidden()))
    layOut();
  QPushButton* def = next_ && next_->isVisibleTo(this) && next_->isEnabled() ? next_.data() : finish_.data();
  if (def) def->setDefault(true);
}

void QWizard::layOut() {
  if (dying_ || inLayout_) return;
  inLayout_ = true;
  if (!titleRow_ || !buttonRow_) {
    inLayout_ = false;
    return;
  }
  clearRow(titleRow_);
  clearRow(buttonRow_);
  const Page* p = find(current_);
  layOutTitleRow(titleRow_, p ? p->title : QString());
  layOutButtonRow(buttonRow_);
  inLayout_ = false;
}

void QWizard::layOutTitleRow(::QHBoxLayout* layout, const QString& title) {
  if (!title_ || !layout) return;
  title_->setText(title);
  layout->addWidget(title_, 10);
}

void QWizard::layOutButtonRow(::QHBoxLayout* layout) {
  if (!layout) return;
  const int n = pageCount();
  const int cur = position(current_);
  bool anyHelp = false, earlyFinish = false;
  for (int i = 0; i < n; ++i) {
    anyHelp |= pages_[i].helpEnabled;
    if (i < n - 1) earlyFinish |= pages_[i].finishEnabled;
  }
  const bool onLast = n > 0 && cur == n - 1;
  if (onLast) earlyFinish = false;
  const bool curFinish = cur >= 0 && pages_[cur].finishEnabled;
  ::QWidget* const last = n > 1 && cur == n - 2 ? pages_[n - 1].widget.data() : nullptr;
  if (help_) {
    if (anyHelp) {
      layout->addWidget(help_);
      help_->show();
    } else {
      help_->hide();
    }
  }
  layout->addStretch(42);
  if (back_) layout->addWidget(back_);
  layout->addSpacing(6);
  // Finish stands in for Next on the last page, and on the one before a
  // last page that is not appropriate. (appropriate() may run Python, which
  // may change the pages: nothing of them is read after it.)
  const bool lastSkipped = last && !appropriate(last);
  bool showNext, showFinish;
  if (earlyFinish) {
    showNext = !lastSkipped;
    showFinish = true;
  } else if (n == 0 || cur < 0 || curFinish || onLast || lastSkipped) {
    showNext = false;
    showFinish = true;
  } else {
    showNext = true;
    showFinish = false;
  }
  if (next_) next_->setVisible(showNext);
  if (finish_) finish_->setVisible(showFinish);
  if (showNext && next_) layout->addWidget(next_);
  if (showNext && showFinish) layout->addSpacing(12);
  if (showFinish && finish_) layout->addWidget(finish_);
  layout->addSpacing(12);
  if (cancel_) layout->addWidget(cancel_);
}

}  // namespace q3
#include "moc_q3wizard.cpp"
