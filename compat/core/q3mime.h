// q3::QMimeSource and q3::QMimeSourceFactory: Qt 3's MIME-typed data sources
// over Qt 6's QMimeData, in both directions.
//
// Overview: a QMimeSource answers format(i), provides() and encodedData();
// Qt 6 hands data around as QMimeData. `MimeSourceData` is a QMimeData that
// answers from a QMimeSource (what a drag hands Qt 6), and `MimeDataSource`
// is a QMimeSource that answers from a QMimeData (what a drop gives Qt 3
// code). `QMimeSourceFactory` keeps named pixmaps for rich text.
//
// Implementation: format() gives the bytes of the type, not a pointer into
// them, so a caller never holds characters the source may replace. A
// source's adapters are told when the source dies and then answer nothing.
//
// Life cycle: the QDrag that takes a MimeSourceData owns and deletes it. A
// MimeDataSource is a child of the QMimeData it reads, made once per data
// object (sourceOf), and dies with it.
//
// Concurrency: the GUI thread.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMimeData>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QTextDocument>

namespace q3 {

class MimeSourceData;

class QMimeSource {
 public:
  QMimeSource();
  /// A copy has a serial number and adapters of its own.
  QMimeSource(const QMimeSource& other);
  QMimeSource& operator=(const QMimeSource&) = delete;
  virtual ~QMimeSource();

  /// The MIME type at index `i`; null past the last one.
  virtual QByteArray format(int i = 0) const = 0;
  /// Whether one of the formats is `mimeType` (compared without case).
  virtual bool provides(const char* mimeType) const;
  /// The data in the MIME type `mimeType`.
  virtual QByteArray encodedData(const char* mimeType) const = 0;
  int serialNumber() const { return serial_; }

  /// A new Qt 6 data object answering from this source (the caller owns it).
  QMimeData* newMimeData() const;

 private:
  friend class MimeSourceData;
  int serial_;
  mutable QList<QPointer<MimeSourceData>> adapters_;
};

/// Qt 6's view of a QMimeSource.
class MimeSourceData : public QMimeData {
 public:
  explicit MimeSourceData(const QMimeSource* source) : source_(source) {}
  ~MimeSourceData() override;
  const QMimeSource* source() const { return source_; }
  QStringList formats() const override;
  bool hasFormat(const QString& mimeType) const override;

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

 private:
  friend class QMimeSource;
  const QMimeSource* source_;
};

/// Qt 3's view of a QMimeData.
class MimeDataSource : public QObject, public QMimeSource {
 public:
  explicit MimeDataSource(const QMimeData* data);
  QByteArray format(int i = 0) const override;
  bool provides(const char* mimeType) const override;
  QByteArray encodedData(const char* mimeType) const override;

 private:
  const QMimeData* const data_;
};

/// The QMimeSource of a Qt 6 data object: the source a MimeSourceData
/// answers from, else a MimeDataSource kept with the data. Null for null.
const QMimeSource* sourceOf(const QMimeData* data);

/// Named pixmaps for rich text, and the documents and images that rich-text
/// views name, read from local files only: a name is a path relative to the
/// naming document's context (backslashes are separators), an absolute path
/// or a file: URL without host. Names with another scheme (http:, mailto:,
/// data: ...), network paths (\\server\share) and Windows drive paths
/// (C:\docs), which no local file stands for, are refused. Only regular
/// files up to MaxFileSize are read, never a FIFO, device or directory.
class QMimeSourceFactory {
 public:
  QMimeSourceFactory() = default;
  QMimeSourceFactory(const QMimeSourceFactory&) = default;  // a copy has maps of its own
  QMimeSourceFactory& operator=(const QMimeSourceFactory&) = delete;
  virtual ~QMimeSourceFactory() = default;

  /// The application's factory.
  static QMimeSourceFactory* defaultFactory();
  virtual void setPixmap(const QString& name, const QPixmap& pixmap);
  /// The pixmap registered under `name`; a null pixmap when there is none.
  QPixmap pixmap(const QString& name) const { return pixmaps_.value(name); }

  /// Largest file a rich-text view reads.
  static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;
  /// The local path that `name` stands for, relative names taken from the
  /// directory of `context` (a path or file: URL); null when refused.
  static QString makeAbsolute(const QString& name, const QString& context);
  /// The bytes of the file at the local path `path`; false, and nothing read,
  /// for anything but a regular file of at most MaxFileSize bytes.
  static bool readFile(const QString& path, QByteArray* bytes);
  /// The image `name` in `context`: a pixmap registered under the name, else
  /// the file it stands for; a null image when there is none.
  QImage image(const QString& name, const QString& context) const;

 private:
  QHash<QString, QPixmap> pixmaps_;
};

/// A document whose images come from the MIME source factory, named
/// relative to its context (the naming document's path);
/// Qt 6's own loader, which opens any file or URL, is never used.
class TextDocument : public QTextDocument {
 public:
  explicit TextDocument(QObject* parent) : QTextDocument(parent) {}
  QString context;

 protected:
  QVariant loadResource(int type, const QUrl& name) override;
};

}  // namespace q3
