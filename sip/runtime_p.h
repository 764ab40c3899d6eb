// Runtime internals shared by the runtime's own files.
#pragma once
#include "sip/sip.h"

bool sipReadyTypes();
bool sipIsVoidPtr(PyObject* obj);
void* sipVoidPtrValue(PyObject* obj);
bool sipRuntimePrepared();
void sipFreePySignals(sipThisType* w);
