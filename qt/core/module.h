// libqtc's shared state for the binding's classes.
#pragma once

class QApplication;

// The application object, or null: qApp reads it at each use. The
// application class sets it when constructed and clears it when destroyed.
extern QApplication* sipQtcApp;

// Makes Qt's standard cursors (wrapped as Qt.arrowCursor ...), which Qt 6
// can only create once the GUI application exists; called by the
// application class after constructing it.
void sipQtcMakeGuiGlobals();
