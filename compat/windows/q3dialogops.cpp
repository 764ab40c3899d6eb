// The Qt 3 part of every compat dialog (see the header).
#include "compat/windows/q3dialogops.h"

#include "compat/core/q3application.h"
#include "compat/qt3constants.h"

#include <algorithm>

namespace q3 {

DialogOps* dialogOps(::QWidget* w) { return dynamic_cast<DialogOps*>(w); }

// A dialog that goes while its loop runs ends it; the loop lives in exec().
DialogOps::~DialogOps() {
  if (modalLoop_) modalLoop_->exit(0);
}

int DialogOps::execModal() {
  ::QDialog* d = self_;
  if (modalLoop_) {
    qWarning("QDialog::exec: Recursive call detected");
    return -1;
  }
  // Deleted on close only once exec() is done with it.
  const bool deleteOnClose = d->testAttribute(Qt::WA_DeleteOnClose);
  d->setAttribute(Qt::WA_DeleteOnClose, false);
  const bool wasShowModal = d->testAttribute(Qt::WA_ShowModal);
  d->setAttribute(Qt::WA_ShowModal, true);
  d->setResult(0);
  d->show();
  QPointer<::QDialog> guard(d);
  QEventLoop loop;
  modalLoop_ = &loop;
  if (applicationObject)
    applicationObject->enter_loop(loop);
  else
    loop.exec(QEventLoop::DialogExec);
  if (!guard) return ::QDialog::Rejected;
  modalLoop_ = nullptr;
  // A dialog still up (its loop left through exit_loop) stays modal until it
  // is hidden: Qt forgets a modal window whose modality changes while shown.
  if (d->isVisible())
    showModalAfterHide_ = wasShowModal;
  else
    d->setAttribute(Qt::WA_ShowModal, wasShowModal);
  const int result = d->result();
  if (deleteOnClose) delete d;
  return result;
}

void DialogOps::hidden() {
  if (modalLoop_) modalLoop_->exit(0);
  if (showModalAfterHide_ >= 0) {
    self_->setAttribute(Qt::WA_ShowModal, showModalAfterHide_ != 0);
    showModalAfterHide_ = -1;
  }
}

void applyDialogFlags(::QDialog* d, const char* name, bool modal, unsigned flags) {
  // Qt 3 made every dialog a dialog window, whatever else the flags asked.
  if (!(flags & (qt3::WType_Popup | qt3::WType_Desktop))) flags |= qt3::WType_Dialog;
  applyQt3NameAndFlags(d, name, flags);
  if (modal) d->setModal(true);
}

void DialogOps::setExtension(::QWidget* extension) {
  if (extension_ == extension) return;
  for (::QWidget* w = self_; w; w = w->parentWidget())
    if (w == extension) return;
  if (extensionShown_) showExtension(false);
  delete extension_.data();
  extension_ = extension;
  if (!extension) return;
  if (extension->parentWidget() != self_) extension->setParent(self_);
  extension->hide();
}

void DialogOps::setOrientation(int orientation) { orientation_ = orientation == qt3::Vertical ? 1 : 0; }

void DialogOps::showExtension(bool showIt) {
  ::QWidget* ext = extension_;
  if (!ext || showIt == extensionShown_) return;
  if (showIt) {
    sizeBefore_ = self_->size();
    minBefore_ = self_->minimumSize();
    maxBefore_ = self_->maximumSize();
    const QSize hint = ext->sizeHint().expandedTo(ext->minimumSize()).expandedTo(QSize(0, 0));
    const int w = self_->width(), h = self_->height();
    QSize grown;
    if (orientation_ == qt3::Horizontal) {
      const int gh = std::max(h, hint.height());
      ext->setGeometry(w, 0, hint.width(), gh);
      grown = QSize(w + hint.width(), gh);
    } else {
      const int gw = std::max(w, hint.width());
      ext->setGeometry(0, h, gw, hint.height());
      grown = QSize(gw, h + hint.height());
    }
    extensionShown_ = true;
    self_->setFixedSize(grown.boundedTo(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)));
    ext->show();
  } else {
    extensionShown_ = false;
    ext->hide();
    self_->setMinimumSize(minBefore_);
    self_->setMaximumSize(maxBefore_);
    self_->resize(sizeBefore_);
  }
}

QSize DialogOps::withExtension(QSize s, bool minimum) const {
  if (!extensionShown_ || !extension_) return s;
  const QSize e = minimum ? extension_->minimumSizeHint() : extension_->sizeHint();
  if (orientation_ == qt3::Horizontal) return QSize(s.width(), std::max(s.height(), e.height()));
  return QSize(std::max(s.width(), e.width()), s.height());
}

}  // namespace q3
