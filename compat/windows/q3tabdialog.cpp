// q3::QTabDialog (see the header).
#include "compat/windows/q3tabdialog.h"

#include <QBoxLayout>
#include <QPushButton>

namespace q3 {

QTabDialog::QTabDialog(::QWidget* parent, const char* name, bool modal, unsigned flags)
    : DialogBase<::QDialog>(parent) {
  initDialog(name, modal, flags);
  tabs_ = new QTabWidget(this, "tab widget");
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(6, 6, 6, 6);
  box->setSpacing(6);
  box->addWidget(tabs_, 1);
  row_ = new QHBoxLayout;
  row_->setSpacing(6);
  box->addLayout(row_);
  connect(tabs_, &QTabWidget::currentChanged, this, &QTabDialog::currentChanged);
  connect(tabs_, &QTabWidget::currentChanged, this, [this](::QWidget* page) { emit selected(tabs_->tabLabel(page)); });
  // Qt 3's tab dialog came with its OK button.
  setOkButton();
}

QTabDialog::~QTabDialog() {
  // The tab widget goes with the dialog's children; nothing may reach this
  // part once it is gone.
  disconnect(tabs_, nullptr, this, nullptr);
}

void QTabDialog::show() {
  emit aboutToShow();
  DialogBase<::QDialog>::show();
}

void QTabDialog::setFont(const QFont& font) {
  DialogBase<::QDialog>::setFont(font);
  if (layout()) layout()->invalidate();
}

void QTabDialog::addTab(::QWidget* page, const QString& label) { tabs_->addTab(page, label); }

void QTabDialog::addTab(::QWidget* page, const QIconSet& icon, const QString& label) {
  tabs_->addTab(page, icon, label);
}

void QTabDialog::addTab(::QWidget* page, QTab* tab) { tabs_->addTab(page, tab); }

void QTabDialog::insertTab(::QWidget* page, const QString& label, int index) { tabs_->insertTab(page, label, index); }

void QTabDialog::insertTab(::QWidget* page, const QIconSet& icon, const QString& label, int index) {
  tabs_->insertTab(page, icon, label, index);
}

void QTabDialog::insertTab(::QWidget* page, QTab* tab, int index) { tabs_->insertTab(page, tab, index); }

void QTabDialog::showPage(::QWidget* page) { tabs_->showPage(page); }

void QTabDialog::removePage(::QWidget* page) { tabs_->removePage(page); }

::QWidget* QTabDialog::currentPage() const { return tabs_->currentPage(); }

QTabBar* QTabDialog::tabBar() const { return tabs_->tabBar(); }

void QTabDialog::setTabBar(QTabBar* bar) { tabs_->setTabBar(bar); }

QPointer<::QPushButton>& QTabDialog::slot(Kind kind) {
  switch (kind) {
    case Ok: return ok_;
    case Apply: return apply_;
    case Cancel: return cancel_;
    case Default: return default_;
    case Help: break;
  }
  return help_;
}

void QTabDialog::setButton(Kind kind, const QString& text) {
  QPointer<::QPushButton>& b = slot(kind);
  if (text.isNull()) {
    delete b.data();
    arrangeButtons();
    return;
  }
  if (!b) {
    b = new ::QPushButton(this);
    switch (kind) {
      case Ok:
        b->setObjectName(QStringLiteral("ok"));
        b->setDefault(true);
        // Qt 3's order: the apply signal, then accept().
        connect(b, &::QPushButton::clicked, this, &QTabDialog::applyButtonPressed);
        connect(b, &::QPushButton::clicked, this, [this] { accept(); });
        break;
      case Apply:
        b->setObjectName(QStringLiteral("apply settings"));
        connect(b, &::QPushButton::clicked, this, &QTabDialog::applyButtonPressed);
        break;
      case Cancel:
        b->setObjectName(QStringLiteral("cancel dialog"));
        connect(b, &::QPushButton::clicked, this, &QTabDialog::cancelButtonPressed);
        connect(b, &::QPushButton::clicked, this, [this] { reject(); });
        break;
      case Default:
        b->setObjectName(QStringLiteral("back to default"));
        connect(b, &::QPushButton::clicked, this, &QTabDialog::defaultButtonPressed);
        break;
      case Help:
        b->setObjectName(QStringLiteral("give help"));
        connect(b, &::QPushButton::clicked, this, &QTabDialog::helpButtonPressed);
        break;
    }
  }
  b->setText(text);
  arrangeButtons();
}

void QTabDialog::arrangeButtons() {
  while (QLayoutItem* item = row_->takeAt(0)) delete item;
  for (Kind k : {Help, Default})
    if (::QPushButton* b = slot(k)) row_->addWidget(b);
  row_->addStretch(1);
  for (Kind k : {Ok, Apply, Cancel})
    if (::QPushButton* b = slot(k)) row_->addWidget(b);
}

void QTabDialog::setOkButton(const QString& text) { setButton(Ok, text); }
void QTabDialog::setOkButton() { setButton(Ok, tr("OK")); }
void QTabDialog::setApplyButton(const QString& text) { setButton(Apply, text); }
void QTabDialog::setApplyButton() { setButton(Apply, tr("Apply")); }
void QTabDialog::setCancelButton(const QString& text) { setButton(Cancel, text); }
void QTabDialog::setCancelButton() { setButton(Cancel, tr("Cancel")); }
void QTabDialog::setDefaultButton(const QString& text) { setButton(Default, text); }
void QTabDialog::setDefaultButton() { setButton(Default, tr("Defaults")); }
void QTabDialog::setHelpButton(const QString& text) { setButton(Help, text); }
void QTabDialog::setHelpButton() { setButton(Help, tr("Help")); }

void QTabDialog::paintEvent(QPaintEvent* e) { ::QDialog::paintEvent(e); }

void QTabDialog::resizeEvent(QResizeEvent* e) { ::QDialog::resizeEvent(e); }

}  // namespace q3
#include "moc_q3tabdialog.cpp"
