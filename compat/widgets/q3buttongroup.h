// q3::QButtonGroup: Qt 3's button group, a group box that numbers the
// buttons inside it.
//
// Overview: buttons join by insert() or by being made with the group as
// their parent; each has an id (its own, the number of buttons for -1, a
// fresh negative one below -1, as Qt 3 gave them). The group reports its
// buttons' presses, releases and clicks by id and, when exclusive (or for
// radio buttons when radio-exclusive, the default), switches the other
// toggle buttons off through their virtual setState as one is switched on.
// Implementation: compat's own (Qt 6's QButtonGroup is no widget and
// unchecks members non-virtually). The members are QPointers, so a button
// deleted first leaves nothing behind; a button keeps a QPointer to its
// group (ButtonOps::group). A member is kept as a QObject and read as a
// button by its meta-object: a group inside its own button goes while the
// button is being destroyed, when it is no button any more.
// Concurrency: GUI thread.
#pragma once

#include <QAbstractButton>
#include <QPointer>

#include <vector>

#include "compat/widgets/q3groupbox.h"

namespace q3 {

class ButtonOps;

class QButtonGroup : public QGroupBox {
  Q_OBJECT

 public:
  explicit QButtonGroup(::QWidget* parent = nullptr, const char* name = nullptr);
  QButtonGroup(const QString& title, ::QWidget* parent = nullptr, const char* name = nullptr);
  QButtonGroup(int strips, int orientation, ::QWidget* parent = nullptr, const char* name = nullptr);
  QButtonGroup(int strips, int orientation, const QString& title, ::QWidget* parent = nullptr,
               const char* name = nullptr);
  ~QButtonGroup() override;

  /// Inserts `button` (leaving any other group) and returns its id; -1 for null.
  int insert(::QAbstractButton* button, int id = -1);
  /// Qt 3's button part of `button` is given where its constructor joins
  /// (its own dynamic type is not complete yet).
  int insert(::QAbstractButton* button, ButtonOps* ops, int id);
  void remove(::QAbstractButton* button);
  /// The id of `button`, or -1.
  int id(::QAbstractButton* button) const;
  ::QAbstractButton* find(int id) const;
  int count() const;
  /// The first toggle button that is on, or null.
  ::QAbstractButton* selected() const;
  bool isExclusive() const { return exclusive_; }
  bool isRadioButtonExclusive() const { return radioExclusive_; }

 public slots:
  // Qt 3's virtual slots.
  virtual void setButton(int id);
  virtual void setExclusive(bool on);
  virtual void setRadioButtonExclusive(bool on);

 signals:
  void pressed(int id);
  void released(int id);
  void clicked(int id);

 public slots:
  // Qt 3's protected slots (public here: the binding's protected methods
  // reach them).
  void buttonPressed();
  void buttonReleased();
  void buttonClicked();
  void buttonToggled(bool on);

 private:
  struct Member {
    QPointer<QObject> object;
    int id;
    /// Null once the button is gone or no button any more.
    ::QAbstractButton* button() const { return qobject_cast<::QAbstractButton*>(object.data()); }
    bool is(const ::QAbstractButton* b) const { return object == static_cast<const QObject*>(b); }
  };
  void init();
  int idOfSender() const;
  void prune();

  std::vector<Member> members_;
  bool exclusive_ = false;
  bool radioExclusive_ = true;
};

}  // namespace q3
