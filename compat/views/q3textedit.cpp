// q3::QTextEdit (see the header).
#include "compat/views/q3textedit.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextOption>
#include <QTextDocumentFragment>
#include <QTextLayout>

#include <algorithm>
#include <climits>

#include "compat/core/q3application.h"
#include "compat/core/q3mime.h"
#include "compat/core/q3painter.h"
#include "compat/qt3constants.h"

namespace q3 {

namespace {

/// Space between the frame and the text, as Qt 3 left it.
constexpr int DocumentMargin = 4;

int clampInt(qreal v) { return int(std::clamp<qreal>(v, 0, INT_MAX / 2)); }

}  // namespace

QTextEdit::QTextEdit(::QWidget* parent, const char* name)
    : QScrollView(parent, name), doc_(new TextDocument(this)), cursor_(doc_) {
  doc_->setDocumentMargin(DocumentMargin);
  // Lines break at word boundaries only, as wrapPolicy() says: a word wider
  // than the line runs on (Qt 6's default also breaks it anywhere, and
  // looks for a boundary again from each line it breaks).
  QTextOption wrapping = doc_->defaultTextOption();
  wrapping.setWrapMode(QTextOption::WordWrap);
  doc_->setDefaultTextOption(wrapping);
  doc_->setDefaultFont(::QWidget::font());
  doc_->setUndoRedoEnabled(true);
  paper_ = ::QWidget::palette().brush(QPalette::Base);
  connect(doc_, &QTextDocument::contentsChange, this, [this](int, int removed, int added) {
    if (removed || added) textDirty_ = true;
  });
  viewport()->setCursor(Qt::IBeamCursor);
  // Links are hovered without a button down.
  viewport()->setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_InputMethodEnabled);
  setAttribute(Qt::WA_InputMethodEnabled);
  ::QWidget::setFocusPolicy(Qt::WheelFocus);
  blinkTimer_.setInterval(std::max(100, QApplication::cursorFlashTime() / 2));
  connect(&blinkTimer_, &QTimer::timeout, this, [this] { blink(); });
  layoutTimer_.setSingleShot(true);
  layoutTimer_.setInterval(0);
  connect(&layoutTimer_, &QTimer::timeout, this, [this] {
    // A hidden editor that was never laid out waits until it is shown or
    // asked for its geometry.
    if (contentsStale() && (isVisible() || !doc_->pageSize().isNull())) relayout();
  });
  lastFont_ = font();
  lastColor_ = color();
  lastAlignment_ = alignmentFromQt6(int(cursor_.blockFormat().alignment()));
  // No page size: Qt 6 lays nothing out until relayout gives the width.
  // The layout exists all the same: the document tells of its changes
  // (contentsChange, and so textChanged) only to a document with one.
  doc_->setPageSize(QSizeF(0, 0));
  doc_->documentLayout();
  setContentsStale(true);
  textDirty_ = false;  // setting the document up changed no text
}

QTextEdit::~QTextEdit() {
  blinkTimer_.stop();
  layoutTimer_.stop();
}

// --- positions ---------------------------------------------------------------

int QTextEdit::position(int para, int index) const {
  if (para < 0) return 0;
  const QTextBlock b = doc_->findBlockByNumber(para);
  if (!b.isValid()) return doc_->characterCount() - 1;
  return b.position() + std::clamp(index, 0, b.length() - 1);
}

void QTextEdit::paraIndex(int pos, int* para, int* index) const {
  const QTextBlock b = doc_->findBlock(pos);
  *para = b.isValid() ? b.blockNumber() : 0;
  *index = b.isValid() ? pos - b.position() : 0;
}

QRect QTextEdit::cursorRect(int pos) const {
  if (contentsStale()) const_cast<QTextEdit*>(this)->relayout();
  const QTextBlock b = doc_->findBlock(pos);
  if (!b.isValid() || !b.layout()) return QRect();
  const QRectF br = doc_->documentLayout()->blockBoundingRect(b);
  const QTextLayout* l = b.layout();
  const int rel = pos - b.position();
  QTextLine line = l->lineForTextPosition(rel);
  if (!line.isValid()) {
    if (l->lineCount() == 0) return QRect(int(br.x()), int(br.y()), 1, QFontMetrics(doc_->defaultFont()).height());
    line = l->lineAt(l->lineCount() - 1);
  }
  const qreal x = line.cursorToX(rel);
  return QRect(int(br.x() + x), int(br.y() + line.y()), 1, std::max(1, int(line.height())));
}

// --- layout and painting -----------------------------------------------------

void QTextEdit::relayout() {
  setContentsStale(false);
  // Sizing the contents may show or hide a scroll bar, which changes the
  // width to wrap to: lay out again until the viewport keeps its width.
  for (int pass = 0; pass < 3; ++pass) {
    const int viewportWidth = visibleWidth();
    qreal width = -1;
    switch (wrap_) {
      case WidgetWidth: width = std::max(1, viewportWidth); break;
      case FixedPixelWidth: width = std::max(1, wrapColumnOrWidth_); break;
      case FixedColumnWidth:
        width = QFontMetrics(doc_->defaultFont()).averageCharWidth() * wrapColumnOrWidth_ + 2 * DocumentMargin;
        break;
      default: break;
    }
    if (doc_->textWidth() != width) {
      doc_->setTextWidth(width);
      // Qt 6 lays out from the top as far as it is asked: a viewport's
      // height of text tells whether the vertical scroll bar comes, and so
      // the rest is laid out once, at the width that stays.
      if (pass == 0 && wrap_ == WidgetWidth) {
        const int top = laidOutHeight(viewport()->height() + 1);
        if (top > contentsHeight()) {
          QScrollView::resizeContents(std::max(viewportWidth, contentsWidth()), top);
          if (visibleWidth() != viewportWidth) continue;
        }
      }
    }
    const QSizeF s = doc_->documentLayout()->documentSize();
    // A picture or table wider than the wrap width widens the contents.
    const int w = std::max(wrap_ == WidgetWidth ? viewportWidth : 0, clampInt(s.width()));
    const int h = clampInt(s.height());
    if (w != contentsWidth() || h != contentsHeight()) QScrollView::resizeContents(w, h);
    if (visibleWidth() == viewportWidth) break;
  }
}

int QTextEdit::laidOutHeight(int atLeast) const {
  QAbstractTextDocumentLayout* layout = doc_->documentLayout();
  qreal bottom = 0;
  for (QTextBlock b = doc_->begin(); b.isValid() && bottom < atLeast; b = b.next())
    bottom = std::max(bottom, layout->blockBoundingRect(b).bottom());
  return clampInt(bottom);
}

void QTextEdit::relayoutLater() {
  setContentsStale(true);
  if (!layoutTimer_.isActive()) layoutTimer_.start();
}

void QTextEdit::drawContents(QPainter* p, int cx, int cy, int cw, int ch) {
  if (!p || !p->isActive()) return;
  if (contentsStale()) relayout();
  const QRect clip(cx, cy, cw, ch);
  p->fillRect(clip, paper_);
  QAbstractTextDocumentLayout::PaintContext ctx;
  ctx.clip = clip;
  ctx.palette = ::QWidget::palette();
  ctx.palette.setColor(QPalette::Text,
                       ::QWidget::palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
  if (cursorOn_ && !readOnly_) ctx.cursorPosition = cursor_.position();
  if (dropCursor_) ctx.cursorPosition = dropPos_;
  for (auto it = extra_.cbegin(); it != extra_.cend(); ++it) {
    if (!it->hasSelection()) continue;
    QAbstractTextDocumentLayout::Selection s;
    s.cursor = *it;
    const auto attr = attributes_.value(it.key(), {QColor(Qt::lightGray), false});
    s.format.setBackground(attr.first);
    if (attr.second) s.format.setForeground(::QWidget::palette().color(QPalette::Base));
    ctx.selections.append(s);
  }
  if (cursor_.hasSelection()) {
    QAbstractTextDocumentLayout::Selection s;
    s.cursor = cursor_;
    if (attributes_.contains(0)) {
      s.format.setBackground(attributes_[0].first);
      if (attributes_[0].second) s.format.setForeground(::QWidget::palette().color(QPalette::HighlightedText));
    } else {
      s.format.setBackground(::QWidget::palette().brush(QPalette::Highlight));
      s.format.setForeground(::QWidget::palette().brush(QPalette::HighlightedText));
    }
    ctx.selections.append(s);
  }
  p->save();
  doc_->documentLayout()->draw(p, ctx);
  p->restore();
}

void QTextEdit::resizeEvent(QResizeEvent* e) {
  QScrollView::resizeEvent(e);
  relayoutLater();
}

void QTextEdit::repaintCursor() {
  const QRect r = cursorRect(cursor_.position()).adjusted(-2, -1, 2, 1);
  updateContents(r);
}

void QTextEdit::blink() {
  cursorOn_ = !cursorOn_;
  repaintCursor();
}

void QTextEdit::ensureCursorVisible() {
  relayout();
  const QRect r = cursorRect(cursor_.position());
  if (r.isNull()) return;
  ensureVisible(r.x(), r.y() + r.height() / 2, 1, r.height() / 2 + 2);
}

// --- signals -----------------------------------------------------------------

bool QTextEdit::notify() {
  if (undoDepth_ <= 0 && doc_->availableUndoSteps() > 0) doc_->clearUndoRedoStacks();
  relayoutLater();
  viewport()->update();
  QPointer<QTextEdit> self(this);
  if (textDirty_) {
    textDirty_ = false;
    emit textChanged();
    if (!self) return false;
  }
  const bool undo = doc_->isUndoAvailable(), redo = doc_->isRedoAvailable();
  if (undo != lastUndo_) {
    lastUndo_ = undo;
    emit undoAvailable(undo);
    if (!self) return false;
  }
  if (redo != lastRedo_) {
    lastRedo_ = redo;
    emit redoAvailable(redo);
    if (!self) return false;
  }
  const bool sel = cursor_.hasSelection();
  const int s = cursor_.selectionStart(), e = cursor_.selectionEnd();
  if (sel != lastHasSelection_ || (sel && (s != lastSelStart_ || e != lastSelEnd_))) {
    const bool availability = sel != lastHasSelection_;
    lastHasSelection_ = sel;
    lastSelStart_ = s;
    lastSelEnd_ = e;
    emit selectionChanged();
    if (!self) return false;
    if (availability) {
      emit copyAvailable(sel);
      if (!self) return false;
    }
  }
  // What nobody hears is not asked for: working out the cursor's paragraph
  // and formats costs more than the edit of an append (see connectNotify).
  if (heard(Followed::Position)) {
    int para = 0, index = 0;
    getCursorPosition(&para, &index);
    if (para != lastPara_ || index != lastIndex_) {
      lastPara_ = para;
      lastIndex_ = index;
      emit cursorPositionChanged(para, index);
      if (!self) return false;
    }
  }
  // Emits what `now` gives through `tell` when it differs from `last`;
  // false when a slot deleted the editor.
  const auto follow = [&](Followed f, auto now, auto& last, auto tell) {
    if (!heard(f)) return true;
    const auto value = now();
    if (value == last) return true;
    last = value;
    tell(value);
    return bool(self);
  };
  if (!follow(
          Followed::Font, [this] { return font(); }, lastFont_, [this](const QFont& f) { emit currentFontChanged(f); }))
    return false;
  if (!follow(
          Followed::Color, [this] { return color(); }, lastColor_,
          [this](const QColor& c) { emit currentColorChanged(c); }))
    return false;
  if (!follow(
          Followed::Alignment, [this] { return alignmentFromQt6(int(cursor_.blockFormat().alignment())); },
          lastAlignment_, [this](int a) { emit currentAlignmentChanged(a); }))
    return false;
  if (!follow(
          Followed::VAlignment, [this] { return currentVAlignment(); }, lastVAlignment_,
          [this](int v) { emit currentVerticalAlignmentChanged(VerticalAlignment(v)); }))
    return false;
  return noteModified();
}

int QTextEdit::currentVAlignment() const {
  const int v = currentFormat().verticalAlignment();
  return v == QTextCharFormat::AlignSuperScript ? AlignSuperScript
         : v == QTextCharFormat::AlignSubScript ? AlignSubScript
                                                : AlignNormal;
}

QMetaMethod QTextEdit::followedSignal(Followed f) {
  static const QMetaMethod signals_[] = {
      QMetaMethod::fromSignal(&QTextEdit::cursorPositionChanged),
      QMetaMethod::fromSignal(&QTextEdit::currentFontChanged),
      QMetaMethod::fromSignal(&QTextEdit::currentColorChanged),
      QMetaMethod::fromSignal(&QTextEdit::currentAlignmentChanged),
      QMetaMethod::fromSignal(&QTextEdit::currentVerticalAlignmentChanged),
  };
  return signals_[int(f)];
}

bool QTextEdit::heard(Followed f) {
  if (isSignalConnected(followedSignal(f))) return true;
  unheard_ |= 1u << int(f);
  return false;
}

void QTextEdit::connectNotify(const QMetaMethod& signal) {
  QScrollView::connectNotify(signal);
  // A signal that notify() left out starts from what holds now, so its
  // first emission tells a change made after the connection.
  for (int f = 0; f < followedCount; ++f) {
    if (!(unheard_ & (1u << f)) || signal != followedSignal(Followed(f))) continue;
    unheard_ &= ~(1u << f);
    switch (Followed(f)) {
      case Followed::Position: getCursorPosition(&lastPara_, &lastIndex_); break;
      case Followed::Font: lastFont_ = font(); break;
      case Followed::Color: lastColor_ = color(); break;
      case Followed::Alignment: lastAlignment_ = alignmentFromQt6(int(cursor_.blockFormat().alignment())); break;
      case Followed::VAlignment: lastVAlignment_ = currentVAlignment(); break;
    }
  }
}

bool QTextEdit::noteModified() {
  const bool modified = isModified();
  if (modified == lastModified_) return true;
  lastModified_ = modified;
  QPointer<QTextEdit> self(this);
  emit modificationChanged(modified);
  return bool(self);
}

// --- text --------------------------------------------------------------------

bool QTextEdit::richFor(const QString& text) const {
  return format_ == RichText || (format_ == AutoText && Qt::mightBeRichText(text));
}

void QTextEdit::insertText(QTextCursor& c, const QString& text, bool asRich) {
  if (asRich)
    c.insertHtml(text);
  else
    c.insertText(text);
}

void QTextEdit::setText(const QString& text, const QString& context) {
  doc_->context = context;
  rich_ = richFor(text);
  extra_.clear();
  if (rich_) {
    doc_->setDefaultStyleSheet(linkUnderline_ ? QString() : QStringLiteral("a { text-decoration: none }"));
    doc_->setHtml(text);
  } else {
    doc_->setPlainText(text);
  }
  textDirty_ = true;
  cursor_ = QTextCursor(doc_);
  QScrollView::setContentsPos(0, 0);
  notify();
}

QString QTextEdit::text() const { return rich_ ? doc_->toHtml() : doc_->toPlainText(); }

QString QTextEdit::text(int para) const {
  const QTextBlock b = para >= 0 ? doc_->findBlockByNumber(para) : QTextBlock();
  return b.isValid() ? b.text() : QString();
}

int QTextEdit::paragraphs() const { return doc_->blockCount(); }
int QTextEdit::length() const { return doc_->characterCount() - 1; }

int QTextEdit::paragraphLength(int para) const {
  const QTextBlock b = para >= 0 ? doc_->findBlockByNumber(para) : QTextBlock();
  return b.isValid() ? b.length() - 1 : -1;
}

void QTextEdit::setTextFormat(TextFormat format) {
  format_ = format == PlainText || format == RichText ? format : AutoText;
}

void QTextEdit::append(const QString& text) {
  QTextCursor c(doc_);
  const bool rich = richFor(text);
  if (rich) rich_ = true;
  // One edit: Qt 6 lays the document out after each edit, and the paragraph
  // is one step to undo. Moved to the end inside it, the cursor leaves its
  // x position unworked-out (the block's layout is not asked for).
  c.beginEditBlock();
  c.movePosition(QTextCursor::End);
  if (!doc_->isEmpty()) c.insertBlock();
  insertText(c, text, rich);
  c.endEditBlock();
  notify();
}

void QTextEdit::insert(const QString& text, bool indent, bool checkNewLine, bool removeSelected) {
  Q_UNUSED(indent);
  Q_UNUSED(checkNewLine);
  if (removeSelected && cursor_.hasSelection())
    cursor_.removeSelectedText();
  else if (cursor_.hasSelection())
    cursor_.clearSelection();
  if (overwrite_ && !text.contains(QLatin1Char('\n')) && !cursor_.atBlockEnd()) {
    cursor_.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor,
                         std::min<int>(int(text.size()),
                                       cursor_.block().position() + cursor_.block().length() - 1 - cursor_.position()));
  }
  cursor_.insertText(text);
  if (notify()) ensureCursorVisible();
}

void QTextEdit::insertAt(const QString& text, int para, int index) {
  QTextCursor c(doc_);
  c.setPosition(position(para, index));
  c.insertText(text);
  notify();
}

void QTextEdit::insertParagraph(const QString& text, int para) {
  QTextCursor c(doc_);
  const QTextBlock b = para >= 0 ? doc_->findBlockByNumber(para) : QTextBlock();
  c.beginEditBlock();
  if (b.isValid()) {
    c.setPosition(b.position());
    c.insertText(text);
    c.insertBlock();
  } else {
    c.movePosition(QTextCursor::End);
    if (!doc_->isEmpty()) c.insertBlock();
    c.insertText(text);
  }
  c.endEditBlock();
  notify();
}

void QTextEdit::clear() {
  doc_->clear();
  extra_.clear();
  cursor_ = QTextCursor(doc_);
  rich_ = format_ == RichText;
  textDirty_ = true;
  notify();
}

void QTextEdit::del() {
  if (readOnly_) return;
  if (cursor_.hasSelection()) {
    cursor_.removeSelectedText();
    notify();
  } else {
    doKeyboardAction(ActionDelete);
  }
}

void QTextEdit::indent() {
  // Qt 3 re-indents through the document's indenter, of which a plain
  // editor has none.
  notify();
}

void QTextEdit::doKeyboardAction(KeyboardAction action) {
  if (readOnly_) return;
  switch (action) {
    case ActionBackspace:
      if (cursor_.hasSelection())
        cursor_.removeSelectedText();
      else
        cursor_.deletePreviousChar();
      break;
    case ActionDelete:
      if (cursor_.hasSelection())
        cursor_.removeSelectedText();
      else
        cursor_.deleteChar();
      break;
    case ActionReturn:
      if (cursor_.hasSelection()) cursor_.removeSelectedText();
      cursor_.insertBlock();
      break;
    case ActionKill:
      cursor_.clearSelection();
      if (cursor_.atBlockEnd())
        cursor_.deleteChar();
      else {
        cursor_.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor_.removeSelectedText();
      }
      break;
    default: return;
  }
  if (notify()) ensureCursorVisible();
}

void QTextEdit::moveCursor(CursorAction action, bool select) {
  const auto mode = select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
  relayout();
  switch (action) {
    case MoveBackward: cursor_.movePosition(QTextCursor::PreviousCharacter, mode); break;
    case MoveForward: cursor_.movePosition(QTextCursor::NextCharacter, mode); break;
    case MoveWordBackward: cursor_.movePosition(QTextCursor::PreviousWord, mode); break;
    case MoveWordForward: cursor_.movePosition(QTextCursor::NextWord, mode); break;
    case MoveUp: cursor_.movePosition(QTextCursor::Up, mode); break;
    case MoveDown: cursor_.movePosition(QTextCursor::Down, mode); break;
    case MoveLineStart: cursor_.movePosition(QTextCursor::StartOfLine, mode); break;
    case MoveLineEnd: cursor_.movePosition(QTextCursor::EndOfLine, mode); break;
    case MoveHome: cursor_.movePosition(QTextCursor::Start, mode); break;
    case MoveEnd: cursor_.movePosition(QTextCursor::End, mode); break;
    case MovePgUp:
    case MovePgDown: {
      const QRect r = cursorRect(cursor_.position());
      const int dy = action == MovePgUp ? -visibleHeight() : visibleHeight();
      const int pos = doc_->documentLayout()->hitTest(QPointF(r.x(), r.y() + r.height() / 2 + dy), Qt::FuzzyHit);
      if (pos >= 0) cursor_.setPosition(pos, mode);
      QScrollView::scrollBy(0, dy);
      break;
    }
    default: return;
  }
  cursorOn_ = true;
  if (notify()) ensureCursorVisible();
}

// --- selection and cursor ------------------------------------------------------

QString QTextEdit::selectedText() const {
  QString t = cursor_.selectedText();
  t.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  t.replace(QChar::LineSeparator, QLatin1Char('\n'));
  return t;
}

void QTextEdit::getSelection(int* paraFrom, int* indexFrom, int* paraTo, int* indexTo, int selNum) const {
  const auto it = extra_.constFind(selNum);
  const QTextCursor* c = selNum == 0 ? &cursor_ : (it != extra_.constEnd() ? &*it : nullptr);
  if (!c || !c->hasSelection()) {
    *paraFrom = *indexFrom = *paraTo = *indexTo = -1;
    return;
  }
  paraIndex(c->selectionStart(), paraFrom, indexFrom);
  paraIndex(c->selectionEnd(), paraTo, indexTo);
}

void QTextEdit::getCursorPosition(int* para, int* index) const { paraIndex(cursor_.position(), para, index); }

void QTextEdit::setCursorPosition(int para, int index) {
  cursor_.setPosition(position(para, index));
  cursorOn_ = true;
  if (notify()) ensureCursorVisible();
}

void QTextEdit::setSelection(int paraFrom, int indexFrom, int paraTo, int indexTo, int selNum) {
  if (selNum < 0) return;
  QTextCursor c(doc_);
  c.setPosition(position(paraFrom, indexFrom));
  c.setPosition(position(paraTo, indexTo), QTextCursor::KeepAnchor);
  if (selNum == 0) {
    cursor_ = c;
    if (notify()) ensureCursorVisible();
  } else {
    extra_[selNum] = c;
    viewport()->update();
  }
}

void QTextEdit::setSelectionAttributes(int selNum, const QColor& back, bool invertText) {
  if (selNum < 0) return;
  attributes_[selNum] = {back, invertText};
  viewport()->update();
}

void QTextEdit::selectAll(bool select) {
  if (select)
    cursor_.select(QTextCursor::Document);
  else
    cursor_.clearSelection();
  if (select) setSelectionClipboard();
  notify();
}

void QTextEdit::setSelectionClipboard() {
  QClipboard* cb = QApplication::clipboard();
  if (cb && cb->supportsSelection() && cursor_.hasSelection()) cb->setText(selectedText(), QClipboard::Selection);
}

bool QTextEdit::find(const QString& expr, bool cs, bool wo, bool forward, int* para, int* index) {
  QTextDocument::FindFlags flags;
  if (cs) flags |= QTextDocument::FindCaseSensitively;
  if (wo) flags |= QTextDocument::FindWholeWords;
  if (!forward) flags |= QTextDocument::FindBackward;
  QTextCursor from(doc_);
  if (para && index)
    from.setPosition(position(*para, *index));
  else
    from.setPosition(forward ? cursor_.selectionEnd() : cursor_.selectionStart());
  if (expr.isEmpty()) return false;
  const QTextCursor found = doc_->find(expr, from, flags);
  cursor_.clearSelection();
  if (found.isNull()) {
    notify();
    return false;
  }
  cursor_ = found;
  if (para && index) paraIndex(forward ? found.selectionEnd() : found.selectionStart(), para, index);
  if (notify()) ensureCursorVisible();
  return true;
}

void QTextEdit::scrollToAnchor(const QString& name) {
  if (name.isEmpty()) return;
  relayout();
  for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next()) {
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      if (f.isValid() && f.charFormat().anchorNames().contains(name)) {
        const QRect r = cursorRect(f.position());
        QScrollView::setContentsPos(contentsX(), std::max(0, r.y() - DocumentMargin));
        return;
      }
    }
  }
}

// --- editing -------------------------------------------------------------------

void QTextEdit::copy() {
  if (!cursor_.hasSelection()) return;
  if (QClipboard* cb = QApplication::clipboard()) cb->setText(selectedText(), QClipboard::Clipboard);
}

void QTextEdit::cut() {
  if (readOnly_ || !cursor_.hasSelection()) return;
  QTextEdit::copy();
  cursor_.removeSelectedText();
  if (notify()) ensureCursorVisible();
}

void QTextEdit::paste() {
  if (readOnly_) return;
  QClipboard* cb = QApplication::clipboard();
  const QString t = cb ? cb->text(QClipboard::Clipboard) : QString();
  if (!t.isEmpty()) insert(t, false, true, true);
}

void QTextEdit::undo() {
  if (readOnly_) return;
  doc_->undo(&cursor_);
  if (notify()) ensureCursorVisible();
}

void QTextEdit::redo() {
  if (readOnly_) return;
  doc_->redo(&cursor_);
  if (notify()) ensureCursorVisible();
}

void QTextEdit::setUndoRedoEnabled(bool on) {
  doc_->setUndoRedoEnabled(on);
  notify();
}

bool QTextEdit::isUndoAvailable() const { return doc_->isUndoAvailable(); }
bool QTextEdit::isRedoAvailable() const { return doc_->isRedoAvailable(); }
bool QTextEdit::isUndoRedoEnabled() const { return doc_->isUndoRedoEnabled(); }

void QTextEdit::setUndoDepth(int depth) {
  // Qt 6's document cannot drop its oldest steps: a positive depth keeps
  // every step, a depth of 0 or less keeps none (notify clears them).
  undoDepth_ = depth;
  notify();
}

void QTextEdit::setModified(bool on) {
  doc_->setModified(on);
  noteModified();
}
bool QTextEdit::isModified() const { return doc_->isModified(); }
void QTextEdit::setOverwriteMode(bool on) { overwrite_ = on; }

void QTextEdit::setReadOnly(bool on) {
  readOnly_ = on;
  viewport()->setCursor(on ? Qt::ArrowCursor : Qt::IBeamCursor);
  if (on)
    blinkTimer_.stop();
  else if (hasFocus())
    blinkTimer_.start();
  cursorOn_ = !on && hasFocus();
  viewport()->update();
}

// --- formats -------------------------------------------------------------------

QTextCharFormat QTextEdit::currentFormat() const { return cursor_.charFormat(); }

void QTextEdit::mergeFormat(const QTextCharFormat& f) {
  cursor_.mergeCharFormat(f);
  notify();
}

bool QTextEdit::italic() const { return font().italic(); }
bool QTextEdit::bold() const { return font().bold(); }
bool QTextEdit::underline() const { return font().underline(); }
QString QTextEdit::family() const { return font().family(); }
int QTextEdit::pointSize() const { return font().pointSize(); }

QColor QTextEdit::color() const {
  const QTextCharFormat f = currentFormat();
  return f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color()
                                                     : ::QWidget::palette().color(QPalette::Text);
}

QFont QTextEdit::font() const { return currentFormat().font().resolve(doc_->defaultFont()); }

void QTextEdit::setItalic(bool on) {
  QTextCharFormat f;
  f.setFontItalic(on);
  mergeFormat(f);
}

void QTextEdit::setBold(bool on) {
  QTextCharFormat f;
  f.setFontWeight(on ? QFont::Bold : QFont::Normal);
  mergeFormat(f);
}

void QTextEdit::setUnderline(bool on) {
  QTextCharFormat f;
  f.setFontUnderline(on);
  mergeFormat(f);
}

void QTextEdit::setFamily(const QString& family) {
  QTextCharFormat f;
  f.setFontFamilies({family});
  mergeFormat(f);
}

void QTextEdit::setPointSize(int size) {
  if (size <= 0) return;
  QTextCharFormat f;
  f.setFontPointSize(size);
  mergeFormat(f);
}

void QTextEdit::setColor(const QColor& color) {
  QTextCharFormat f;
  f.setForeground(color);
  mergeFormat(f);
}

void QTextEdit::setCurrentFont(const QFont& font) {
  QTextCharFormat f;
  f.setFont(font);
  mergeFormat(f);
}

void QTextEdit::setVerticalAlignment(VerticalAlignment alignment) {
  if (alignment < AlignNormal || alignment > AlignSubScript) return;
  QTextCharFormat f;
  f.setVerticalAlignment(alignment == AlignSuperScript ? QTextCharFormat::AlignSuperScript
                         : alignment == AlignSubScript ? QTextCharFormat::AlignSubScript
                                                       : QTextCharFormat::AlignNormal);
  mergeFormat(f);
}

void QTextEdit::setAlignment(int qt3Flags) {
  QTextBlockFormat f;
  f.setAlignment(Qt::Alignment(alignmentToQt6(qt3Flags)) & Qt::AlignHorizontal_Mask);
  cursor_.mergeBlockFormat(f);
  notify();
}

void QTextEdit::resetFormat() {
  QTextCharFormat plain;
  if (cursor_.hasSelection()) cursor_.setCharFormat(plain);
  cursor_.setBlockCharFormat(plain);
  QTextBlockFormat b;
  b.setAlignment(Qt::AlignLeading);
  cursor_.mergeBlockFormat(b);
  cursor_.setCharFormat(plain);
  notify();
}

void QTextEdit::setPaper(const QBrush& paper) {
  paper_ = paper;
  viewport()->update();
}

void QTextEdit::setLinkUnderline(bool on) {
  // Applies to the rich text set from now on.
  linkUnderline_ = on;
}

void QTextEdit::setWordWrap(WordWrap mode) {
  if (mode < NoWrap || mode > FixedColumnWidth) return;
  wrap_ = mode;
  relayoutLater();
  viewport()->update();
}

void QTextEdit::setWrapPolicy(WrapPolicy policy) {
  if (policy != AtWordBoundary && policy != Anywhere) return;
  wrapPolicy_ = policy;
  QTextOption o = doc_->defaultTextOption();
  o.setWrapMode(policy == Anywhere ? QTextOption::WrapAnywhere : QTextOption::WordWrap);
  doc_->setDefaultTextOption(o);
  relayoutLater();
  viewport()->update();
}

// --- QWidget virtuals ------------------------------------------------------------

void QTextEdit::setEnabled(bool enable) {
  QScrollView::setEnabled(enable);
  if (!enable) {
    blinkTimer_.stop();
    cursorOn_ = false;
  }
  viewport()->update();
}

void QTextEdit::setPalette(const QPalette& palette) {
  WidgetOps::setPalette(palette);
  paper_ = palette.brush(QPalette::Base);
  viewport()->update();
}

void QTextEdit::setFont(const QFont& font) {
  WidgetOps::setFont(font);
  doc_->setDefaultFont(font);
  notify();
}

void QTextEdit::setWrapColumnOrWidth(int value) {
  wrapColumnOrWidth_ = std::max(value, 0);
  relayoutLater();
  viewport()->update();
}

void QTextEdit::setTabStopWidth(int pixels) {
  QTextOption o = doc_->defaultTextOption();
  o.setTabStopDistance(std::max(pixels, 0));
  doc_->setDefaultTextOption(o);
  relayoutLater();
  viewport()->update();
}

namespace {
constexpr int kMaxZoom = 1000;
}

int QTextEdit::pointSizeBy(qint64 range) const {
  const int now = doc_->defaultFont().pointSize();
  return int(std::clamp<qint64>(qint64(now > 0 ? now : 12) + range, 1, kMaxZoom));
}

void QTextEdit::zoomTo(int size) {
  QFont f = doc_->defaultFont();
  f.setPointSize(std::clamp(size, 1, kMaxZoom));
  setFont(f);
}

void QTextEdit::removeSelectedText(int selNum) {
  if (readOnly_) return;
  QTextCursor* c = selNum == 0 ? &cursor_ : (extra_.contains(selNum) ? &extra_[selNum] : nullptr);
  if (!c || !c->hasSelection()) return;
  c->removeSelectedText();
  if (notify()) ensureCursorVisible();
}

void QTextEdit::removeSelection(int selNum) {
  if (selNum == 0) {
    cursor_.clearSelection();
  } else if (extra_.contains(selNum)) {
    extra_[selNum].clearSelection();
  } else {
    return;
  }
  viewport()->update();
  notify();
}

void QTextEdit::scrollToBottom() {
  relayout();
  setContentsPos(contentsX(), std::max(contentsHeight() - visibleHeight(), 0));
}

void QTextEdit::removeParagraph(int para) {
  if (readOnly_) return;
  const QTextBlock b = doc_->findBlockByNumber(para);
  if (!b.isValid()) return;
  QTextCursor c(b);
  if (b.next().isValid()) {
    c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
  } else if (b.previous().isValid()) {
    // The last paragraph takes the break before it along.
    c.movePosition(QTextCursor::PreviousBlock);
    c.movePosition(QTextCursor::EndOfBlock);
    c.setPosition(b.position() + b.length() - 1, QTextCursor::KeepAnchor);
  } else {
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  }
  c.removeSelectedText();
  if (notify()) ensureCursorVisible();
}

void QTextEdit::setParagraphBackgroundColor(int para, const QColor& bg) {
  const QTextBlock b = doc_->findBlockByNumber(para);
  if (!b.isValid()) return;
  QTextBlockFormat f;
  f.setBackground(bg);
  QTextCursor(b).mergeBlockFormat(f);
  viewport()->update();
}

void QTextEdit::clearParagraphBackground(int para) {
  const QTextBlock b = doc_->findBlockByNumber(para);
  if (!b.isValid()) return;
  QTextCursor c(b);
  QTextBlockFormat f = b.blockFormat();
  f.clearBackground();
  c.setBlockFormat(f);
  viewport()->update();
}

QSize QTextEdit::sizeHint() const {
  const int f = 2 * frameWidth();
  const int h = QFontMetrics(::QWidget::font()).height();
  return QSize(f, f).expandedTo(QSize(12 * h, 8 * h));
}

bool QTextEdit::eventFilter(QObject* o, QEvent* e) {
  if (o == viewport() && e && e->type() == QEvent::FocusIn) ::QWidget::setFocus();
  return QScrollView::eventFilter(o, e);
}

void QTextEdit::windowActivationChange(bool oldActive) {
  QScrollView::windowActivationChange(oldActive);
  viewport()->update();
}

bool QTextEdit::focusNextPrevChild(bool next) {
  // An editable text takes Tab as a character.
  if (!readOnly_) return false;
  return QScrollView::focusNextPrevChild(next);
}

void QTextEdit::focusInEvent(QFocusEvent* e) {
  QScrollView::focusInEvent(e);
  if (!readOnly_ && isEnabled()) {
    cursorOn_ = true;
    blinkTimer_.start();
    repaintCursor();
  }
}

void QTextEdit::focusOutEvent(QFocusEvent* e) {
  QScrollView::focusOutEvent(e);
  blinkTimer_.stop();
  cursorOn_ = false;
  repaintCursor();
}

// --- keys ----------------------------------------------------------------------

void QTextEdit::scrollKey(QKeyEvent* e) {
  const int line = QFontMetrics(doc_->defaultFont()).height();
  switch (e->key()) {
    case Qt::Key_Up: QScrollView::scrollBy(0, -line); break;
    case Qt::Key_Down: QScrollView::scrollBy(0, line); break;
    case Qt::Key_Left: QScrollView::scrollBy(-line, 0); break;
    case Qt::Key_Right: QScrollView::scrollBy(line, 0); break;
    case Qt::Key_PageUp: QScrollView::scrollBy(0, -visibleHeight()); break;
    case Qt::Key_PageDown:
    case Qt::Key_Space: QScrollView::scrollBy(0, visibleHeight()); break;
    case Qt::Key_Home: QScrollView::setContentsPos(0, 0); break;
    case Qt::Key_End: QScrollView::setContentsPos(0, contentsHeight()); break;
    default:
      if (e->matches(QKeySequence::Copy))
        copy();
      else
        e->ignore();
      return;
  }
  e->accept();
}

void QTextEdit::keyPressEvent(QKeyEvent* e) {
  if (!e) return;
  e->accept();
  if (readOnly_) {
    scrollKey(e);
    return;
  }
  const bool shift = e->modifiers() & Qt::ShiftModifier;
  const bool ctrl = e->modifiers() & Qt::ControlModifier;
  cursorOn_ = true;
  blinkTimer_.start();
  switch (e->key()) {
    case Qt::Key_Left: moveCursor(ctrl ? MoveWordBackward : MoveBackward, shift); return;
    case Qt::Key_Right: moveCursor(ctrl ? MoveWordForward : MoveForward, shift); return;
    case Qt::Key_Up: moveCursor(MoveUp, shift); return;
    case Qt::Key_Down: moveCursor(MoveDown, shift); return;
    case Qt::Key_Home: moveCursor(ctrl ? MoveHome : MoveLineStart, shift); return;
    case Qt::Key_End: moveCursor(ctrl ? MoveEnd : MoveLineEnd, shift); return;
    case Qt::Key_PageUp: moveCursor(MovePgUp, shift); return;
    case Qt::Key_PageDown: moveCursor(MovePgDown, shift); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      QPointer<QTextEdit> self(this);
      doKeyboardAction(ActionReturn);
      if (self) emit returnPressed();
      return;
    }
    case Qt::Key_Backspace: doKeyboardAction(ActionBackspace); return;
    case Qt::Key_Delete:
      if (shift)
        cut();
      else
        doKeyboardAction(ActionDelete);
      return;
    case Qt::Key_Insert:
      if (shift)
        paste();
      else if (ctrl)
        copy();
      else
        setOverwriteMode(!overwrite_);
      return;
    default: break;
  }
  if (ctrl) {
    switch (e->key()) {
      case Qt::Key_C: copy(); return;
      case Qt::Key_X: cut(); return;
      case Qt::Key_V: paste(); return;
      case Qt::Key_Z: undo(); return;
      case Qt::Key_Y: redo(); return;
      case Qt::Key_K: doKeyboardAction(ActionKill); return;
      case Qt::Key_A: moveCursor(MoveLineStart, shift); return;
      case Qt::Key_E: moveCursor(MoveLineEnd, shift); return;
      case Qt::Key_B: moveCursor(MoveBackward, shift); return;
      case Qt::Key_F: moveCursor(MoveForward, shift); return;
      case Qt::Key_P: moveCursor(MoveUp, shift); return;
      case Qt::Key_N: moveCursor(MoveDown, shift); return;
      case Qt::Key_D: doKeyboardAction(ActionDelete); return;
      case Qt::Key_H: doKeyboardAction(ActionBackspace); return;
      default: break;
    }
  }
  const QString t = e->text();
  if (!t.isEmpty() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
      (t.at(0).isPrint() || t.at(0) == QLatin1Char('\t'))) {
    insert(t, false, false, true);
    return;
  }
  e->ignore();
}

void QTextEdit::inputMethodEvent(QInputMethodEvent* e) {
  if (!e) return;
  if (!readOnly_ && !e->commitString().isEmpty()) insert(e->commitString(), false, false, true);
  e->accept();
}

QVariant QTextEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImCursorRectangle: {
      const QRect r = cursorRect(cursor_.position());
      return QRect(contentsToViewport(r.topLeft()) + viewport()->pos(), r.size());
    }
    case Qt::ImEnabled: return !readOnly_;
    default: return QScrollView::inputMethodQuery(query);
  }
}

// --- mouse and drops ---------------------------------------------------------------

void QTextEdit::contentsMousePressEvent(QMouseEvent* e) {
  if (!e) return;
  relayout();
  const QPointF pos = e->position();
  pressedAnchor_ = linksEnabled() ? doc_->documentLayout()->anchorAt(pos) : QString();
  if (e->button() == Qt::LeftButton) {
    mousePressed_ = true;
    const int hit = doc_->documentLayout()->hitTest(pos, Qt::FuzzyHit);
    if (hit >= 0) {
      cursor_.setPosition(hit,
                          (e->modifiers() & Qt::ShiftModifier) ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    }
    cursorOn_ = !readOnly_;
    notify();
  } else if (e->button() == Qt::MiddleButton && !readOnly_) {
    QClipboard* cb = QApplication::clipboard();
    if (cb && cb->supportsSelection()) {
      const QString t = cb->text(QClipboard::Selection);
      const int hit = doc_->documentLayout()->hitTest(pos, Qt::FuzzyHit);
      if (hit >= 0) cursor_.setPosition(hit);
      if (!t.isEmpty()) insert(t, false, true, false);
    }
  }
}

void QTextEdit::contentsMouseMoveEvent(QMouseEvent* e) {
  if (!e) return;
  if (mousePressed_ && (e->buttons() & Qt::LeftButton)) {
    const int hit = doc_->documentLayout()->hitTest(e->position(), Qt::FuzzyHit);
    if (hit >= 0 && hit != cursor_.position()) {
      cursor_.setPosition(hit, QTextCursor::KeepAnchor);
      if (!notify()) return;
      ensureCursorVisible();
    }
    return;
  }
  if (!linksEnabled()) return;
  const QString a = doc_->documentLayout()->anchorAt(e->position());
  if (a != hoveredAnchor_) {
    hoveredAnchor_ = a;
    viewport()->setCursor(a.isEmpty() ? (readOnly_ ? Qt::ArrowCursor : Qt::IBeamCursor) : Qt::PointingHandCursor);
    hoverLink(a);
  }
}

void QTextEdit::contentsMouseReleaseEvent(QMouseEvent* e) {
  if (!e) return;
  const bool wasPressed = mousePressed_;
  mousePressed_ = false;
  if (wasPressed && cursor_.hasSelection()) setSelectionClipboard();
  const QString pressed = pressedAnchor_;
  pressedAnchor_.clear();
  if (linksEnabled() && e->button() == Qt::LeftButton && !pressed.isEmpty() && !cursor_.hasSelection() &&
      doc_->documentLayout()->anchorAt(e->position()) == pressed)
    followLink(pressed);
}

void QTextEdit::contentsMouseDoubleClickEvent(QMouseEvent* e) {
  if (!e || e->button() != Qt::LeftButton) return;
  const int hit = doc_->documentLayout()->hitTest(e->position(), Qt::FuzzyHit);
  if (hit < 0) return;
  cursor_.setPosition(hit);
  cursor_.select(QTextCursor::WordUnderCursor);
  mousePressed_ = false;
  setSelectionClipboard();
  notify();
}

void QTextEdit::contentsDragEnterEvent(QDragEnterEvent* e) {
  if (!e) return;
  if (!readOnly_ && e->mimeData() && e->mimeData()->hasText())
    e->acceptProposedAction();
  else
    e->ignore();
}

void QTextEdit::contentsDragMoveEvent(QDragMoveEvent* e) {
  if (!e) return;
  if (readOnly_ || !e->mimeData() || !e->mimeData()->hasText()) {
    e->ignore();
    return;
  }
  dropPos_ = doc_->documentLayout()->hitTest(e->position(), Qt::FuzzyHit);
  dropCursor_ = dropPos_ >= 0;
  viewport()->update();
  e->acceptProposedAction();
}

void QTextEdit::contentsDragLeaveEvent(QDragLeaveEvent* e) {
  Q_UNUSED(e);
  dropCursor_ = false;
  viewport()->update();
}

void QTextEdit::contentsDropEvent(QDropEvent* e) {
  if (!e) return;
  dropCursor_ = false;
  if (readOnly_ || !e->mimeData() || !e->mimeData()->hasText()) {
    e->ignore();
    return;
  }
  const int hit = doc_->documentLayout()->hitTest(e->position(), Qt::FuzzyHit);
  if (hit >= 0) cursor_.setPosition(hit);
  e->acceptProposedAction();
  insert(e->mimeData()->text(), false, true, true);
}

void QTextEdit::contentsContextMenuEvent(QContextMenuEvent* e) {
  if (!e) return;
  e->accept();
  QPointer<QTextEdit> self(this);
  QMenu menu;  // no parent: the editor may go while the menu runs its loop,
  connect(this, &QObject::destroyed, &menu, &QMenu::close);  // which then ends,
  if (applicationObject)                                     // or be about to go, once the loop has ended
    connect(applicationObject, &QApplication::deletionHeld, &menu, [this, &menu](::QWidget* going) {
      for (const QObject* o = this; o; o = o->parent())
        if (o == going) menu.close();
    });
  QAction* undoA = menu.addAction(tr("&Undo"));
  QAction* redoA = menu.addAction(tr("&Redo"));
  menu.addSeparator();
  QAction* cutA = menu.addAction(tr("Cu&t"));
  QAction* copyA = menu.addAction(tr("&Copy"));
  QAction* pasteA = menu.addAction(tr("&Paste"));
  QAction* clearA = menu.addAction(tr("Clear"));
  menu.addSeparator();
  QAction* allA = menu.addAction(tr("Select All"));
  undoA->setEnabled(!readOnly_ && isUndoAvailable());
  redoA->setEnabled(!readOnly_ && isRedoAvailable());
  cutA->setEnabled(!readOnly_ && hasSelectedText());
  copyA->setEnabled(hasSelectedText());
  pasteA->setEnabled(!readOnly_);
  clearA->setEnabled(!readOnly_ && length() > 0);
  QAction* chosen = menu.exec(e->globalPos());
  if (!self || !chosen) return;
  if (chosen == undoA)
    undo();
  else if (chosen == redoA)
    redo();
  else if (chosen == cutA)
    cut();
  else if (chosen == copyA)
    copy();
  else if (chosen == pasteA)
    paste();
  else if (chosen == clearA)
    clear();
  else if (chosen == allA)
    selectAll(true);
}

}  // namespace q3
#include "moc_q3textedit.cpp"
