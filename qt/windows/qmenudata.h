// QMenuData's insertItem and the bare menu data Python can make.
#pragma once

#include <Python.h>

#include <QObject>

#include "compat/windows/q3menudata.h"

namespace qtc {

/// What a Python QMenuData() is natively: menu data with no widget, a QObject
/// so that every menu data the binding holds is reached the same way.
class MenuDataObject : public ::QObject, public q3::QMenuData {
 public:
  MenuDataObject() = default;
};

/// The item of that id in a menu's data, or null.
inline q3::QMenuItem* findMenuItem(::QObject* menu, int id) {
  q3::QMenuData* md = q3::menuData(menu);
  return md ? md->findItem(id) : nullptr;
}

}  // namespace qtc

/// QMenuData.insertItem: all seventeen forms, receiver and callable ones included.
PyObject* sipQMenuData_insertItem(PyObject* self, PyObject* const* args, Py_ssize_t nargs);
