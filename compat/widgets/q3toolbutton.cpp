// q3::QToolButton (see the header).
#include "compat/widgets/q3toolbutton.h"

#include <QStyle>
#include <QStyleOptionToolButton>

#include "compat/windows/q3mainwindow.h"
#include "compat/windows/q3toolbar.h"
#include "compat/widgets/q3tooltip.h"
#include "compat/qt3constants.h"

namespace q3 {

QToolButton::QToolButton(::QWidget* parent, const char* name) : ButtonBase<::QToolButton>(SingleShot, parent) {
  initQt3(name, 0);
  ::QWidget::setFocusPolicy(Qt::NoFocus);  // Qt 3's tool buttons never take the focus
}

QToolButton::QToolButton(const QIconSet& icon, const QString& textLabel, const QString& groupText, ::QObject* receiver,
                         const char* member, ::QWidget* toolBar, const char* name)
    : ButtonBase<::QToolButton>(SingleShot, toolBar) {
  initQt3(name, 0);
  ::QWidget::setFocusPolicy(Qt::NoFocus);
  setTextLabel(textLabel, true);
  setIconSet(icon);
  if (receiver && member) ::QObject::connect(this, SIGNAL(clicked()), receiver, member);
  // The group text goes to the main window's tip group, which its status bar shows.
  auto* bar = qobject_cast<q3::QToolBar*>(toolBar);
  if (!groupText.isEmpty() && bar)
    if (q3::QMainWindow* mw = bar->mainWindow()) QToolTip::add(this, textLabel, mw->toolTipGroup(), groupText);
}

QToolButton::QToolButton(int arrow, ::QWidget* parent, const char* name)
    : ButtonBase<::QToolButton>(SingleShot, parent) {
  initQt3(name, 0);
  ::QWidget::setFocusPolicy(Qt::NoFocus);
  setArrowType(arrowTypeToQt6(arrow));
}

void QToolButton::setOn(bool on) { ButtonOps::setOn(on); }
void QToolButton::setToggleButton(bool on) { ButtonOps::setToggleButton(on); }

void QToolButton::setTextLabel(const QString& label, bool tipToo) {
  textLabel_ = label;
  if (tipToo) setToolTip(label);
  // Qt 6 shows the text where there is no icon, as Qt 3 showed the label.
  ::QToolButton::setText(label);
  updateGeometry();
  update();
}

void QToolButton::setIconSet(const QIconSet& icon) {
  ::QToolButton::setIcon(icon.icon());
  updateGeometry();
  update();
}

QStyleOptionToolButton QToolButton::option() const {
  QStyleOptionToolButton opt;
  initStyleOption(&opt);
  if (const QPixmap* pm = pixmap()) {
    opt.icon = QIcon(*pm);
    opt.iconSize = pm->size();
    opt.text.clear();
    opt.toolButtonStyle = Qt::ToolButtonIconOnly;
  }
  return opt;
}

void QToolButton::drawButton(QPainter* p) {
  // The panel alone: the label is drawButtonLabel's.
  QStyleOptionToolButton opt = option();
  opt.text.clear();
  opt.icon = QIcon();
  opt.arrowType = Qt::NoArrow;
  opt.features &= ~QStyleOptionToolButton::Arrow;
  style()->drawComplexControl(QStyle::CC_ToolButton, &opt, p, this);
  drawButtonLabel(p);
}

void QToolButton::drawButtonLabel(QPainter* p) {
  QStyleOptionToolButton opt = option();
  const QRect button = style()->subControlRect(QStyle::CC_ToolButton, &opt, QStyle::SC_ToolButton, this);
  const int fw = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, this);
  opt.rect = button.adjusted(fw, fw, -fw, -fw);
  style()->drawControl(QStyle::CE_ToolButtonLabel, &opt, p, this);
}

}  // namespace q3
#include "moc_q3toolbutton.cpp"
