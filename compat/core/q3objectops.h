// The Qt 3 part of every compat object.
//
// Overview: Qt 3's QObject had a virtual setName and a name() that answers
// "unnamed" for an object without one; Qt 6 has a non-virtual object name.
// `ObjectOps` declares them for every compat object (widgets inherit it
// through their widget part); `ObjectBase<B>` joins it to a Qt 6 QObject
// class that is not a widget.
// Implementation: the name lives in Qt 6's object name; name() keeps the
// bytes it hands out until the next call.
// Life cycle: part of the object.
// Concurrency: the object's thread.
#pragma once

#include <QByteArray>
#include <QObject>

#include <utility>

namespace q3 {

class ObjectOps {
 public:
  explicit ObjectOps(::QObject* self) : object_(self) {}
  virtual ~ObjectOps() = default;
  ObjectOps(const ObjectOps&) = delete;
  ObjectOps& operator=(const ObjectOps&) = delete;

  /// Qt 3 virtual function: sets the object name (UTF-8; null clears it).
  virtual void setName(const char* name);
  /// The object name, or "unnamed" when it has none (Qt 3).
  const char* name() const;
  /// The object name, or `defaultName` when it has none.
  const char* name(const char* defaultName) const;

 private:
  ::QObject* const object_;
  mutable QByteArray nameBytes_;
};

/// The Qt 3 part of a compat object, or null for a plain Qt 6 object.
ObjectOps* objectOps(::QObject* o);

template <class B>
class ObjectBase : public B, public ObjectOps {
 public:
  template <class... A>
  requires(!(std::is_base_of_v<ObjectOps, std::remove_cvref_t<A>> || ...)) explicit ObjectBase(A&&... args)
      : B(std::forward<A>(args)...), ObjectOps(this) {}
};

}  // namespace q3
