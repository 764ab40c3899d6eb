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
