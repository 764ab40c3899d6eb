// q3::QMessageBox (see the header).
#include "compat/windows/q3messagebox.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QStyle>
#include <QVBoxLayout>

#include "compat/q3windowtext.h"

namespace q3 {

namespace {

QString defaultText(int code) {
  switch (code) {
    case QMessageBox::Ok: return QStringLiteral("OK");
    case QMessageBox::Cancel: return QStringLiteral("Cancel");
    case QMessageBox::Yes: return QStringLiteral("&Yes");
    case QMessageBox::No: return QStringLiteral("&No");
    case QMessageBox::Abort: return QStringLiteral("&Abort");
    case QMessageBox::Retry: return QStringLiteral("&Retry");
    case QMessageBox::Ignore: return QStringLiteral("&Ignore");
    default: return QString();
  }
}

}  // namespace

QMessageBox::QMessageBox(const QString& caption, const QString& text, int icon, int button0, int button1, int button2,
                         ::QWidget* parent, const char* name, bool modal, unsigned flags)
    : DialogBase<::QDialog>(parent), icon_(new QLabel(this)), text_(new QLabel(this)) {
  initDialog(name, modal, flags);
  setWindowCaption(this, caption);
  text_->setText(text);
  text_->setTextFormat(Qt::AutoText);
  text_->setWordWrap(false);
  setIcon(icon);

  auto* top = new QHBoxLayout;
  top->addWidget(icon_, 0, Qt::AlignTop);
  top->addWidget(text_, 1);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  if (!(button0 & ButtonMask)) button0 = Ok;  // Qt 3: a box always has a button
  QPushButton* def = nullptr;
  for (int b : {button0, button1, button2}) {
    const int code = b & ButtonMask;
    if (!code) continue;
    auto* pb = new QPushButton(defaultText(code), this);
    pb->setAutoDefault(true);
    buttons_.append({pb, code});
    row->addWidget(pb);
    if ((b & Default) && !def) def = pb;
    if ((b & Escape) && !escape_) escape_ = pb;
    connect(pb, &QPushButton::clicked, this, [this, code] { done(code); });
  }
  row->addStretch(1);
  (def ? def : buttons_.first().button)->setDefault(true);
  auto* v = new QVBoxLayout(this);
  v->addLayout(top, 1);
  v->addLayout(row);
}

void QMessageBox::setIcon(int icon) {
  const QPixmap pm = standardIcon(icon);
  icon_->setPixmap(pm);
  icon_->setVisible(!pm.isNull());
}

void QMessageBox::setIconPixmap(const QPixmap& pixmap) {
  icon_->setPixmap(pixmap);
  icon_->setVisible(!pixmap.isNull());
}

QPushButton* QMessageBox::find(int code) const {
  code &= ButtonMask;
  for (const Button& b : buttons_)
    if (b.code == code) return b.button;
  return nullptr;
}

QString QMessageBox::buttonText(int button) const {
  QPushButton* b = find(button);
  return b ? b->text() : QString();
}

void QMessageBox::setButtonText(int button, const QString& text) {
  if (QPushButton* b = find(button)) b->setText(text);
}

void QMessageBox::setTextFormat(int format) {
  text_->setTextFormat(format == 0 ? Qt::PlainText : format == 1 ? Qt::RichText : Qt::AutoText);
}

void QMessageBox::adjustSize() { resize(sizeHint()); }

QPixmap QMessageBox::standardIcon(int icon) {
  QStyle::StandardPixmap sp;
  switch (icon) {
    case Information: sp = QStyle::SP_MessageBoxInformation; break;
    case Warning: sp = QStyle::SP_MessageBoxWarning; break;
    case Critical: sp = QStyle::SP_MessageBoxCritical; break;
    default: return QPixmap();
  }
  QStyle* style = QApplication::style();
  if (!style) return QPixmap();
  const int size = style->pixelMetric(QStyle::PM_MessageBoxIconSize);
  return style->standardIcon(sp).pixmap(size, size);
}

void QMessageBox::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier && escape_) {
    escape_->animateClick();
    e->accept();
    return;
  }
  ::QDialog::keyPressEvent(e);
}

void QMessageBox::showEvent(QShowEvent* e) {
  if (!testAttribute(Qt::WA_Resized)) adjustSize();
  ::QDialog::showEvent(e);
}

void QMessageBox::resizeEvent(QResizeEvent* e) { ::QDialog::resizeEvent(e); }

}  // namespace q3
#include "moc_q3messagebox.cpp"
