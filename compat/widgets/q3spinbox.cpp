#include "compat/widgets/q3spinbox.h"

#include "compat/q3partkeeper.h"

#include <QKeyEvent>
#include <QSignalBlocker>

namespace q3 {

QSpinBox::QSpinBox(::QWidget* parent, const char* name) : WidgetBase<::QSpinBox>(parent) { init(name); }

QSpinBox::QSpinBox(int minValue, int maxValue, int step, ::QWidget* parent, const char* name)
    : WidgetBase<::QSpinBox>(parent), QRangeControl(minValue, maxValue, step, step, minValue) {
  init(name);
}

void QSpinBox::init(const char* name) {
  initQt3(name, 0);
  auto* e = new q3::QLineEdit(this, "qt_spinbox_edit");
  setLineEdit(e);
  e->::QLineEdit::setFrame(false);
  e->FrameOps::setFrameStyle(::QFrame::NoFrame);
  // Qt 6's spin box holds its editor by a plain pointer: a deferred delete of
  // it (close(true), deleteLater) is refused while the spin box lives.
  keepPart(this, e);
  e->installEventFilter(this);
  editor_ = e;
  // Qt 3 took typed text when asked (Return, focus leaving, a step), not at each key.
  setKeyboardTracking(false);
  connect(e, &::QLineEdit::textEdited, this, [this] { edited_ = true; });
  // A typed value that Qt 6 took: Qt 3's interpretText gave it to setValue.
  connect(this, &::QSpinBox::valueChanged, this, [this](int v) {
    if (syncing_) return;
    edited_ = false;
    setValue(v);
    sync();
  });
  sync();
}

void QSpinBox::sync() {
  syncing_ = true;
  {
    const QSignalBlocker blocker(this);
    ::QSpinBox::setRange(minValue(), maxValue());
    ::QSpinBox::setSingleStep(lineStep());
    // Also when the value is Qt 6's already: Qt 6 then shows its text anew.
    ::QSpinBox::setValue(value());
  }
  syncing_ = false;
}

void QSpinBox::rangeControlChanged(Change) { sync(); }

QString QSpinBox::text() const { return editor_ ? editor_->text() : QString(); }

QString QSpinBox::cleanText() const {
  QString s = text().trimmed();
  if (!prefix().isEmpty() && s.startsWith(prefix())) s.remove(0, prefix().size());
  if (!suffix().isEmpty() && s.endsWith(suffix())) s.chop(suffix().size());
  return s.trimmed();
}

QString QSpinBox::currentValueText() {
  if (value() == minValue() && !specialValueText().isEmpty()) return specialValueText();
  return prefix() + mapValueToText(value()) + suffix();
}

void QSpinBox::setLineStep(int step) {
  if (step > 0) setSteps(step, pageStep());
}

QString QSpinBox::mapValueToText(int value) { return QString::number(value); }

int QSpinBox::mapTextToValue(bool* ok) {
  bool parsed = false;
  int v = text().toInt(&parsed);
  if (!parsed && (!prefix().isEmpty() || !suffix().isEmpty())) v = cleanText().toInt(&parsed);
  if (ok) *ok = parsed;
  return v;
}

void QSpinBox::setSpecialValueText(const QString& text) {
  ::QSpinBox::setSpecialValueText(text);
  updateDisplay();
}

void QSpinBox::setWrapping(bool on) {
  // Qt 6 enables the arrows by it; the stepping itself is stepUp's and stepDown's.
  ::QSpinBox::setWrapping(on);
  updateDisplay();
}

void QSpinBox::setPrefix(const QString& text) {
  ::QSpinBox::setPrefix(text);
  updateDisplay();
}

void QSpinBox::setSuffix(const QString& text) {
  ::QSpinBox::setSuffix(text);
  updateDisplay();
}

void QSpinBox::valueChange() {
  updateDisplay();
  emit valueChanged(value());
  emit valueChanged(currentValueText());
}

void QSpinBox::rangeChange() { updateDisplay(); }

bool QSpinBox::eventFilter(QObject* watched, QEvent* e) {
  if (!watched || !e || watched != editor_) return false;
  auto* k = e->type() == QEvent::KeyPress ? dynamic_cast<QKeyEvent*>(e) : nullptr;
  if (k) {
    const int key = k->key();
    if (key == Qt::Key_Up) {
      stepUp();
      return true;
    }
    if (key == Qt::Key_Down) {
      stepDown();
      return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) interpretText();
  } else if ((e->type() == QEvent::FocusOut || e->type() == QEvent::Hide) && edited_) {
    interpretText();
  }
  return false;
}

void QSpinBox::setValue(int value) {
  edited_ = false;
  QRangeControl::setValue(value);
  updateDisplay();
}

void QSpinBox::stepUp() {
  if (edited_) interpretText();
  if (::QSpinBox::wrapping() && static_cast<long long>(value()) + lineStep() > maxValue())
    setValue(minValue());
  else
    addLine();
}

void QSpinBox::stepDown() {
  if (edited_) interpretText();
  if (::QSpinBox::wrapping() && static_cast<long long>(value()) - lineStep() < minValue())
    setValue(maxValue());
  else
    subtractLine();
}

void QSpinBox::selectAll() {
  if (!editor_) return;
  const int overhead = int(prefix().size() + suffix().size());
  if (!overhead || currentValueText() == specialValueText())
    editor_->::QLineEdit::selectAll();
  else
    editor_->::QLineEdit::setSelection(int(prefix().size()), int(editor_->text().size()) - overhead);
}

void QSpinBox::interpretText() {
  bool ok = true;
  int v = 0;
  if (!specialValueText().isEmpty() && text().trimmed() == specialValueText().trimmed())
    v = minValue();
  else
    v = mapTextToValue(&ok);
  if (ok) setValue(v);
  updateDisplay();
}

void QSpinBox::updateDisplay() {
  edited_ = false;
  sync();
}

QString QSpinBox::textFromValue(int value) const { return const_cast<QSpinBox*>(this)->mapValueToText(value); }

int QSpinBox::valueFromText(const QString&) const {
  bool ok = false;
  const int v = const_cast<QSpinBox*>(this)->mapTextToValue(&ok);
  return ok ? v : value();
}

void QSpinBox::keyPressEvent(QKeyEvent* e) {
  if (e && (e->key() == Qt::Key_PageUp || e->key() == Qt::Key_PageDown)) {
    e->ignore();
    return;
  }
  WidgetBase<::QSpinBox>::keyPressEvent(e);
}

void QSpinBox::stepBy(int steps) {
  // Qt 6 steps by one (arrows, keys) or by a few (the wheel).
  for (int i = 0; i < steps; ++i) stepUp();
  for (int i = 0; i > steps; --i) stepDown();
}

}  // namespace q3
#include "moc_q3spinbox.cpp"
