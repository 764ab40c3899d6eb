// q3::QDragObject and its kinds (see q3dragobject.h).
#include "compat/core/q3dragobject.h"

#include <QDrag>
#include <QGuiApplication>
#include <QSysInfo>
#include <QUrl>

namespace q3 {

namespace {

QPointer<QWidget> lastTarget;

Qt::DropActions actionsOf(QDragObject::DragMode mode) {
  switch (mode) {
    case QDragObject::DragCopy: return Qt::CopyAction;
    case QDragObject::DragMove: return Qt::MoveAction;
    case QDragObject::DragLink: return Qt::LinkAction;
    case QDragObject::DragCopyOrMove: return Qt::CopyAction | Qt::MoveAction;
    default: return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
  }
}

}  // namespace

QDragObject::QDragObject(QWidget* dragSource, const char* name) : QObject(dragSource), source_(dragSource) {
  if (name) setObjectName(QString::fromUtf8(name));
}

QDragObject::~QDragObject() = default;

bool QDragObject::drag() { return drag(DragDefault); }
bool QDragObject::dragMove() { return drag(DragMove); }
void QDragObject::dragCopy() { (void)drag(DragCopy); }
void QDragObject::dragLink() { (void)drag(DragLink); }

bool QDragObject::drag(DragMode mode) {
  if (!qGuiApp) return false;  // no drag without the application
  QObject* owner = source_ ? static_cast<QObject*>(source_.data()) : this;
  auto* d = new QDrag(owner);
  d->setMimeData(newMimeData());
  if (pixmap_ && !pixmap_->isNull()) {
    d->setPixmap(*pixmap_);
    d->setHotSpot(hotspot_);
  }
  const Qt::DropActions actions = actionsOf(mode);
  const Qt::DropAction preferred = mode == DragMove   ? Qt::MoveAction
                                   : mode == DragLink ? Qt::LinkAction
                                                      : Qt::CopyAction;
  QPointer<QDrag> guard(d);
  const Qt::DropAction done = d->exec(actions, preferred);
  if (guard) lastTarget = qobject_cast<QWidget*>(guard->target());
  return done == Qt::MoveAction;
}

void QDragObject::setPixmap(QPixmap pm, const QPoint& hotspot) {
  pixmap_ = std::make_unique<QPixmap>(pm);
  hotspot_ = hotspot;
}

void QDragObject::setPixmap(QPixmap pm) { setPixmap(pm, QPoint(-10, -10)); }

QWidget* QDragObject::source() { return source_; }
QWidget* QDragObject::target() { return lastTarget; }
void QDragObject::setTarget(QWidget* t) { lastTarget = t; }

QStoredDrag::QStoredDrag(const char* mimeType, QWidget* dragSource, const char* name)
    : QDragObject(dragSource, name), type_(mimeType ? mimeType : "") {}

void QStoredDrag::setEncodedData(const QByteArray& data) { data_ = data; }

QByteArray QStoredDrag::format(int i) const { return i == 0 && !type_.isEmpty() ? type_ : QByteArray(); }

QByteArray QStoredDrag::encodedData(const char* mimeType) const {
  return mimeType && qstricmp(mimeType, type_.constData()) == 0 ? data_ : QByteArray();
}

QUriDrag::QUriDrag(QWidget* dragSource, const char* name) : QStoredDrag("text/uri-list", dragSource, name) {}

bool QUriDrag::canDecode(const QMimeSource* e) { return e && e->provides("text/uri-list"); }

bool QUriDrag::decode(const QMimeSource* e, QList<QByteArray>& uris) {
  uris.clear();
  if (!canDecode(e)) return false;
  for (const QByteArray& line : e->encodedData("text/uri-list").split('\n')) {
    const QByteArray uri = line.trimmed();  // lines end in CR LF
    if (!uri.isEmpty() && !uri.startsWith('#')) uris.append(uri);
  }
  return true;
}

bool QUriDrag::decodeLocalFiles(const QMimeSource* e, QStringList& files) {
  files.clear();
  QList<QByteArray> uris;
  if (!decode(e, uris)) return false;
  for (const QByteArray& uri : uris) {
    const QString f = uriToLocalFile(uri);
    if (!f.isNull()) files.append(f);
  }
  return true;
}

QString QUriDrag::uriToLocalFile(const QByteArray& uri) {
  const QUrl url = QUrl::fromEncoded(uri);
  if (!url.isValid() || url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0) return QString();
  const QString host = url.host();
  if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0 &&
      host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) != 0)
    return QString();
  return url.path(QUrl::FullyDecoded);
}

QTextDrag::QTextDrag(const QString& text, QWidget* dragSource, const char* name)
    : QDragObject(dragSource, name), text_(text), subtype_("plain", 5) {}

QTextDrag::QTextDrag(QWidget* dragSource, const char* name) : QTextDrag(QString(), dragSource, name) {}

void QTextDrag::setText(const QString& text) { text_ = text; }

void QTextDrag::setSubtype(const QCString& subtype) { subtype_ = subtype.isEmpty() ? QCString("plain", 5) : subtype; }

QByteArray QTextDrag::format(int i) const {
  const QByteArray type = "text/" + subtype_;
  if (i == 0) return type + ";charset=UTF-8";
  if (i == 1) return type;
  return QByteArray();
}

namespace {

// A "text/..." type split into its subtype and character set (empty when
// not given); false for any other type.
bool splitTextType(const QByteArray& type, QByteArray& subtype, QByteArray& charset) {
  if (!type.toLower().startsWith("text/")) return false;
  const QList<QByteArray> parts = type.mid(5).split(';');
  subtype = parts.value(0).trimmed().toLower();
  charset.clear();
  for (qsizetype i = 1; i < parts.size(); ++i) {
    const QByteArray p = parts.at(i).trimmed();
    if (p.toLower().startsWith("charset=")) charset = p.mid(8).trimmed().toLower();
  }
  return !subtype.isEmpty() && subtype != "uri-list";
}

// The text of `data` in `charset` (empty: UTF-8); false for a set this
// class does not read.
bool decodeText(const QByteArray& data, const QByteArray& charset, QString& text) {
  if (charset.isEmpty() || charset == "utf-8" || charset == "utf8") {
    text = QString::fromUtf8(data);
  } else if (charset == "iso-8859-1" || charset == "latin1" || charset == "us-ascii") {
    text = QString::fromLatin1(data);
  } else if (charset == "iso-10646-ucs-2" || charset == "utf-16") {
    text = QString::fromUtf16(reinterpret_cast<const char16_t*>(data.constData()), data.size() / 2);
  } else {
    return false;
  }
  return true;
}

}  // namespace

QByteArray QTextDrag::encodedData(const char* mimeType) const {
  QByteArray subtype, charset;
  if (!mimeType || !splitTextType(mimeType, subtype, charset) || subtype != subtype_.toLower()) return QByteArray();
  if (charset.isEmpty() || charset == "utf-8" || charset == "utf8") return text_.toUtf8();
  if (charset == "iso-8859-1" || charset == "latin1" || charset == "us-ascii") return text_.toLatin1();
  if (charset == "iso-10646-ucs-2" || charset == "utf-16")
    return QByteArray(reinterpret_cast<const char*>(text_.constData()), text_.size() * 2);  // text_ stays as it is
  return QByteArray();
}

bool QTextDrag::canDecode(const QMimeSource* e) {
  // Only the formats are read, not the data.
  if (!e) return false;
  for (int i = 0; i < 256; ++i) {
    const QByteArray f = e->format(i);
    if (f.isNull()) break;
    QByteArray sub, charset;
    QString probe;
    if (splitTextType(f, sub, charset) && decodeText(QByteArray(), charset, probe)) return true;
  }
  return false;
}

bool QTextDrag::decode(const QMimeSource* e, QString& text) {
  QCString subtype;
  return decode(e, text, subtype);
}

bool QTextDrag::decode(const QMimeSource* e, QString& text, QCString& subtype) {
  if (!e) return false;
  const QByteArray wanted = subtype.toLower();
  for (int i = 0; i < 256; ++i) {
    const QByteArray f = e->format(i);
    if (f.isNull()) break;
    QByteArray sub, charset;
    if (!splitTextType(f, sub, charset) || (!wanted.isEmpty() && sub != wanted)) continue;
    QString t;
    if (!decodeText(e->encodedData(f.constData()), charset, t)) continue;
    text = t;
    subtype = QCString(sub.constData(), sub.size());
    return true;
  }
  return false;
}

QDropSite::QDropSite(QWidget* self) {
  if (self) self->setAcceptDrops(true);
}

}  // namespace q3
#include "moc_q3dragobject.cpp"
