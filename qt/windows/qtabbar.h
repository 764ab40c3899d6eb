// The protected-call routes of tab bars, tab widgets and tab dialogs Python
// made (see qheader.h for the pattern).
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

/// The bar part of a tab bar Python made; the protected-access
/// RuntimeError for any other object (a tab widget's own bar).
inline q3::QTabBar* ownTabBar(::QWidget* w) {
  if (!dynamic_cast<WidgetAccess*>(w)) refuseProtected();
  return own<q3::QTabBar>(w);
}

inline q3::QTabWidget* ownTabWidget(::QWidget* w) {
  if (!dynamic_cast<WidgetAccess*>(w)) refuseProtected();
  return own<q3::QTabWidget>(w);
}

inline q3::QTabDialog* ownTabDialog(::QWidget* w) {
  if (!dynamic_cast<WidgetAccess*>(w)) refuseProtected();
  return own<q3::QTabDialog>(w);
}

}  // namespace qtc
