// q3::QTextEdit: Qt 3's rich-text and plain-text editor on the scroll view.
//
// Overview: a scroll view whose contents are a Qt 6 QTextDocument, laid out
// to the word-wrap width and drawn by clip rectangle in drawContents. The
// editor handles its keys, mouse, clipboard and drops itself and calls Qt 3's
// virtual functions on the way (typed text -> insert, Backspace/Delete/
// Return and Ctrl+D/H/K -> doKeyboardAction, arrows, Home/End/PgUp/PgDown
// and Ctrl+A/B/E/F/N/P -> moveCursor, the clipboard keys -> copy/cut/paste,
// undo/redo), so a
// derived class sees every edit a user makes. Paragraphs are the document's
// blocks and an index is a position inside one, as Qt 3 counted them.
//
// Implementation: one QTextCursor is the cursor and selection 0; further
// numbered selections are cursors of their own, painted with the colours
// setSelectionAttributes gave. The document reads images only through the
// MIME source factory's safe lookup (TextDocument::loadResource), never by
// Qt 6's own loader, which opens any file or URL. Signals are emitted once an
// operation is complete (notify), never from inside the document's own
// change notification, so a slot may change or clear the editor.
// Edits do not lay the editor out: they mark its contents stale, and the
// layout (the document's width, the contents size) is brought up to date
// once per event-loop turn, or at once when the editor is shown, painted or
// asked for its geometry, so a run of appends costs one layout. Until it is
// first needed the document has no page size, so Qt 6 lays none of it out:
// filling an editor before it is shown lays the text out once.
//
// Life cycle: the document is the editor's child. Qt 6 ownership.
// Concurrency: GUI thread only.
#pragma once

#include <QBrush>
#include <QMap>
#include <QMetaMethod>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include "compat/core/q3mime.h"
#include "compat/views/q3scrollview.h"

class QMenu;

namespace q3 {

class QTextEdit : public QScrollView {
  Q_OBJECT

 public:
  enum KeyboardAction : int { ActionBackspace = 0, ActionDelete = 1, ActionReturn = 2, ActionKill = 3 };
  enum CursorAction : int {
    MoveBackward = 0,
    MoveForward = 1,
    MoveWordBackward = 2,
    MoveWordForward = 3,
    MoveUp = 4,
    MoveDown = 5,
    MoveLineStart = 6,
    MoveLineEnd = 7,
    MoveHome = 8,
    MoveEnd = 9,
    MovePgUp = 10,
    MovePgDown = 11
  };
  enum VerticalAlignment : int { AlignNormal = 0, AlignSuperScript = 1, AlignSubScript = 2 };
  enum WordWrap : int { NoWrap = 0, WidgetWidth = 1, FixedPixelWidth = 2, FixedColumnWidth = 3 };
  enum WrapPolicy : int { AtWordBoundary = 0, Anywhere = 1 };
  /// Qt 3's text formats (Qt::TextFormat of 3.0).
  enum TextFormat : int { PlainText = 0, RichText = 1, AutoText = 2 };

  explicit QTextEdit(::QWidget* parent = nullptr, const char* name = nullptr);
  ~QTextEdit() override;

  // Qt 3's virtual functions, in Qt 3's order. Integer constants are Qt 3's.
  /// Searches from (*para, *index), or from the cursor when either is null;
  /// a match is selected and (*para, *index) set past its end (forward) or
  /// to its start (backward).
  virtual bool find(const QString& expr, bool cs, bool wo, bool forward = true, int* para = nullptr,
                    int* index = nullptr);
  Q_SLOT virtual void scrollToAnchor(const QString& name);
  Q_SLOT virtual void setPaper(const QBrush& paper);
  Q_SLOT virtual void setLinkUnderline(bool on);
  Q_SLOT virtual void setWordWrap(WordWrap mode);
  Q_SLOT virtual void setWrapPolicy(WrapPolicy policy);
  Q_SLOT virtual void copy();
  Q_SLOT virtual void append(const QString& text);
  Q_SLOT virtual void setText(const QString& text, const QString& context);
  /// A format outside Qt 3's three reads as AutoText.
  Q_SLOT virtual void setTextFormat(TextFormat format);
  Q_SLOT virtual void selectAll(bool select = true);
  Q_SLOT virtual void setReadOnly(bool on);
  Q_SLOT virtual void undo();
  Q_SLOT virtual void redo();
  Q_SLOT virtual void cut();
  Q_SLOT virtual void paste();
  Q_SLOT virtual void clear();
  Q_SLOT virtual void del();
  Q_SLOT virtual void indent();
  Q_SLOT virtual void setItalic(bool on);
  Q_SLOT virtual void setBold(bool on);
  Q_SLOT virtual void setUnderline(bool on);
  Q_SLOT virtual void setFamily(const QString& family);
  Q_SLOT virtual void setPointSize(int size);
  Q_SLOT virtual void setColor(const QColor& color);
  Q_SLOT virtual void setVerticalAlignment(VerticalAlignment alignment);
  Q_SLOT virtual void setAlignment(int qt3Flags);
  Q_SLOT virtual void setCursorPosition(int para, int index);
  Q_SLOT virtual void setSelection(int paraFrom, int indexFrom, int paraTo, int indexTo, int selNum = 0);
  Q_SLOT virtual void setSelectionAttributes(int selNum, const QColor& back, bool invertText);
  Q_SLOT virtual void setModified(bool on = true);
  Q_SLOT virtual void resetFormat();
  Q_SLOT virtual void setUndoDepth(int depth);
  Q_SLOT virtual void moveCursor(CursorAction action, bool select);
  Q_SLOT virtual void doKeyboardAction(KeyboardAction action);
  Q_SLOT virtual void setCurrentFont(const QFont& font);
  Q_SLOT virtual void setOverwriteMode(bool on);
  Q_SLOT virtual void insert(const QString& text, bool indent = false, bool checkNewLine = true,
                             bool removeSelected = true);
  Q_SLOT virtual void insertAt(const QString& text, int para, int index);
  Q_SLOT virtual void insertParagraph(const QString& text, int para);
  Q_SLOT virtual void setUndoRedoEnabled(bool on);

  /// Qt 3's one-argument form: the two-argument virtual with a null context.
  Q_SLOT void setText(const QString& text) { setText(text, QString()); }

  // Qt 3's further slots. The zoom keeps the base font between 1 and 1000
  // points.
  Q_SLOT void setWrapColumnOrWidth(int value);
  Q_SLOT void setTabStopWidth(int pixels);
  Q_SLOT void zoomIn(int range = 1) { zoomTo(pointSizeBy(range)); }
  Q_SLOT void zoomOut(int range = 1) { zoomTo(pointSizeBy(-qint64(range))); }
  Q_SLOT void zoomTo(int size);
  /// Lays the whole text out now.
  Q_SLOT void sync() { relayout(); }
  Q_SLOT void removeSelectedText(int selNum = 0);
  Q_SLOT void removeSelection(int selNum = 0);
  Q_SLOT void scrollToBottom();
  Q_SLOT void removeParagraph(int para);
  Q_SLOT void setParagraphBackgroundColor(int para, const QColor& bg);
  Q_SLOT void clearParagraphBackground(int para);
  int wrapColumnOrWidth() const { return wrapColumnOrWidth_; }

  QString text() const;
  QString text(int para) const;
  QString context() const { return doc_->context; }
  int textFormat() const { return format_; }
  int paragraphs() const;
  int length() const;
  /// -1 for a paragraph that does not exist.
  int paragraphLength(int para) const;
  bool hasSelectedText() const { return cursor_.hasSelection(); }
  QString selectedText() const;
  /// (paraFrom, indexFrom, paraTo, indexTo); all -1 without that selection.
  void getSelection(int* paraFrom, int* indexFrom, int* paraTo, int* indexTo, int selNum = 0) const;
  void getCursorPosition(int* para, int* index) const;
  bool italic() const;
  bool bold() const;
  bool underline() const;
  QString family() const;
  int pointSize() const;
  QColor color() const;
  QFont font() const;
  bool isOverwriteMode() const { return overwrite_; }
  bool isUndoAvailable() const;
  bool isRedoAvailable() const;
  bool isUndoRedoEnabled() const;
  bool isReadOnly() const { return readOnly_; }
  bool isModified() const;
  int undoDepth() const { return undoDepth_; }
  int wordWrap() const { return wrap_; }
  int wrapPolicy() const { return wrapPolicy_; }
  const QBrush& paper() const { return paper_; }
  bool linkUnderline() const { return linkUnderline_; }
  QTextDocument* document() const { return doc_; }
  Q_SLOT void ensureCursorVisible();

  // Qt 3 QWidget virtuals the editor reimplements.
  void setEnabled(bool enable) override;
  void setPalette(const QPalette& palette) override;
  Q_SLOT void setFont(const QFont& font) override;
  using WidgetOps::setFont;
  using WidgetOps::setPalette;
  QSize sizeHint() const override;
  bool eventFilter(QObject* o, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void windowActivationChange(bool oldActive) override;
  bool focusNextPrevChild(bool next) override;

  void drawContents(QPainter* p, int cx, int cy, int cw, int ch) override;
  using FrameOps::drawContents;
  void contentsMousePressEvent(QMouseEvent* e) override;
  void contentsMouseReleaseEvent(QMouseEvent* e) override;
  void contentsMouseDoubleClickEvent(QMouseEvent* e) override;
  void contentsMouseMoveEvent(QMouseEvent* e) override;
  void contentsDragEnterEvent(QDragEnterEvent* e) override;
  void contentsDragMoveEvent(QDragMoveEvent* e) override;
  void contentsDragLeaveEvent(QDragLeaveEvent* e) override;
  void contentsDropEvent(QDropEvent* e) override;
  void contentsContextMenuEvent(QContextMenuEvent* e) override;

 signals:
  void textChanged();
  void selectionChanged();
  void copyAvailable(bool yes);
  void undoAvailable(bool yes);
  void redoAvailable(bool yes);
  void currentFontChanged(const QFont& font);
  void currentColorChanged(const QColor& color);
  /// Qt 3 alignment flags of the cursor's paragraph.
  void currentAlignmentChanged(int alignment);
  void currentVerticalAlignmentChanged(VerticalAlignment alignment);
  void cursorPositionChanged(int para, int index);
  void modificationChanged(bool modified);
  void returnPressed();

 protected:
  /// Whether clicking a link follows it (the text browser's answer is yes).
  virtual bool linksEnabled() const { return false; }
  /// A link was clicked (the press and the release on the same anchor).
  virtual void followLink(const QString& href) { Q_UNUSED(href); }
  /// The pointer moved onto a link or off one (null).
  virtual void hoverLink(const QString& href) { Q_UNUSED(href); }
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void layoutContents() override { relayout(); }
  void inputMethodEvent(QInputMethodEvent* e) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

  /// Emits the signals of what the last operation changed; false when a
  /// slot deleted the editor.
  bool notify();
  /// Emits modificationChanged when the document's flag changed; false when
  /// a slot deleted the editor.
  bool noteModified();
  void connectNotify(const QMetaMethod& signal) override;
  /// The document position of (para, index), kept inside the document.
  int position(int para, int index) const;
  void paraIndex(int pos, int* para, int* index) const;
  QRect cursorRect(int pos) const;
  /// Scrolls in a read-only editor, which shows no cursor.
  void scrollKey(QKeyEvent* e);

 private:
  /// Lays the document out to the wrap width and sizes the contents.
  void relayout();
  /// Marks the layout stale and asks for it on the next event-loop turn.
  void relayoutLater();
  /// Lays out the text from the top until it is at least `atLeast` pixels
  /// high (or all of it) and gives the height laid out.
  int laidOutHeight(int atLeast) const;
  void insertText(QTextCursor& c, const QString& text, bool asRich);
  bool richFor(const QString& text) const;
  void blink();
  void repaintCursor();
  void setSelectionClipboard();
  QTextCharFormat currentFormat() const;
  void mergeFormat(const QTextCharFormat& f);
  /// The base font's point size moved by `range`, within the zoom's bounds.
  int pointSizeBy(qint64 range) const;

  TextDocument* doc_;
  QTextCursor cursor_;
  QMap<int, QTextCursor> extra_;               // selections 1, 2, ...
  QMap<int, QPair<QColor, bool>> attributes_;  // their colour and invert flag
  QBrush paper_;
  QTimer blinkTimer_;
  QTimer layoutTimer_;
  int format_ = AutoText;
  int wrap_ = WidgetWidth;
  int wrapPolicy_ = AtWordBoundary;
  int wrapColumnOrWidth_ = 80;
  int undoDepth_ = 100;
  bool rich_ = false;  // the document holds rich text
  bool readOnly_ = false;
  bool overwrite_ = false;
  bool linkUnderline_ = true;
  bool cursorOn_ = false;
  bool mousePressed_ = false;
  bool textDirty_ = false;
  bool dropCursor_ = false;
  int dropPos_ = -1;
  QString pressedAnchor_;
  QString hoveredAnchor_;
  // The signals whose state notify() asks for only while someone hears them.
  enum class Followed { Position, Font, Color, Alignment, VAlignment };
  static constexpr int followedCount = 5;
  static QMetaMethod followedSignal(Followed f);
  /// Whether `f`'s signal has a receiver; notes it as left out when not.
  bool heard(Followed f);
  int currentVAlignment() const;
  unsigned unheard_ = 0;  // the Followed signals notify() left out since their last connection
  // What notify() last told, to emit only changes.
  bool lastHasSelection_ = false;
  int lastSelStart_ = 0;
  int lastSelEnd_ = 0;
  bool lastUndo_ = false;
  bool lastRedo_ = false;
  QFont lastFont_;
  QColor lastColor_;
  int lastAlignment_ = 0;
  int lastVAlignment_ = AlignNormal;
  int lastPara_ = 0;
  int lastIndex_ = 0;
  bool lastModified_ = false;
};

}  // namespace q3
