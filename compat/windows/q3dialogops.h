// The Qt 3 part of every compat dialog.
//
// Overview: Qt 3's dialog adds to Qt 6's the extension, a widget the dialog
// owns and shows beside it (Horizontal) or below it (Vertical) on
// showExtension(). `DialogOps` holds it; `DialogBase<B>` joins it to a Qt 6
// dialog class B (QDialog, QMessageBox, QFileDialog), whose done(), accept()
// and reject() are Qt 6's virtual slots, so Escape, the default button and
// string connections reach overrides as in Qt 3.
//
// Implementation: the extension is a hidden child held through QPointer.
// Showing it remembers the dialog's size and size limits, grows the dialog
// by the extension's size hint and fixes that size (a dialog with its
// extension out is not resizable); hiding it restores them.
//
// Life cycle: part of the dialog; the dialog owns its extension (a new
// extension deletes the old one, and the dialog's children go with it).
// Concurrency: GUI thread.
#pragma once

#include <QDialog>
#include <QPointer>

#include <type_traits>
#include <utility>

#include "compat/q3widgetops.h"

namespace q3 {

class DialogOps {
 public:
  explicit DialogOps(::QDialog* self) : self_(self) {}
  virtual ~DialogOps() = default;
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

 private:
  ::QDialog* const self_;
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
