// q3::DropEvent: a drop event made by the application, which in Qt 3 is also
// a MIME source.
//
// Overview: Qt 3's QDropEvent, QDragMoveEvent and QDragEnterEvent answer
// format(i), provides() and encodedData() themselves; a subclass may answer
// otherwise. Qt 6's events only point at a QMimeData. A DropEvent is both:
// Qt 6 code reading its mimeData() reaches its virtual answers, and Qt 3
// code asking it as a MIME source (sourceOf) reaches the same answers.
//
// Implementation: natively every DropEvent is a ::QDragEnterEvent whatever
// its type (DragEnter, DragMove or Drop), so Qt 6's casts by type (a DragMove
// read as a QDragMoveEvent) always hold. The data it carries is a QMimeData
// of its own (empty for a new event, a copy for a copied one); what Qt 6
// reads is a second QMimeData that asks this event's virtual functions.
//
// Life cycle: the event owns both data objects; a copy has its own.
// Concurrency: the GUI thread.
#pragma once

#include "compat/core/q3mime.h"

#include <QDropEvent>

#include <memory>

namespace q3 {

class DropEvent : public ::QDragEnterEvent, public QMimeSource {
 public:
  /// An event of the Qt 6 type `type` (DragEnter, DragMove or Drop) at
  /// `pos`, carrying no data; every action is possible, copy is proposed.
  DropEvent(const QPoint& pos, QEvent::Type type);
  /// A copy of any drop event (Qt's own too), with a copy of its data.
  explicit DropEvent(const ::QDropEvent& other);
  DropEvent(const DropEvent& other) : DropEvent(static_cast<const ::QDropEvent&>(other)) {}
  DropEvent& operator=(const DropEvent&) = delete;
  ~DropEvent() override;
  DropEvent* clone() const override { return new DropEvent(*this); }

  /// Qt 3's answers of a drop event: those of the data it carries.
  /// provides() is QMimeSource's, which asks format() virtually.
  QByteArray format(int i = 0) const override;
  QByteArray encodedData(const char* mimeType) const override;

  /// Qt 3's point, kept whole beside Qt 6's floating-point position: a
  /// reference to it sees every later setPoint.
  QPoint& point() { return point_; }
  void setPoint(const QPoint& pos) {
    point_ = pos;
    m_pos = QPointF(pos);
  }
  /// Qt 3 kept whether the action was accepted apart from the action.
  bool isActionAccepted() const { return actionAccepted_; }
  void setActionAccepted(bool accepted) { actionAccepted_ = accepted; }

 private:
  std::unique_ptr<QMimeData> held_;  // the data the event carries
  std::unique_ptr<QMimeData> view_;  // what Qt 6 reads: this event's answers
  bool actionAccepted_ = false;
  QPoint point_;
};

/// A drop event as a MIME source: a DropEvent itself, else the source of its
/// data (see sourceOf(const QMimeData*)). Null for null or no data.
const QMimeSource* sourceOf(const ::QDropEvent* e);

}  // namespace q3
