// q3::QComboBox: Qt 3's combo box, a button with a pop-up list of text and
// pixmap items, optionally editable through a line edit.
//
// Overview: the items live in a q3::QListBox, which is also the pop-up: the
// combo box shows the current item (or the line edit's text), opens the list
// box below itself on a click, F4, Alt+Down or Space, and takes the user's
// pick from it. An editable combo box inserts what was typed on Return,
// where its insertion policy says, and can complete a typed prefix from
// its items. Qt 3's virtual functions (setCurrentItem, popup, setLineEdit,
// setListBox, ...) are called from the combo box's own mouse, key and list
// handling, so a derived class sees the calls Qt 3 made.
// Implementation: a plain Qt 6 widget drawn with the style's combo box
// control. The list box is a pop-up window child of the combo box; the
// combo box filters its events (and the line edit's) for the mouse and
// key handling of an open list, as Qt 3 did, so an eventFilter of a
// derived class sees them too. The current index is the combo box's own,
// kept within the items.
// Life cycle: the combo box owns its list box and line edit (both are its
// children). setLineEdit and setListBox take the new one over and delete
// the old one once control is back in the event loop, so a call made from
// inside the old one's own signal or event never finds it gone. Both are
// held as WholePointer: a list box deleted from outside is replaced by an
// empty one, a line edit deleted from outside leaves the combo read-only,
// and neither is seen as what it was while its destructor runs.
// Concurrency: GUI thread.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <climits>

#include "compat/q3wholepointer.h"
#include "compat/views/q3listbox.h"
#include "compat/q3widgetops.h"

class QStyleOptionComboBox;

namespace q3 {

class QComboBox : public WidgetBase<::QWidget> {
  Q_OBJECT

 public:
  enum Policy { NoInsertion = 0, AtTop = 1, AtCurrent = 2, AtBottom = 3, AfterCurrent = 4, BeforeCurrent = 5 };

  explicit QComboBox(::QWidget* parent = nullptr, const char* name = nullptr);
  QComboBox(bool readWrite, ::QWidget* parent = nullptr, const char* name = nullptr);
  ~QComboBox() override;

  int count() const;
  /// Inserts an item at `index`; a negative index appends, one past the end
  /// is refused, as is any insertion once maxCount items are held.
  void insertItem(const QString& text, int index = -1);
  void insertItem(const QPixmap& pixmap, int index = -1);
  void insertItem(const QPixmap& pixmap, const QString& text, int index = -1);
  /// Removes the item at `index` (nothing for an index outside the list).
  void removeItem(int index);
  /// Changes the text of the item at `index` (nothing outside the list).
  void changeItem(const QString& text, int index);
  int currentItem() const { return current_; }
  /// The current item's text, or the line edit's in an editable combo box.
  QString currentText() const;
  /// The item's text; a null string for an index outside the list.
  QString text(int index) const;
  /// The item's pixmap; a null pixmap when it has none or for an index
  /// outside the list. A copy: the item keeps its own.
  QPixmap pixmap(int index) const;

  bool autoCompletion() const { return autoComplete_; }
  bool duplicatesEnabled() const { return duplicates_; }
  void setDuplicatesEnabled(bool enable) { duplicates_ = enable; }
  int insertionPolicy() const { return policy_; }
  int maxCount() const { return maxCount_; }
  int sizeLimit() const { return sizeLimit_; }
  bool editable() const { return ed_ != nullptr; }
  /// Gives the combo box a line edit of its own, or deletes it.
  void setEditable(bool on);
  ::QLineEdit* lineEdit() const { return ed_; }
  /// The list box holding the items (a new empty one if the old one was
  /// deleted behind the combo box's back).
  QListBox* listBox() const;

  // Qt 3's virtual functions, in Qt 3's order.
  virtual void popup();
  virtual void setAutoCompletion(bool on);
  /// Takes `edit` over as the combo box's editor; null is ignored.
  virtual void setLineEdit(::QLineEdit* edit);
  /// Takes `box` over as the combo box's list: the items go; null is ignored.
  virtual void setListBox(QListBox* box);
  virtual void setInsertionPolicy(int policy);
  /// Sets the largest number of items, dropping those beyond it.
  virtual void setMaxCount(int max);
  /// Sets how many items the open list shows without scrolling.
  virtual void setSizeLimit(int lines);
  /// Makes the first item of that text current; without one, sets the line
  /// edit's text or renames the current item.
  virtual void setCurrentText(const QString& text);

  void setEnabled(bool enable) override;
  void setFont(const QFont& font) override;
  void setPalette(const QPalette& palette) override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  /// Qt 3's filter on the list box and the line edit.
  bool eventFilter(QObject* watched, QEvent* e) override;

  // Qt 3's handlers of the combo box.
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 public slots:
  virtual void setCurrentItem(int index);
  virtual void setEditText(const QString& text);
  void clear();
  void clearEdit();
  /// Takes the editor's validator away (an editable box's; others have none).
  void clearValidator() {
    if (ed_) ed_->setValidator(nullptr);
  }

 signals:
  void activated(int index);
  void activated(const QString& text);
  void highlighted(int index);
  void highlighted(const QString& text);
  void textChanged(const QString& text);

 private slots:
  void internalActivate(int index);
  void internalHighlight(int index);
  void returnPressed();
  void completeEdit(const QString& text);

 private:
  void init(const char* name, bool readWrite);
  void attachListBox(QListBox* box);
  void attachLineEdit(::QLineEdit* edit);
  void popDown();
  /// Lets the combo box that held `w` (its list box or line edit) go of it.
  void releaseFromOther(::QWidget* w);
  /// Whether an index outside the list was refused.
  bool valid(int index) const { return index >= 0 && index < count(); }
  void initStyleOption(QStyleOptionComboBox* opt) const;
  void updateEditGeometry();
  void itemsChanged();
  /// Moves the current item by `step` as the arrow keys do, reporting it.
  void stepCurrent(int step);
  void emitActivated(int index);

  mutable WholePointer<QListBox> lb_;
  WholePointer<::QLineEdit> ed_;
  int current_ = 0;
  int policy_ = AtBottom;
  int maxCount_ = INT_MAX;
  int sizeLimit_ = 10;
  bool autoComplete_ = false;
  bool duplicates_ = true;
  bool poppedUp_ = false;
  bool completeNow_ = false;
  mutable QSize hint_;
};

}  // namespace q3
