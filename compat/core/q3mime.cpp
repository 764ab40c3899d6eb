// q3::QMimeSource and its Qt 6 adapters (see q3mime.h).
#include "compat/core/q3mime.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>

namespace q3 {

namespace {

std::atomic<int> nextSerial{1};

// A Python source may answer format(i) for every i: Qt 6 asks for the whole
// list, so it is cut off here.
constexpr int kMaxFormats = 256;

}  // namespace

QMimeSource::QMimeSource() : serial_(nextSerial++) {}
QMimeSource::QMimeSource(const QMimeSource&) : serial_(nextSerial++) {}

QMimeSource::~QMimeSource() {
  for (const QPointer<MimeSourceData>& a : adapters_)
    if (a) a->source_ = nullptr;
}

bool QMimeSource::provides(const char* mimeType) const {
  if (!mimeType) return false;
  for (int i = 0; i < kMaxFormats; ++i) {
    const QByteArray f = format(i);
    if (f.isNull()) break;
    if (qstricmp(f.constData(), mimeType) == 0) return true;
  }
  return false;
}

QMimeData* QMimeSource::newMimeData() const {
  auto* d = new MimeSourceData(this);
  adapters_.removeAll(nullptr);
  adapters_.append(d);
  return d;
}

MimeSourceData::~MimeSourceData() = default;

QStringList MimeSourceData::formats() const {
  QStringList list;
  for (int i = 0; source_ && i < kMaxFormats; ++i) {
    const QByteArray f = source_->format(i);
    if (f.isNull()) break;
    list.append(QString::fromLatin1(f));
  }
  return list;
}

bool MimeSourceData::hasFormat(const QString& mimeType) const {
  return source_ && source_->provides(mimeType.toLatin1().constData());
}

QVariant MimeSourceData::retrieveData(const QString& mimeType, QMetaType type) const {
  if (!source_ || !source_->provides(mimeType.toLatin1().constData())) return QVariant();
  const QByteArray data = source_->encodedData(mimeType.toLatin1().constData());
  if (type.id() == QMetaType::QString) return QString::fromUtf8(data);
  return data;
}

MimeDataSource::MimeDataSource(const QMimeData* data) : data_(data) { setParent(const_cast<QMimeData*>(data)); }

QByteArray MimeDataSource::format(int i) const {
  const QStringList f = data_->formats();
  return i >= 0 && i < f.size() ? f.at(i).toLatin1() : QByteArray();
}

bool MimeDataSource::provides(const char* mimeType) const {
  return mimeType && data_->hasFormat(QString::fromLatin1(mimeType));
}

QByteArray MimeDataSource::encodedData(const char* mimeType) const {
  return mimeType ? data_->data(QString::fromLatin1(mimeType)) : QByteArray();
}

const QMimeSource* sourceOf(const QMimeData* data) {
  if (!data) return nullptr;
  if (auto* a = dynamic_cast<const MimeSourceData*>(data); a && a->source()) return a->source();
  if (auto* s = data->findChild<MimeDataSource*>(QString(), Qt::FindDirectChildrenOnly)) return s;
  return new MimeDataSource(data);
}

QMimeSourceFactory* QMimeSourceFactory::defaultFactory() {
  static QMimeSourceFactory* factory = new QMimeSourceFactory;  // lives as long as the process
  return factory;
}

void QMimeSourceFactory::setPixmap(const QString& name, const QPixmap& pixmap) { pixmaps_.insert(name, pixmap); }

namespace {

/// A local path for a name that may be a file: URL; null for any other
/// scheme. A drive letter ("C:") is no scheme but a Windows path.
QString localPart(QString name) {
  name.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (name.startsWith(QLatin1String("//"))) return QString();  // a network path
  static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
  if (drive.match(name).hasMatch()) return QString();
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
  if (!scheme.match(name).hasMatch()) return name;
  if (!name.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) return QString();
  const QUrl url(name);
  if (!url.isValid() || !url.isLocalFile() || !url.host().isEmpty()) return QString();
  return url.toLocalFile();
}

}  // namespace

QString QMimeSourceFactory::makeAbsolute(const QString& name, const QString& context) {
  if (name.isEmpty()) return QString();
  const QString path = localPart(name);
  if (path.isEmpty()) return QString();
  if (path.startsWith(QLatin1Char('/'))) return QDir::cleanPath(path);
  QString base;
  if (!context.isEmpty()) {
    base = localPart(context);
    if (base.isEmpty()) return QString();  // relative to a refused document
    if (!base.endsWith(QLatin1Char('/'))) {
      const int slash = base.lastIndexOf(QLatin1Char('/'));
      base = slash < 0 ? QString() : base.left(slash + 1);
    }
  }
  if (!base.startsWith(QLatin1Char('/'))) base = QDir::currentPath() + QLatin1Char('/') + base;
  return QDir::cleanPath(base + QLatin1Char('/') + path);
}

bool QMimeSourceFactory::readFile(const QString& path, QByteArray* bytes) {
  if (path.isEmpty()) return false;
  // Non-blocking, so that opening a FIFO without a writer returns at once;
  // fstat then refuses it with every other kind of file but a regular one.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= MaxFileSize;
  QByteArray data;
  if (ok) {
    data.resize(qsizetype(st.st_size));
    qsizetype got = 0;
    while (got < data.size()) {
      const ssize_t n = ::read(fd, data.data() + got, size_t(data.size() - got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += n;
    }
    data.truncate(got);  // a file that shrank while read
  }
  ::close(fd);
  if (ok) *bytes = data;
  return ok;
}

QImage QMimeSourceFactory::image(const QString& name, const QString& context) const {
  const auto it = pixmaps_.constFind(name);
  if (it != pixmaps_.constEnd()) return it->toImage();
  QByteArray bytes;
  if (!readFile(makeAbsolute(name, context), &bytes)) return QImage();
  return QImage::fromData(bytes);
}

QVariant TextDocument::loadResource(int type, const QUrl& name) {
  // Qt 6's own loader opens any local file or URL the text names; images
  // come from the factory alone, other resources (style sheets) not at all.
  if (type != QTextDocument::ImageResource) return QVariant();
  // Qt 6 reads a drive letter as a URL scheme ("c:\\x" arrives as scheme c).
  const QString raw = QUrl::fromPercentEncoding(name.toString(QUrl::FullyEncoded).toUtf8());
  QImage img = QMimeSourceFactory::defaultFactory()->image(raw, context);
  if (img.isNull()) {
    // Never null: for a missing image Qt 6's image handler would load the
    // name as a file path itself, blocking on a FIFO or reading a device.
    img = QImage(1, 1, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
  }
  return img;
}

}  // namespace q3
