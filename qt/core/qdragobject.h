// Helpers of the drag-and-drop and MIME classes: the result conversions of
// their Python-overridable virtuals, drag modes, and the MIME source a drop
// event stands for.
#pragma once

#include "sip/sip.h"

#include "compat/core/q3dragobject.h"
#include "qt/core/qstringlist.h"

#include <QByteArray>

class QDropEvent;

namespace qtc {

/// A Python `encodedData` result: a str or bytes (every byte) or a
/// QByteArray. Anything else prints the conversion's TypeError and gives
/// false. The lock is held.
bool bytesResult(PyObject* r, QByteArray* out);
/// A Python `format` result: None (no format), a str or bytes; false for
/// anything else. The lock is held.
bool formatResult(PyObject* r, QByteArray* out);

/// Qt 3's drag mode; ValueError for a value that is none.
q3::QDragObject::DragMode dragMode(long mode);

/// The QMimeSource part of a drop event for a cast to `cls` (QMimeSource
/// only): an event Python made itself, else a view of the event's data, kept
/// with that data. Null otherwise.
void* mimePart(void* dropEvent, PyTypeObject* cls);

/// setEncodedData from a str, bytes or QByteArray; TypeError for None and
/// anything else. The lock is held.
void setStoredData(q3::QStoredDrag* d, PyObject* data);

/// The local files of the source's URI list, written into `files`.
bool decodeLocalFiles(const q3::QMimeSource* e, StringList* files);

}  // namespace qtc
