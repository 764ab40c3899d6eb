// Runtime internals shared by the runtime's own files.
#pragma once
#include "sip/sip.h"

#include <atomic>
#include <vector>

bool sipReadyTypes();
bool sipIsVoidPtr(PyObject* obj);
void* sipVoidPtrValue(PyObject* obj);
bool sipRuntimePrepared();
void sipFreePySignals(sipThisType* w);

// What the look-ups on a class found for the virtual functions of one
// derived class (its shape): the functions known to have no Python override
// while the class keeps the version tag `version` (0: nothing known). Written
// under the interpreter lock; read without it by the override check, which
// reads `version` before and after the bits.
struct sipClassAnswers {
  static constexpr int capacity = 128;
  std::atomic<unsigned int> version;
  std::atomic<const sipCacheShape*> shape;
  std::atomic<uint64_t> none[capacity / 64];
};

// The class object of a wrapped class, or of a Python class derived from
// one: its table entry rides along, and the answers of its look-ups.
struct sipWrapperTypeObject {
  PyHeapTypeObject super;
  const sipClassDef* entry;
  sipClassAnswers answers;  // zero, as the type's memory is made
};

extern PyTypeObject sipWrapperType_Type;
extern PyTypeObject sipWrapper_Type;
extern PyTypeObject sipVoidPtr_Type;

// What one of the runtime's files keeps for the others. Hidden: the
// library exports none of it, and calls to it stay direct.
#pragma GCC visibility push(hidden)
namespace sipRuntime {

// The frames running on this thread that may catch an overflowing relay
// nest (dispatch.cpp): calls from Qt into Python and event deliveries,
// nested; bit 0 of frameKinds is set when the innermost is a delivery.
extern thread_local int frames;
extern thread_local uint64_t frameKinds;
// The innermost frame ends while a relay nest unwinds (proxy.cpp).
void relayFrameEnds();

// The runtime's state (registry.cpp).
extern PyTypeObject* objectClass;  // owned
extern PyObject* delFunction;      // owned
extern PyObject* sipThisName;      // owned, interned

struct SubClassConvertor {
  PyTypeObject* base;
  PyTypeObject* (*convert)(void*);
};
extern std::vector<SubClassConvertor> subClassConvertors;

// The address map (addressmap.cpp).
void mapRemove(sipThisType* w);
void mapAdd(sipThisType* w);
sipThisType* mapFind(void* ptr, PyTypeObject* cls, sipThisType** orphan = nullptr);

inline bool guardDead(const sipThisType* w) { return w->more && w->more->guarded && w->more->guard.isNull(); }
// The QObject a wrapper's guard watches, null when it has none or the object died.
inline QObject* guarded(const sipThisType* w) { return w->more && w->more->guarded ? w->more->guard.data() : nullptr; }
// The wrapper's rarely needed part, made when missing; null when out of memory.
sipWrapperMore* moreOf(sipThisType* w);
// Frees the wrapper's rarely needed part (its signal connections first).
void freeMore(sipThisType* w);

// Frees a method cache table no object holds any more (dispatch.cpp).
void freeCacheTable(sipCacheTable* t);

// The "__dict__" of the instances of every wrapped class (types.cpp).
extern PyObject* dictDescriptor;  // owned

// The getattro slots of libsip.wrapper and libsip.wrappertype (lookup.cpp).
PyObject* instanceGetattro(PyObject* obj, PyObject* name);
PyObject* typeGetattro(PyObject* obj, PyObject* name);

// Wrapping (wrapping.cpp).
int moduleInitSlot(PyObject* self, PyObject* args, PyObject* kwds);

// Ownership (ownership.cpp).
void releaseNative(sipThisType* w, void* ptr);
// The NativeOwned wrapper `w`'s reference to its instance, taken and let go.
// The collector does not see it, so the instance is none of the collector's
// garbage while native code holds it, nor is anything it refers to: for a
// class marked sipUntrackedWhileHeld the collector is spared walking it (the
// many items of a big view) until native code lets go, when it is tracked
// again should it live on.
void holdForNative(const sipThisType* w, PyObject* inst);
void releaseFromNative(PyObject* inst);
void wrapperDealloc(PyObject* obj);
void sharedFinalize(PyObject* inst);
// Detaches the wrapper still attached to an instance being freed.
void detachGone(PyObject* inst);
extern PyMethodDef delDef;
void detachMembers(sipThisType* w);

// An instance of a wrapped class: the base object of every class module
// class. It has no dict slot of its own, so the interpreter gives its
// subclasses a managed dict. The runtime reaches the wrapper through
// `wrapper` alone; Python reads it as the attribute "sipThis", which the
// dict holds from the first time Python asks for the dict.
struct sipInstanceObject {
  PyObject_HEAD sipThisType* wrapper;  // owned; null before the wrapper is attached and once detached
  PyObject* weakrefs;
};

// A wrapper flag of the runtime's own: the instance's dict was handed to
// Python, which then found "sipThis" in it.
constexpr int sipDictShown = 0x100;

// Whether `obj` has that layout; the root classes' instances answer first.
inline bool isInstance(PyObject* obj) {
  PyTypeObject* t = Py_TYPE(obj);
  return t->tp_base == &sipWrapper_Type || PyType_IsSubtype(t, &sipWrapper_Type);
}

// The table entry of a registered class, or null.
inline const sipClassDef* entryOf(PyTypeObject* t) {
  if (!(t->tp_flags & Py_TPFLAGS_HEAPTYPE) || !PyObject_TypeCheck((PyObject*)t, &sipWrapperType_Type)) return nullptr;
  return reinterpret_cast<sipWrapperTypeObject*>(t)->entry;
}

}  // namespace sipRuntime
#pragma GCC visibility pop
