// QTimer's Qt 3 start and its single shots to a Qt slot or a Python callable.
#pragma once

#include "sip/sip.h"

#include <QTimer>

namespace qtc {

/// Qt 3's start(ms, singleShot): the timer id, as Qt 3 returned it.
inline int startTimer(QTimer* t, int ms, bool once) {
  t->setSingleShot(once);
  t->start(ms);
  return t->timerId();
}

/// A single shot to a receiver's Qt slot or signal, `member` as SLOT() makes
/// it, or to its Python signal ("9..."), which is emitted without arguments.
/// The receiver is a QObject instance, as for a connection. Called with the
/// lock held.
void singleShot(int ms, PyObject* receiver, const char* member);
/// A single shot to a Python callable, which is kept until the shot has fired
/// (a lambda nobody else holds would otherwise be gone before it).
void singleShot(int ms, PyObject* callable);

}  // namespace qtc
