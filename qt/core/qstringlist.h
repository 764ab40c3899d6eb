// QStringList's native object and special methods.
//
// Overview: `qtc::StringList` is Qt's QStringList that knows which of its
// elements Python holds wrappers of (list[i] is the element itself, not a
// copy), so that those wrappers are detached, not left dangling, when the
// elements move or die: on clear(), sort(), a detach from shared data and
// the list's own end.
//
// Life cycle: a copy takes its own data at once, so a list's elements are
// never shared with another list's while Python holds them.
//
// Concurrency: the list's methods run with the interpreter lock released;
// forgetting the handed-out elements takes it.
#pragma once

#include "sip/sip.h"

#include <QStringList>

#include <vector>

namespace qtc {

class StringList : public QStringList {
 public:
  StringList() = default;
  StringList(const QStringList& other) : QStringList(other) { detach(); }
  StringList(const StringList& other) : QStringList(other) { detach(); }
  explicit StringList(const QString& s) : QStringList{s} {}
  StringList& operator=(const StringList&) = delete;
  ~StringList() { forget(); }

  void clear() {
    forget();
    QStringList::clear();
  }
  void sort() {
    forget();
    QStringList::sort();
  }
  /// The element at `i` (in range), now watched; the lock is held.
  QString* element(qsizetype i);

 private:
  void forget();
  std::vector<const void*> handed_;
};

}  // namespace qtc

PyObject* sipQStringList_len(PyObject*, PyObject* const* args, Py_ssize_t nargs);
PyObject* sipQStringList_getitem(PyObject*, PyObject* const* args, Py_ssize_t nargs);
PyObject* sipQStringList_contains(PyObject*, PyObject* const* args, Py_ssize_t nargs);
