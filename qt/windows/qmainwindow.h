// The main window's compat part, for the tool bar's constructors: null for a
// plain Qt 6 main window, in which nothing docks the Qt 3 way.
#pragma once

#include <QMainWindow>

#include "compat/windows/q3mainwindow.h"

namespace qtc {

inline q3::QMainWindow* mainWindowOf(::QMainWindow* mw) { return dynamic_cast<q3::QMainWindow*>(mw); }

}  // namespace qtc
