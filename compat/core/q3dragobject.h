// q3::QDragObject and its kinds: Qt 3's drag sources over Qt 6's QDrag.
//
// Overview: a drag object is a QMimeSource that can start a drag from its
// source widget. QStoredDrag holds the bytes of one MIME type, QUriDrag a
// URI list, QTextDrag text in a MIME subtype of "text/". QDropSite makes a
// widget accept drops.
//
// Implementation: drag(mode) hands a fresh QDrag an adapter (q3mime.h) that
// asks this object's virtual format and encodedData, and runs it. Qt 3's
// drag modes become Qt 6's action sets: DragDefault copy, move or link,
// DragCopyOrMove copy or move. drag() answers true only when the data was
// moved to a target that leaves deleting the original to the source.
//
// Life cycle: the QDrag is a child of the source widget (of the drag object
// when there is none) and Qt deletes it once the drag is over; the drag
// object itself is never deleted by a drag. The drop target of the last
// drag is kept as a guarded pointer.
//
// Concurrency: the GUI thread; drag() runs Qt's drag loop.
#pragma once

#include "compat/core/q3cstring.h"
#include "compat/core/q3mime.h"

#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QStringList>
#include <QWidget>

#include <memory>

namespace q3 {

class QDragObject : public QObject, public QMimeSource {
  Q_OBJECT
 public:
  enum DragMode { DragDefault, DragCopy, DragMove, DragLink, DragCopyOrMove };

  explicit QDragObject(QWidget* dragSource = nullptr, const char* name = nullptr);
  ~QDragObject() override;

  /// Starts a drag (DragDefault); true when the data was moved.
  bool drag();
  bool dragMove();
  void dragCopy();
  void dragLink();
  /// Runs the drag in `mode`; what drag() and its kinds call.
  virtual bool drag(DragMode mode);

  /// The pixmap shown while dragging, with its hot spot.
  virtual void setPixmap(QPixmap pm, const QPoint& hotspot);
  /// The pixmap shown below and to the right of the pointer.
  virtual void setPixmap(QPixmap pm);
  QPixmap pixmap() const { return pixmap_ ? *pixmap_ : QPixmap(); }
  QPoint pixmapHotSpot() const { return hotspot_; }

  QWidget* source();
  /// The widget the last drag ended on.
  static QWidget* target();
  static void setTarget(QWidget* t);

 private:
  QPointer<QWidget> source_;
  // Made only when set: a pixmap needs the application object.
  std::unique_ptr<QPixmap> pixmap_;
  QPoint hotspot_;
};

class QStoredDrag : public QDragObject {
  Q_OBJECT
 public:
  explicit QStoredDrag(const char* mimeType, QWidget* dragSource = nullptr, const char* name = nullptr);
  virtual void setEncodedData(const QByteArray& data);
  QByteArray format(int i) const override;
  QByteArray encodedData(const char* mimeType) const override;

 private:
  QByteArray type_;
  QByteArray data_;
};

class QUriDrag : public QStoredDrag {
  Q_OBJECT
 public:
  explicit QUriDrag(QWidget* dragSource = nullptr, const char* name = nullptr);
  static bool canDecode(const QMimeSource* e);
  /// The URIs of the source's list, one per entry, comments and blanks left out.
  static bool decode(const QMimeSource* e, QList<QByteArray>& uris);
  /// The local file names of the source's URI list, percent escapes decoded;
  /// false when the source holds no URI list.
  static bool decodeLocalFiles(const QMimeSource* e, QStringList& files);
  /// The file name of a "file:" URI on this host; null for any other.
  static QString uriToLocalFile(const QByteArray& uri);
};

class QTextDrag : public QDragObject {
  Q_OBJECT
 public:
  explicit QTextDrag(const QString& text, QWidget* dragSource = nullptr, const char* name = nullptr);
  explicit QTextDrag(QWidget* dragSource = nullptr, const char* name = nullptr);
  virtual void setText(const QString& text);
  virtual void setSubtype(const QCString& subtype);
  /// "text/<subtype>;charset=UTF-8", then "text/<subtype>" (also UTF-8).
  QByteArray format(int i) const override;
  QByteArray encodedData(const char* mimeType) const override;

  /// Whether the source holds text in a character set this class reads.
  static bool canDecode(const QMimeSource* e);
  static bool decode(const QMimeSource* e, QString& text);
  /// As decode(e, text), in the subtype given (any when it is empty); the
  /// subtype found is written back.
  static bool decode(const QMimeSource* e, QString& text, QCString& subtype);

 private:
  QString text_;
  QCString subtype_;
};

class QDropSite {
 public:
  explicit QDropSite(QWidget* self);
  QDropSite(const QDropSite&) = default;
  QDropSite& operator=(const QDropSite&) = delete;
  virtual ~QDropSite() = default;
};

}  // namespace q3
