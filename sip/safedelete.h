// Deleting an object the program asked to go while Qt may be working on it.
#pragma once

class QObject;

// At once from the program's own code (no call from Qt into Python
// running); inside an event loop, later, once that loop has control again
// (deleteLater); inside a call from Qt with no event loop running, once the
// program's own code has control again: a deferred deletion asked for there
// would run in the first nested processEvents or loop, perhaps while Qt is
// still inside the object. With or without the interpreter lock held.
void sipDeleteWhenSafe(QObject* o);
