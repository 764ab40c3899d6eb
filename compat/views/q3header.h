// q3::QHeader: Qt 3's row (or column) of section buttons above a list view.
//
// Overview: a widget that draws its sections itself with the Qt 6 style's
// header control, resizes them when a section edge is dragged, moves them
// when a section is dragged along the header, and reports clicks, size and
// index changes with Qt 3's signals. Qt 3's per-section click, resize and
// stretch switches, its offset (kept in step with a view's horizontal
// scrolling) and its sort indicator are the header's own.
//
// Implementation: sections are kept by section number (their creation
// order); `order_` maps each index (visual position) to its section.
// Positions are in the header's own coordinates before the offset: a
// section at position p is drawn at p - offset().
//
// Life cycle: Qt 6 ownership (a list view's header is its child).
// Concurrency: GUI thread only.
#pragma once

#include <QIcon>
#include <QString>
#include <QVector>

#include "compat/q3widgetops.h"

namespace q3 {

class QIconSet;
class QPainter;

class QHeader : public WidgetBase<::QWidget> {
  Q_OBJECT

 public:
  explicit QHeader(::QWidget* parent = nullptr, const char* name = nullptr);
  QHeader(int n, ::QWidget* parent = nullptr, const char* name = nullptr);
  ~QHeader() override;

  int addLabel(const QString& text, int size = -1);
  int addLabel(const QIconSet& icon, const QString& text, int size = -1);
  void removeLabel(int section);
  virtual void setLabel(int section, const QString& text, int size = -1);
  virtual void setLabel(int section, const QIconSet& icon, const QString& text, int size = -1);
  QString label(int section) const;
  /// The section's icon, or null when it has none.
  const QIcon* icon(int section) const;
  int count() const { return int(sections_.size()); }

  /// Qt 3's Orientation: 0 horizontal, 1 vertical.
  virtual void setOrientation(int orientation);
  int orientation() const { return orientation_; }
  virtual void setTracking(bool enable) { tracking_ = enable; }
  bool tracking() const { return tracking_; }

  /// With section -1 the setting applies to every section.
  virtual void setClickEnabled(bool enable, int section = -1);
  virtual void setResizeEnabled(bool enable, int section = -1);
  virtual void setMovingEnabled(bool enable) { moving_ = enable; }
  virtual void setStretchEnabled(bool enable, int section);
  bool isClickEnabled(int section = -1) const;
  bool isResizeEnabled(int section = -1) const;
  bool isMovingEnabled() const { return moving_; }
  bool isStretchEnabled(int section) const;

  void resizeSection(int section, int size);
  int sectionSize(int section) const;
  int sectionPos(int section) const;
  /// The section at position `pos` (offset included, as a view gives its
  /// contents x), or -1 past the last one.
  int sectionAt(int pos) const;
  int mapToSection(int index) const;
  int mapToIndex(int section) const;
  /// Moves `section` to index `toIndex`; indexChange and moved follow.
  void moveSection(int section, int toIndex);
  virtual void setCellSize(int section, int size) { resizeSection(section, size); }
  int cellSize(int section) const { return sectionSize(section); }
  virtual void moveCell(int fromIndex, int toIndex);
  Q_SLOT virtual void setOffset(int pos);
  Q_SLOT void setUpdatesEnabled(bool enable) override { WidgetOps::setUpdatesEnabled(enable); }
  int offset() const { return offset_; }
  /// The length of all sections together.
  int headerWidth() const;

  void setSortIndicator(int section, bool ascending = true);
  int sortIndicatorSection() const { return sortSection_; }
  bool sortIndicatorAscending() const { return sortAscending_; }

  /// Stretches the stretch-enabled sections over the header's length (Qt 3's
  /// size difference -1: the header's own width).
  void adjustHeaderSize(int diff = -1);

  QSize sizeHint() const override;

  /// The rectangle of the section at `index`, in widget coordinates.
  QRect sRect(int index) const;
  virtual void paintSection(QPainter* p, int index, const QRect& fr);
  virtual void paintSectionLabel(QPainter* p, int index, const QRect& fr);

 Q_SIGNALS:
  void clicked(int section);
  void pressed(int section);
  void released(int section);
  void sizeChange(int section, int oldSize, int newSize);
  void indexChange(int section, int fromIndex, int toIndex);
  void sectionClicked(int index);
  void moved(int fromIndex, int toIndex);
  void sectionHandleDoubleClicked(int section);

  // Qt 3's handlers of the header (public, so a binding can run them).
 public:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  struct Section {
    QString text;
    QIcon icon;
    bool hasIcon = false;
    int size = 0;
    bool click = true;
    bool resize = true;
    bool stretch = false;
  };
  enum class Drag { None, Press, Resize, Move };

  bool valid(int section) const { return section >= 0 && section < count(); }
  int defaultSize(const Section& s) const;
  /// Appends `s` with `size` (negative: its default size); its index.
  int appendSection(Section s, int size);
  /// The position along the header of a mouse event (offset included).
  int along(const QMouseEvent* e) const;
  /// The section whose trailing edge is within the grip of `pos`, or -1.
  int handleAt(int pos) const;

  QVector<Section> sections_;
  QVector<int> order_;
  int orientation_ = 0;
  int offset_ = 0;
  int sortSection_ = -1;
  bool sortAscending_ = true;
  bool tracking_ = false;
  bool moving_ = true;
  Drag drag_ = Drag::None;
  int dragSection_ = -1;
  int dragStart_ = 0;
  int dragOrigin_ = 0;
};

}  // namespace q3
