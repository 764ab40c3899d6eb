// The Qt 3 part of every compat object (see the header).
#include "compat/core/q3objectops.h"

namespace q3 {

ObjectOps* objectOps(::QObject* o) { return dynamic_cast<ObjectOps*>(o); }

void ObjectOps::setName(const char* name) { object_->setObjectName(QString::fromUtf8(name ? name : "")); }

const char* ObjectOps::name() const { return name("unnamed"); }

const char* ObjectOps::name(const char* defaultName) const {
  if (object_->objectName().isEmpty()) return defaultName;
  nameBytes_ = object_->objectName().toUtf8();
  return nameBytes_.constData();
}

}  // namespace q3
