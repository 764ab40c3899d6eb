#include "compat/widgets/q3whatsthis.h"

#include <QApplication>
#include <QHash>
#include <QHelpEvent>
#include <QStyle>
#include <QWhatsThis>

#include <algorithm>
#include <vector>

#include "compat/widgets/q3toolbutton.h"

namespace q3 {

namespace {

/// The help objects of every widget that has some.
class HelpManager : public ::QObject {
 public:
  static HelpManager* get(bool make);

  void add(::QWidget* w, QWhatsThis* help);
  void remove(::QWidget* w, QWhatsThis* help);

 protected:
  bool eventFilter(::QObject* watched, QEvent* e) override;

 private:
  using ::QObject::QObject;
  QHash<::QObject*, std::vector<QWhatsThis*>> widgets_;
};

QPointer<HelpManager> manager;

HelpManager* HelpManager::get(bool make) {
  if (!manager && make && QCoreApplication::instance()) manager = new HelpManager(QCoreApplication::instance());
  return manager;
}

void HelpManager::add(::QWidget* w, QWhatsThis* help) {
  auto it = widgets_.find(w);
  if (it == widgets_.end()) {
    w->installEventFilter(this);
    connect(w, &::QObject::destroyed, this, [this](::QObject* o) { widgets_.remove(o); });
    it = widgets_.insert(w, {});
  }
  it->push_back(help);
}

void HelpManager::remove(::QWidget* w, QWhatsThis* help) {
  auto it = widgets_.find(w);
  if (it == widgets_.end()) return;
  it->erase(std::remove(it->begin(), it->end(), help), it->end());
}

bool HelpManager::eventFilter(::QObject* watched, QEvent* e) {
  if (e->type() != QEvent::QueryWhatsThis && e->type() != QEvent::WhatsThis) return false;
  auto it = widgets_.find(watched);
  if (it == widgets_.end() || it->empty() || !watched->isWidgetType()) return false;
  if (e->type() == QEvent::QueryWhatsThis) {
    e->accept();
    return true;
  }
  auto* w = static_cast<::QWidget*>(watched);
  auto* he = static_cast<QHelpEvent*>(e);
  // text() may delete the help object or the widget: nothing found above
  // is used after it.
  QPointer<::QWidget> guard(w);
  const QString s = it->back()->text(he->pos());
  if (s.isNull() || !guard) return false;
  ::QWhatsThis::showText(he->globalPos(), s, w);
  e->accept();
  return true;
}

/// Keeps a what's-this button down while the mode lasts (an application-wide filter).
class ModeWatch : public ::QObject {
 public:
  explicit ModeWatch(QToolButton* button) : ::QObject(button), button_(button) { qApp->installEventFilter(this); }

 protected:
  bool eventFilter(::QObject* watched, QEvent* e) override {
    // Qt sends the mode's changes to every top-level widget.
    (void)watched;
    if (e->type() == QEvent::EnterWhatsThisMode || e->type() == QEvent::LeaveWhatsThisMode)
      button_->q3::QToolButton::setOn(e->type() == QEvent::EnterWhatsThisMode);
    return false;
  }

 private:
  QToolButton* button_;
};

}  // namespace

QWhatsThis::QWhatsThis(::QWidget* widget) : widget_(widget) {
  if (!widget) return;
  if (HelpManager* m = HelpManager::get(true)) {
    m->add(widget, this);
    registered_ = true;
  }
}

QWhatsThis::QWhatsThis(const QWhatsThis& other) : widget_(other.widget_) {}

QWhatsThis::~QWhatsThis() {
  if (!registered_) return;
  if (HelpManager* m = HelpManager::get(false)) m->remove(widget_, this);  // a widget gone has no entry left
}

QString QWhatsThis::text(const QPoint&) { return QString(); }

void QWhatsThis::add(::QWidget* widget, const QString& text) {
  if (widget) widget->setWhatsThis(text);
}

void QWhatsThis::enterWhatsThisMode() { ::QWhatsThis::enterWhatsThisMode(); }

::QToolButton* QWhatsThis::whatsThisButton(::QWidget* parent) {
  auto* b = new q3::QToolButton(parent, "automatic what's this? button");
  b->setIconSet(QIconSet(b->style()->standardIcon(QStyle::SP_TitleBarContextHelpButton).pixmap(16, 16)));
  b->setToggleButton(true);
  b->setAutoRaise(true);
  b->::QWidget::setFocusPolicy(Qt::NoFocus);
  b->setTextLabel("What's this?", true);
  new ModeWatch(b);
  ::QObject::connect(b, &::QAbstractButton::clicked, b, [b] {
    if (b->isOn())
      ::QWhatsThis::enterWhatsThisMode();
    else if (::QWhatsThis::inWhatsThisMode())
      ::QWhatsThis::leaveWhatsThisMode();
  });
  return b;
}

}  // namespace q3
