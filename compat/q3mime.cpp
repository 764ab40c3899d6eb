// q3::QMimeSource and its Qt 6 adapters (see q3mime.h).
#include "compat/q3mime.h"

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

MimeDataSource::MimeDataSource(const QMimeData* data) : data_(data) {
  setParent(const_cast<QMimeData*>(data));
}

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

}  // namespace q3
