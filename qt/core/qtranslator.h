// QTranslator's release and the application's translator list (see
// compat/core/q3translator.h for how lookups reach Python).
#pragma once

#include "sip/sip.h"

#include <QCoreApplication>

#include "compat/core/q3translator.h"

namespace qtc {

/// Deletes a translator Python owns, taken out of the application's list
/// first: removal waits for lookups on other threads, which may still be
/// running its Python findMessage (the lock is free here).
inline void releaseTranslator(void* p, int) {
  auto* t = static_cast<q3::QTranslator*>(static_cast<::QTranslator*>(p));
  if (QCoreApplication::instance()) QCoreApplication::removeTranslator(t);
  delete t;
}

/// Qt's list of translators is locked while a lookup runs: changing it from
/// inside one would wait for itself.
inline void refuseInLookup(const char* what) {
  if (q3::QTranslator::inLookup()) throw sipError{PyExc_RuntimeError, what};
}

inline void installTranslator(::QTranslator* t) {
  refuseInLookup("QApplication.installTranslator() cannot be called while a translator looks a text up");
  QCoreApplication::installTranslator(t);
}

inline void removeTranslator(::QTranslator* t) {
  refuseInLookup("QApplication.removeTranslator() cannot be called while a translator looks a text up");
  QCoreApplication::removeTranslator(t);
}

}  // namespace qtc
