// A native class with a pure virtual function, for the generated override
// of an abstract function.
#pragma once

#include <QObject>

class AbstractProbe : public QObject {
 public:
  virtual int validate(int value) const = 0;
};
