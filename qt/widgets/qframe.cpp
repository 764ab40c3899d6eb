// The frame and label wrappers' hand-written parts (see the header).
#include "qt/widgets/qframe.h"

#include <QLabel>

#include "compat/qt3constants.h"

void sipProtectedQFramePaintEvent(::QWidget* frame, QPaintEvent*) {
  if (q3::FrameOps* f = q3::frameOps(frame)) {
    q3::QPainter p(frame);
    f->paintFrame(&p);
  }
}

namespace qtc {

void setPlainFrameStyle(::QFrame* f, int style) {
  f->setFrameStyle(q3::frameShapeToQt6(style & q3::FrameOps::MShape) | q3::frameShadowToQt6(style));
}

// Only a label has a margin of its own in Qt 6.
int plainMargin(::QFrame* f) {
  auto* l = qobject_cast<::QLabel*>(f);
  return l ? l->margin() : 0;
}

void setPlainMargin(::QFrame* f, int margin) {
  if (auto* l = qobject_cast<::QLabel*>(f)) l->setMargin(margin);
}

// Qt 3 alignment flags carry word wrapping.
void setPlainAlignment(::QLabel* l, int alignment) {
  l->setAlignment(Qt::Alignment(q3::alignmentToQt6(alignment) & 0x1ff));
  l->setWordWrap(alignment & q3::qt3::WordBreak);
}

}  // namespace qtc
