// QPopupMenu.exec_loop: both forms run the menu's own loop with the
// interpreter lock released, between "__qtcPreEventLoopHook__" and
// "__qtcPostEventLoopHook__" (a hook that raises is printed and cleared).
#include "qt/windows/qpopupmenu.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

#include "compat/windows/q3popupmenu.h"
#include "sipclassbase.h"
#include "sipclass_QPoint.h"
#include "sipclass_QPopupMenu.h"

namespace {

PyObject* runLoop(QMenu* menu, const QPoint* pos, int index) {
  auto* popup = qobject_cast<q3::QPopupMenu*>(menu);
  sipCallHook("__qtcPreEventLoopHook__");
  int id = -1;
  if (!sipNative([&] {
        if (popup)
          id = pos ? popup->exec(*pos, index) : popup->exec();
        else if (QAction* a = menu->exec(pos ? *pos : QCursor::pos()))
          id = a->data().isValid() ? a->data().toInt() : -1;
      }))
    return nullptr;
  sipCallHook("__qtcPostEventLoopHook__");
  return PyLong_FromLong(id);
}

}  // namespace

PyObject* sipQPopupMenu_exec_loop(PyObject* self, PyObject* const* args, Py_ssize_t nargs) {
  sipParseRec rec;
  void* p = nullptr;
  QPoint* pos = nullptr;
  int index = 0;
  if (sipParseArgs(&rec, self, args, nargs, "m", sipClass_QPopupMenu, &p))
    return runLoop(static_cast<QMenu*>(p), nullptr, 0);
  if (sipParseArgs(&rec, self, args, nargs, "mJ1|i", sipClass_QPopupMenu, &p, sipClass_QPoint, &pos, &index))
    return runLoop(static_cast<QMenu*>(p), pos, index);
  return sipNoMethod(&rec, "QPopupMenu", "exec_loop");
}
