// What the tab bar, tab widget and tab dialog descriptions need beyond their
// declarations: the bar's own addTab and insertTab, and the copy of a tab.
#pragma once

#include <Python.h>

#include "compat/windows/q3tabbar.h"
#include "compat/windows/q3tabdialog.h"
#include "compat/windows/q3tabwidget.h"
#include "qt/widgets/qwidget.h"

namespace qtc {

/// QTabBar.addTab and insertTab: the bar's own code, which then holds the
/// tab (their file also keeps tab wrappers in step with the tabs).
int addTab(q3::QTabBar* bar, q3::QTab* tab);
int insertTab(q3::QTabBar* bar, q3::QTab* tab, int index);
/// QTab(tab): a copy of its icon set copies pixmaps, which need the
/// application, as the icon set's own copy does.
q3::QTab* copyTab(const q3::QTab& tab);

}  // namespace qtc
