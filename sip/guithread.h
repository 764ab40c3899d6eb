// The thread that the objects Python makes live on.
#pragma once

class QObject;

// Whether this is the application's thread (true before there is one).
bool sipOnGuiThread();
// Whether `parent` (or none) lives on this thread, so that Qt may adopt a
// child of it made here.
bool sipParentHere(const QObject* parent);
// Moves a QObject that a worker thread made, and that has no parent, to the
// application's thread, where the events posted to it are delivered.
void sipToGuiThread(QObject* obj);
// The application's end: refuses the workers' calls that need it from now
// on, and waits for those running (see sipUseApplication) to end. Called on
// the GUI thread before the application object is deleted.
void sipApplicationEnds();
// The application went: such calls find none, and say so themselves.
void sipApplicationGone();
