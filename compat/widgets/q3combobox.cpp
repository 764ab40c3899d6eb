#include "compat/widgets/q3combobox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>

#include "compat/widgets/q3frameops.h"
#include "compat/widgets/q3lineedit.h"

namespace q3 {

namespace {

/// Whether `w` is `combo` or holds it: such a widget cannot become one of
/// its children.
bool holds(const ::QWidget* w, const ::QWidget* combo) {
  for (const ::QWidget* p = combo; p; p = p->parentWidget())
    if (p == w) return true;
  return false;
}

}  // namespace

QComboBox::QComboBox(::QWidget* parent, const char* name) : WidgetBase<::QWidget>(parent) { init(name, false); }

QComboBox::QComboBox(bool readWrite, ::QWidget* parent, const char* name) : WidgetBase<::QWidget>(parent) {
  init(name, readWrite);
}

void QComboBox::init(const char* name, bool readWrite) {
  initQt3(name, 0);
  // A click on the combo box while its list is open only closes the list.
  setAttribute(Qt::WA_NoMouseReplay);
  ::QWidget::setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  attachListBox(new QListBox(this, "in-combo"));
  if (readWrite) attachLineEdit(new q3::QLineEdit(this, "combo edit"));
}

QComboBox::~QComboBox() {
  // The children go after this part of the object: let none of them call
  // back into it while they do.
  if (lb_) {
    lb_->disconnect(this);
    lb_->removeEventFilter(this);
    lb_->viewport()->removeEventFilter(this);
    if (lb_->parentWidget() == this) delete lb_.data();
  }
  if (ed_) {
    ed_->disconnect(this);
    ed_->removeEventFilter(this);
  }
}

void QComboBox::attachListBox(QListBox* box) {
  lb_ = box;
  box->hide();
  box->setParent(this, Qt::Popup);
  box->setAttribute(Qt::WA_NoMouseReplay);
  box->FrameOps::setFrameStyle(FrameOps::Box | FrameOps::Plain);
  box->FrameOps::setLineWidth(1);
  box->setHScrollBarMode(QScrollView::AlwaysOff);
  box->::QWidget::setFont(font());
  box->viewport()->setMouseTracking(true);
  box->installEventFilter(this);
  box->viewport()->installEventFilter(this);
  connect(box, SIGNAL(selected(int)), this, SLOT(internalActivate(int)));
  connect(box, SIGNAL(highlighted(int)), this, SLOT(internalHighlight(int)));
  // A widget tells it is going from its own destructor, before the guard
  // lets go: drop the list box first, so nothing reads the half-gone box.
  connect(box, &QObject::destroyed, this, [this] {
    lb_.clear();
    itemsChanged();
  });
}

QListBox* QComboBox::listBox() const {
  if (!lb_) const_cast<QComboBox*>(this)->attachListBox(new QListBox(const_cast<QComboBox*>(this), "in-combo"));
  return lb_;
}

int QComboBox::count() const { return lb_ ? lb_->count() : 0; }

void QComboBox::itemsChanged() {
  hint_ = QSize();
  const int n = count();
  if (current_ >= n) current_ = std::max(0, n - 1);
  updateGeometry();
  update();
}

// --- items ---------------------------------------------------------------

void QComboBox::insertItem(const QString& text, int index) {
  const int n = count();
  if (index > n || n >= maxCount_) return;
  if (index < 0) index = n;
  listBox()->insertItem(text, index);
  if (index == current_) {
    if (ed_) ed_->setText(text);
  }
  itemsChanged();
}

void QComboBox::insertItem(const QPixmap& pixmap, int index) {
  const int n = count();
  if (index > n || n >= maxCount_) return;
  if (index < 0) index = n;
  listBox()->insertItem(pixmap, index);
  if (index == current_ && ed_) ed_->setText(QString());
  itemsChanged();
}

void QComboBox::insertItem(const QPixmap& pixmap, const QString& text, int index) {
  const int n = count();
  if (index > n || n >= maxCount_) return;
  if (index < 0) index = n;
  listBox()->insertItem(pixmap, text, index);
  if (index == current_ && ed_) ed_->setText(text);
  itemsChanged();
}

void QComboBox::removeItem(int index) {
  if (!valid(index)) return;
  const bool wasCurrent = index == current_;
  lb_->removeItem(index);
  if (index < current_) --current_;
  itemsChanged();
  if (wasCurrent && ed_) ed_->setText(valid(current_) ? text(current_) : QString());
}

void QComboBox::changeItem(const QString& text, int index) {
  if (!valid(index)) return;
  lb_->changeItem(text, index);
  if (index == current_ && ed_) ed_->setText(text);
  itemsChanged();
}

void QComboBox::clear() {
  popDown();
  if (lb_) lb_->clear();
  current_ = 0;
  if (ed_) ed_->setText(QString());
  itemsChanged();
}

void QComboBox::clearEdit() {
  if (ed_) ed_->clear();
}

QString QComboBox::text(int index) const { return valid(index) ? lb_->text(index) : QString(); }

QPixmap QComboBox::pixmap(int index) const { return valid(index) ? lb_->pixmap(index) : QPixmap(); }

QString QComboBox::currentText() const {
  if (ed_) return ed_->text();
  return text(current_);
}

// --- Qt 3's virtual functions ----------------------------------------------

void QComboBox::setCurrentItem(int index) {
  if (index == current_ && !ed_) return;
  if (!valid(index)) return;
  if (QListBoxItem* item = lb_->item(index); !item || !item->isSelectable()) return;
  current_ = index;
  if (ed_) ed_->setText(text(index));
  update();
}

void QComboBox::setCurrentText(const QString& txt) {
  const int n = count();
  for (int i = 0; i < n; ++i) {
    if (text(i) == txt) {
      setCurrentItem(i);
      return;
    }
  }
  if (ed_)
    ed_->setText(txt);
  else
    changeItem(txt, current_);
}

void QComboBox::setEditText(const QString& txt) {
  if (!ed_) return;
  updateEditGeometry();
  ed_->setText(txt);
}

void QComboBox::setAutoCompletion(bool on) { autoComplete_ = on; }

void QComboBox::setInsertionPolicy(int policy) { policy_ = policy; }

void QComboBox::setMaxCount(int max) {
  for (int n = count(); n > std::max(max, 0); --n) removeItem(n - 1);
  maxCount_ = max;
}

void QComboBox::setSizeLimit(int lines) { sizeLimit_ = lines; }

void QComboBox::setEditable(bool on) {
  if (on == editable()) return;
  if (on) {
    setLineEdit(new q3::QLineEdit(this, "combo edit"));
    return;
  }
  ::QLineEdit* old = ed_;
  ed_ = nullptr;
  old->disconnect(this);
  old->removeEventFilter(this);
  setFocusProxy(nullptr);
  ::QWidget::setFocusPolicy(Qt::TabFocus);
  old->hide();
  old->deleteLater();
  updateGeometry();
  update();
}

void QComboBox::setLineEdit(::QLineEdit* edit) {
  if (!edit || edit == ed_ || holds(edit, this)) return;
  edit->setText(currentText());
  if (::QLineEdit* old = ed_) {
    edit->setCursorPosition(old->cursorPosition());
    old->disconnect(this);
    old->removeEventFilter(this);
    old->hide();
    old->deleteLater();
  }
  releaseFromOther(edit);
  attachLineEdit(edit);
  updateGeometry();
  update();
}

void QComboBox::attachLineEdit(::QLineEdit* edit) {
  ed_ = edit;
  if (edit->parentWidget() != this) {
    edit->setParent(this);
    edit->::QWidget::setFont(font());
  }
  edit->::QLineEdit::setFrame(false);
  if (FrameOps* frame = frameOps(edit)) frame->FrameOps::setFrameStyle(FrameOps::NoFrame);
  connect(edit, SIGNAL(textChanged(QString)), this, SIGNAL(textChanged(QString)));
  connect(edit, SIGNAL(returnPressed()), this, SLOT(returnPressed()));
  connect(edit, SIGNAL(textEdited(QString)), this, SLOT(completeEdit(QString)));
  edit->installEventFilter(this);
  setFocusProxy(edit);
  ::QWidget::setFocusPolicy(Qt::StrongFocus);
  updateEditGeometry();
  if (isVisible()) edit->::QWidget::show();
}

void QComboBox::setListBox(QListBox* box) {
  if (!box || box == lb_ || holds(box, this)) return;
  clear();
  if (QListBox* old = lb_) {
    old->disconnect(this);
    old->removeEventFilter(this);
    old->viewport()->removeEventFilter(this);
    old->hide();
    old->deleteLater();
  }
  releaseFromOther(box);
  attachListBox(box);
  itemsChanged();
}

void QComboBox::releaseFromOther(::QWidget* w) {
  auto* other = qobject_cast<QComboBox*>(w->parentWidget());
  if (!other || other == this) return;
  w->disconnect(other);
  w->removeEventFilter(other);
  if (other->lb_ == w) {
    other->lb_->viewport()->removeEventFilter(other);
    other->poppedUp_ = false;
    other->lb_ = nullptr;
    other->itemsChanged();
  } else if (other->ed_ == w) {
    other->ed_ = nullptr;
    other->setFocusProxy(nullptr);
    other->::QWidget::setFocusPolicy(Qt::TabFocus);
    other->update();
  }
}

void QComboBox::popup() {
  if (!count() || !lb_) return;
  // The list box's and its items' virtual functions may change the list:
  // every step below asks it again.
  QPointer<QListBox> lb = lb_.data();
  lb->blockSignals(true);
  lb->setCurrentItem(current_);
  if (!lb) return;
  lb->blockSignals(false);
  lb->doLayout();
  int shown = 0, h = 0;
  for (QListBoxItem* item; shown < std::max(sizeLimit_, 1) && lb && (item = lb->item(shown)); ++shown)
    h += std::max(item->height(lb), 1);
  if (!lb || !shown) return;
  const int frame = 2 * lb->FrameOps::frameWidth();
  const int w = std::max(
      width(), lb->contentsWidth() + frame + (count() > shown ? lb->verticalScrollBar()->sizeHint().width() : 0));
  h += frame;
  lb->setVScrollBarMode(count() > shown ? QScrollView::Auto : QScrollView::AlwaysOff);
  if (!lb) return;
  QPoint at = mapToGlobal(QPoint(0, height()));
  if (const QScreen* screen = this->screen()) {
    const QRect area = screen->availableGeometry();
    if (at.y() + h > area.bottom() && mapToGlobal(QPoint(0, 0)).y() - h >= area.top())
      at.setY(mapToGlobal(QPoint(0, 0)).y() - h);
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - w)));
  }
  lb->setGeometry(QRect(at, QSize(w, h)));
  lb->ensureCurrentVisible();
  if (!lb) return;
  poppedUp_ = true;
  lb->::QWidget::show();
  lb->raise();
  lb->::QWidget::setFocus();
}

void QComboBox::popDown() {
  poppedUp_ = false;
  if (lb_ && lb_->isVisible()) lb_->::QWidget::hide();
}

// --- the user's picks --------------------------------------------------------

void QComboBox::internalHighlight(int index) {
  if (!poppedUp_) return;
  emit highlighted(index);
  const QString t = text(index);
  if (!t.isNull()) emit highlighted(t);
}

void QComboBox::internalActivate(int index) {
  popDown();
  if (!valid(index)) return;
  if (index != current_) {
    QListBoxItem* item = lb_->item(index);
    if (!item || !item->isSelectable()) return;
    current_ = index;
    update();
  }
  if (ed_) ed_->setText(text(index));
  emitActivated(index);
}

void QComboBox::emitActivated(int index) {
  const QString t = text(index);
  emit activated(index);
  emit activated(t);
}

void QComboBox::returnPressed() {
  if (!ed_) return;
  const QString s = ed_->text();
  if (s.isEmpty()) return;
  int c = 0;
  bool insert = true;
  if (!duplicates_) {
    for (int i = 0, n = count(); i < n; ++i) {
      if (text(i) == s) {
        insert = false;
        c = i;
        break;
      }
    }
  }
  if (insert) {
    if (policy_ != NoInsertion && policy_ != AtCurrent) {
      for (int n = count(); n > 0 && n >= maxCount_; --n) removeItem(n - 1);
    }
    switch (policy_) {
      case AtCurrent:
        if (s != text(current_)) changeItem(s, current_);
        emit activated(current_);
        emit activated(s);
        return;
      case NoInsertion: emit activated(s); return;
      case AtTop: c = 0; break;
      case AtBottom: c = count(); break;
      case BeforeCurrent: c = current_; break;
      case AfterCurrent: c = std::min(current_ + 1, count()); break;
      default: break;
    }
    insertItem(s, c);
  }
  setCurrentItem(c);
  emit activated(c);
  emit activated(s);
}

void QComboBox::completeEdit(const QString& typed) {
  if (!completeNow_ || !ed_ || typed.isEmpty() || ed_->cursorPosition() != typed.size()) return;
  completeNow_ = false;
  const int n = count();
  const int start = valid(current_) ? current_ : 0;
  for (int k = 0; k < n; ++k) {
    const int i = (start + k) % n;
    const QString it = text(i);
    if (it.startsWith(typed, Qt::CaseInsensitive)) {
      ed_->setText(it);
      ed_->::QLineEdit::setSelection(int(it.size()), int(typed.size() - it.size()));
      current_ = i;
      update();
      return;
    }
  }
}

void QComboBox::stepCurrent(int step) {
  const int c = current_ + step;
  if (!valid(c)) return;
  setCurrentItem(c);
  if (current_ == c) emitActivated(c);
}

bool QComboBox::eventFilter(QObject* watched, QEvent* e) {
  QListBox* lb = lb_;
  if (lb && (watched == lb || watched == lb->viewport())) {
    switch (e->type()) {
      case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
          internalActivate(lb->currentItem());
          return true;
        }
        if (k->key() == Qt::Key_Escape || k->key() == Qt::Key_F4 ||
            ((k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) && (k->modifiers() & Qt::AltModifier))) {
          popDown();
          return true;
        }
        break;
      }
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
        if (watched == lb && !lb->rect().contains(static_cast<QMouseEvent*>(e)->position().toPoint())) {
          popDown();
          return true;
        }
        break;
      case QEvent::MouseMove:
        if (watched == lb->viewport() && poppedUp_) {
          QListBoxItem* item = lb->itemAt(static_cast<QMouseEvent*>(e)->position().toPoint());
          if (item && lb->index(item) != lb->currentItem()) lb->setCurrentItem(item);
        }
        break;
      case QEvent::MouseButtonRelease:
        if (watched == lb->viewport() && poppedUp_ && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
          if (QListBoxItem* item = lb->itemAt(static_cast<QMouseEvent*>(e)->position().toPoint())) {
            internalActivate(lb->index(item));
            return true;
          }
        }
        break;
      case QEvent::Hide:
        if (watched == lb) poppedUp_ = false;
        break;
      default: break;
    }
  } else if (ed_ && watched == ed_.data() && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    const bool alt = k->modifiers() & Qt::AltModifier;
    if ((k->key() == Qt::Key_F4 && !k->modifiers()) || (k->key() == Qt::Key_Down && alt)) {
      popup();
      return true;
    }
    if (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) {
      stepCurrent(k->key() == Qt::Key_Up ? -1 : 1);
      return true;
    }
    const QString t = k->text();
    completeNow_ = autoComplete_ && !t.isEmpty() && t.at(0).isPrint() &&
                   !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
  }
  return WidgetBase<::QWidget>::eventFilter(watched, e);
}

// --- the combo box's own handlers --------------------------------------------

void QComboBox::setEnabled(bool enable) {
  if (!enable) popDown();
  WidgetOps::setEnabled(enable);
}

void QComboBox::setFont(const QFont& font) {
  WidgetOps::setFont(font);
  if (lb_) lb_->::QWidget::setFont(font);
  if (ed_) ed_->::QWidget::setFont(font);
  hint_ = QSize();
  updateEditGeometry();
}

void QComboBox::setPalette(const QPalette& palette) {
  WidgetOps::setPalette(palette);
  if (lb_) lb_->::QWidget::setPalette(palette);
  if (ed_) ed_->::QWidget::setPalette(palette);
}

void QComboBox::initStyleOption(QStyleOptionComboBox* opt) const {
  opt->initFrom(this);
  opt->editable = ed_ != nullptr;
  opt->frame = true;
  opt->subControls = QStyle::SC_All;
  if (valid(current_)) {
    opt->currentText = ed_ ? QString() : text(current_);
    const QPixmap pm = pixmap(current_);
    if (!pm.isNull()) {
      opt->currentIcon = QIcon(pm);
      opt->iconSize = pm.size();
    }
  }
  if (poppedUp_) opt->state |= QStyle::State_On;
}

void QComboBox::updateEditGeometry() {
  if (!ed_) return;
  QStyleOptionComboBox opt;
  initStyleOption(&opt);
  ed_->setGeometry(style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this));
}

QSize QComboBox::sizeHint() const {
  if (hint_.isValid()) return hint_;
  const QFontMetrics fm = fontMetrics();
  int w = 0, h = fm.height();
  int pmw = 0;
  for (int i = 0; i < count(); ++i) {
    w = std::max(w, fm.horizontalAdvance(text(i)));
    if (QListBoxItem* item = lb_ ? lb_->item(i) : nullptr; item && item->rtti() == 2) {
      const QPixmap pm = pixmap(i);
      pmw = std::max(pmw, pm.width());
      h = std::max(h, pm.height());
    }
  }
  if (w == 0) w = fm.horizontalAdvance(QLatin1Char('x')) * 7;
  w += pmw ? pmw + 4 : 0;
  QStyleOptionComboBox opt;
  initStyleOption(&opt);
  hint_ = style()->sizeFromContents(QStyle::CT_ComboBox, &opt, QSize(w, h), this);
  return hint_;
}

QSize QComboBox::minimumSizeHint() const { return sizeHint(); }

void QComboBox::paintEvent(QPaintEvent*) {
  ::QPainter p(this);
  QStyleOptionComboBox opt;
  initStyleOption(&opt);
  style()->drawComplexControl(QStyle::CC_ComboBox, &opt, &p, this);
  if (!ed_) style()->drawControl(QStyle::CE_ComboBoxLabel, &opt, &p, this);
}

void QComboBox::resizeEvent(QResizeEvent* e) {
  updateEditGeometry();
  WidgetBase<::QWidget>::resizeEvent(e);
}

void QComboBox::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  if (ed_) {
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    const QRect arrow = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, this);
    if (!arrow.contains(e->position().toPoint())) return;
  }
  if (poppedUp_)
    popDown();
  else
    popup();
}

void QComboBox::mouseReleaseEvent(QMouseEvent*) {}

void QComboBox::mouseMoveEvent(QMouseEvent*) {}

void QComboBox::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

void QComboBox::keyPressEvent(QKeyEvent* e) {
  const bool alt = e->modifiers() & Qt::AltModifier;
  if ((e->key() == Qt::Key_F4 && !e->modifiers()) || (e->key() == Qt::Key_Down && alt) ||
      (!ed_ && e->key() == Qt::Key_Space)) {
    popup();
    return;
  }
  if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) {
    stepCurrent(e->key() == Qt::Key_Up ? -1 : 1);
    return;
  }
  const QString t = e->text();
  if (!ed_ && !t.isEmpty() && t.at(0).isPrint() &&
      !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
    // A typed letter chooses the next item it begins, going round to the top.
    const int n = count();
    for (int k = 1; k < n; ++k) {
      const int i = (std::max(current_, 0) + k) % n;
      if (text(i).startsWith(t, Qt::CaseInsensitive)) {
        stepCurrent(i - current_);
        break;
      }
    }
    return;
  }
  e->ignore();
}

}  // namespace q3
#include "moc_q3combobox.cpp"
