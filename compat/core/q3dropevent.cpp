// q3::DropEvent (see q3dropevent.h).
#include "compat/core/q3dropevent.h"

namespace q3 {

namespace {

constexpr Qt::DropActions kAllActions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

}  // namespace

DropEvent::DropEvent(const QPoint& pos, QEvent::Type type)
    : ::QDragEnterEvent(pos, kAllActions, nullptr, {}, {}), held_(new QMimeData), point_(pos) {
  t = type;
  m_defaultAction = m_dropAction = Qt::CopyAction;
  view_.reset(newMimeData());
  m_data = view_.get();
}

DropEvent::DropEvent(const ::QDropEvent& o)
    : ::QDragEnterEvent(o.position().toPoint(), o.possibleActions(), nullptr, o.buttons(), o.modifiers()),
      held_(new QMimeData) {
  t = o.type();
  m_pos = o.position();
  point_ = m_pos.toPoint();
  m_defaultAction = o.proposedAction();
  m_dropAction = o.dropAction();
  setAccepted(o.isAccepted());
  if (auto* m = dynamic_cast<const ::QDragMoveEvent*>(&o)) m_rect = m->answerRect();
  // The copy carries what the original carries, not what a subclass of the
  // original answers; Qt's own data goes with its drag, so it is copied too.
  const QMimeData* from = nullptr;
  if (auto* d = dynamic_cast<const DropEvent*>(&o)) {
    from = d->held_.get();
    actionAccepted_ = d->actionAccepted_;
    point_ = d->point_;
  } else {
    from = o.mimeData();
    actionAccepted_ = o.isAccepted() && o.dropAction() == o.proposedAction();
  }
  if (from)
    for (const QString& f : from->formats()) held_->setData(f, from->data(f));
  view_.reset(newMimeData());
  m_data = view_.get();
}

DropEvent::~DropEvent() { m_data = nullptr; }

QByteArray DropEvent::format(int i) const {
  const QStringList f = held_->formats();
  return i >= 0 && i < f.size() ? f.at(i).toLatin1() : QByteArray();
}

QByteArray DropEvent::encodedData(const char* mimeType) const {
  return mimeType ? held_->data(QString::fromLatin1(mimeType)) : QByteArray();
}

const QMimeSource* sourceOf(const ::QDropEvent* e) {
  if (!e) return nullptr;
  if (auto* d = dynamic_cast<const DropEvent*>(e)) return d;
  return sourceOf(e->mimeData());
}

}  // namespace q3
