// The Qt 3 part of every compat dialog.
//
// Overview: Qt 3's dialog adds to Qt 6's the extension, a widget the dialog
// owns and shows beside it (Horizontal) or below it (Vertical) on
// showExtension(). `DialogOps` holds it; `DialogBase<B>` joins it to a Qt 6
// dialog class B (QDialog, QMessageBox, QFileDialog), whose done(), accept()
// and reject() are Qt 6's virtual slots, so Escape, the default button and
// string connections reach overrides as in Qt 3. A plain dialog's modal
// loop is one of the application's nested loops, as in Qt 3: hiding the
// dialog ends it, and so does the application's exit_loop.
//
// Implementation: the extension is a hidden child held through QPointer.
// Showing it remembers the dialog's size and size limits, grows the dialog
// by the extension's size hint and fixes that size (a dialog with its
// extension out is not resizable); hiding it restores them. exec() runs its
// own QEventLoop through the application's enter_loop (Qt 6's exec keeps
// its loop to itself) and setVisible(false) or done() ends it.
//
// Life cycle: part of the dialog; the dialog owns its extension (a new
// extension deletes the old one, and the dialog's children go with it).
// Concurrency: GUI thread.
#pragma once

#include <QDialog>
#include <QEventLoop>
#include <QPointer>

#include <type_traits>
#include <utility>

#include "compat/q3widgetops.h"

namespace q3 {

class DialogOps {
 public:
  explicit DialogOps(::QDialog* self) : self_(self) {}
  virtual ~DialogOps();
  DialogOps(const DialogOps&) = delete;
  DialogOps& operator=(const DialogOps&) = delete;

  /// Takes `extension` (reparented, hidden) and deletes the previous one;
  /// the dialog itself or a widget holding it is ignored.
  void setExtension(::QWidget* extension);
  ::QWidget* extension() const { return extension_; }
  /// Qt 3 orientation values: Horizontal 0, Vertical 1.
  void setOrientation(int orientation);
  int orientation() const { return orientation_; }
  void showExtension(bool showIt);
  /// A Qt 6 dialog's size hint, widened for an extension that is out.
  QSize withExtension(QSize hint, bool minimum) const;

 protected:
  /// Qt 6's exec() with the loop run through the application's enter_loop.
  int execModal();
  /// Once the dialog is hidden: ends the modal loop, if one runs.
  void hidden();
  /// Ends the modal loop, if one runs, the dialog shown or not.
  void leaveModalLoop() {
    if (modalLoop_) modalLoop_->exit(0);
  }

 private:
  ::QDialog* const self_;
  QEventLoop* modalLoop_ = nullptr;
  int showModalAfterHide_ = -1;  // the modality to restore once hidden, or -1
  QPointer<::QWidget> extension_;
  int orientation_ = 0;
  bool extensionShown_ = false;
  QSize sizeBefore_, minBefore_, maxBefore_;
};

/// The dialog part of a compat dialog, or null for a plain Qt 6 dialog.
DialogOps* dialogOps(::QWidget* w);

/// Joins a Qt 6 dialog class to the Qt 3 widget and dialog parts.
template <class B>
class DialogBase : public WidgetBase<B>, public DialogOps {
 public:
  template <class... A>
  requires(!(std::is_base_of_v<DialogOps, std::remove_cvref_t<A>> || ...)) explicit DialogBase(A&&... args)
      : WidgetBase<B>(std::forward<A>(args)...), DialogOps(this) {}

  QSize sizeHint() const override { return withExtension(B::sizeHint(), false); }
  QSize minimumSizeHint() const override { return withExtension(B::minimumSizeHint(), true); }

  int exec() override {
    if constexpr (std::is_same_v<B, ::QDialog>)
      return execModal();
    else
      return B::exec();
  }
  void setVisible(bool visible) override {
    WidgetBase<B>::setVisible(visible);
    if (!visible && !B::isVisible()) hidden();
  }
  /// Qt 3's done() hides the dialog and then leaves its modal loop: a hide
  /// that an override keeps from hiding leaves the loop all the same.
  void done(int r) override {
    QPointer<::QDialog> self(this);
    B::done(r);
    if (self) leaveModalLoop();
  }
  /// QDialog's own done(), non-virtually, leaving the modal loop as done() does.
  void dialogDone(int r) {
    QPointer<::QDialog> self(this);
    ::QDialog::done(r);
    if (self) leaveModalLoop();
  }

 protected:
  /// Qt 3's dialog flags: always a dialog window, application-modal when `modal`.
  void initDialog(const char* name, bool modal, unsigned flags);
};

void applyDialogFlags(::QDialog* d, const char* name, bool modal, unsigned flags);

template <class B>
void DialogBase<B>::initDialog(const char* name, bool modal, unsigned flags) {
  applyDialogFlags(this, name, modal, flags);
}

}  // namespace q3
