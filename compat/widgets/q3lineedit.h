// q3::QLineEdit: Qt 3's single-line editor over Qt 6's QLineEdit.
//
// Overview: a Qt 3 frame (FrameBase) around Qt 6's editor, with Qt 3's
// virtual slots (setText, insert, cut, copy, paste, ...) and the pop-up menu
// factory createPopupMenu, reached from Qt's own calls: string connections
// find the virtual slots, the editing keys for cut, copy and paste call the
// virtual functions, the Ctrl keys follow Qt 3's table (Ctrl+A is the start of
// the line, not select all), and a context-menu request asks createPopupMenu.
// Implementation: Qt 6 keeps the text, cursor, selection, echo mode and
// validator; compat keeps Qt 3's alignment flags. Qt 6 draws no frame of its
// own (setFrame(false)): Qt 6 paints the text, then the Qt 3 frame and
// drawContents (empty by default) paint over it. lostFocus is emitted from
// focusOutEvent, so a handler that skips the base emits nothing, as in Qt 3;
// the line edit's own context menu taking the focus is not leaving it.
// Life cycle: the menu createPopupMenu returns is deleted after it closes,
// unless it was deleted already; validators are held by Qt 6 (QPointer).
// Concurrency: GUI thread.
#pragma once

#include <QLineEdit>
#include <QMenu>

#include "compat/widgets/q3frameops.h"

class QValidator;

namespace q3 {

class QLineEdit : public FrameBase<::QLineEdit> {
  Q_OBJECT

 public:
  enum EchoMode : int { Normal = 0, NoEcho = 1, Password = 2 };

  explicit QLineEdit(::QWidget* parent, const char* name = nullptr);
  QLineEdit(const QString& text, ::QWidget* parent, const char* name = nullptr);

  /// Qt 3 alignment flags.
  int alignment() const { return alignment_; }
  bool edited() const { return isModified(); }
  void setEdited(bool on) { setModified(on); }
  void delChar() { del(); }

  // Qt 3 virtual functions.
  /// The menu a context-menu request shows; null shows none. The caller owns it.
  virtual ::QMenu* createPopupMenu();
  Q_SLOT virtual void setDragEnabled(bool on);
  Q_SLOT virtual void setAlignment(int flags);
  Q_SLOT virtual void setCursorPosition(int pos);
  Q_SLOT virtual void setSelection(int start, int length);
  Q_SLOT virtual void setValidator(const QValidator* v);
  Q_SLOT virtual void setReadOnly(bool on);
  /// A mode outside Qt 3's three is Normal.
  Q_SLOT virtual void setEchoMode(EchoMode mode);
  Q_SLOT virtual void setMaxLength(int length);
  // QWidget's virtual functions, which Qt 3's line edit also offers as slots.
  Q_SLOT void setFont(const QFont& font) override { WidgetOps::setFont(font); }
  Q_SLOT void setPalette(const QPalette& palette) override { WidgetOps::setPalette(palette); }
  /// Qt 3's frame switch: the line-edit panel or no frame at all.
  Q_SLOT virtual void setFrame(bool on);
  bool frame() const { return frameStyle() != NoFrame; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  void drawContents(QPainter* p) override;

 public slots:
  virtual void setText(const QString& text);
  virtual void paste();
  virtual void copy();
  virtual void cut();
  virtual void clear();
  virtual void insert(const QString& text);
  virtual void clearValidator();
  virtual void deselect();
  virtual void selectAll();

 signals:
  void lostFocus();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void init(const char* name);
  /// Qt 3's Ctrl bindings; false for a key it leaves to Qt 6.
  bool controlKey(QKeyEvent* e);

  int alignment_;
};

}  // namespace q3
