// q3::QTab and q3::QTabBar: Qt 3's tab records and the bar that shows them.
//
// Overview: a tab is a record (label with an optional "&" accelerator, icon
// set, enabled flag, identifier, rectangle) that a bar owns once it is
// inserted. The bar lays its tabs out (layoutTabs), draws each one through
// paint, which draws the tab's shape with the Qt 6 style and calls
// paintLabel for the label, and on a click asks selectTab which tab lies
// under the mouse, then makes it current with setCurrentTab. All of them
// are Qt 3 virtual functions, so a subclass decides how tabs are drawn and
// which one a click selects. Each accelerator (Alt and the letter after the
// "&") selects its tab. Making a tab current emits selected(id).
//
// Implementation: the bar keeps its tabs in display order; identifiers are
// handed out from 0 upwards by each bar. A tab a subclass returns from
// selectTab is matched to the bar's own tab by identity, then by
// identifier, so a copy or a stale answer never reaches the bar's state.
// The current tab is drawn last (on top). Each tab's accelerator is a
// QShortcut of the bar.
//
// Life cycle: the bar owns its tabs: removeTab and the bar's destruction
// delete them. A tab's destructor tells the destroy hook (the binding
// detaches its wrappers) and takes the tab out of a bar that still lists
// it. A copy of a tab holds its own copy of the icon set.
// Concurrency: GUI thread only.
#pragma once

#include <QPointer>
#include <QRect>
#include <QString>
#include <QVector>

#include <memory>
#include <optional>

#include "compat/core/q3iconset.h"
#include "compat/q3widgetops.h"

class QShortcut;
class QStyleOptionTab;

namespace q3 {

class QPainter;
class QTabBar;

class QTab {
 public:
  QTab() = default;
  explicit QTab(const QString& text) : label_(text) {}
  QTab(const QIconSet& icon, const QString& text = QString()) : label_(text), iconSet_(icon) {}
  /// A member-wise copy; the icon set is copied, not shared.
  QTab(const QTab& other);
  QTab& operator=(const QTab& other);
  virtual ~QTab();

  void setText(const QString& text);
  QString text() const { return label_; }
  void setIconSet(const QIconSet& icon);
  /// The tab's icon set, or null when it has none.
  const QIconSet* iconSet() const { return iconSet_ ? &*iconSet_ : nullptr; }
  void setRect(const QRect& r) { rect_ = r; }
  QRect rect() const { return rect_; }
  /// Only the flag: the bar shows the change at its next paint.
  void setEnabled(bool enable) { enabled_ = enable; }
  bool isEnabled() const { return enabled_; }
  void setIdentifier(int id) { id_ = id; }
  int identifier() const { return id_; }
  /// The bar the tab was inserted into (also for a copy of such a tab).
  QTabBar* tabBar() const { return bar_; }
  /// Expires when the tab is deleted: for callers that hand a tab to code
  /// (a subclass's virtual) that may delete it.
  std::weak_ptr<const char> life() const { return life_; }

  using DestroyHook = void (*)(const QTab*);
  /// Called by every tab's destructor (the binding detaches its wrappers).
  static void setDestroyHook(DestroyHook hook);

 private:
  friend class QTabBar;
  /// The bar lists this tab: its label or icon changed.
  void changed();

  QString label_;
  QRect rect_;
  bool enabled_ = true;
  int id_ = -1;
  std::optional<QIconSet> iconSet_;
  QPointer<QTabBar> bar_;
  std::shared_ptr<const char> life_ = std::make_shared<const char>(0);  // each tab its own, copies too
};

class QTabBar : public WidgetBase<::QWidget> {
  Q_OBJECT

 public:
  enum Shape : int { RoundedAbove = 0, RoundedBelow = 1, TriangularAbove = 2, TriangularBelow = 3 };

  explicit QTabBar(::QWidget* parent = nullptr, const char* name = nullptr);
  ~QTabBar() override;

  Shape shape() const { return shape_; }
  virtual void setShape(Shape shape);

  void show() override;

  /// Appends the tab (insertTab, virtually); its identifier.
  virtual int addTab(QTab* tab);
  /// Takes the tab at display position `index` (-1 or past the end: last)
  /// and gives it the bar's next identifier, which it returns. A null tab
  /// or one that is already in a bar is refused with -1.
  virtual int insertTab(QTab* tab, int index = -1);
  /// Takes the tab out of the bar and deletes it; a tab of another bar is
  /// left alone.
  virtual void removeTab(QTab* tab);

  virtual void setTabEnabled(int id, bool enabled);
  bool isTabEnabled(int id) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  /// The current tab's identifier, or -1 without tabs.
  int currentTab() const;
  /// The tab with the focus when the bar has it, else -1.
  int keyboardFocusTab() const;
  QTab* tab(int id) const;
  QTab* tabAt(int index) const;
  int indexOf(int id) const;
  int count() const { return int(tabs_.size()); }

  /// Gives every tab its rectangle, from the style's tab sizes.
  virtual void layoutTabs();
  /// The tab under `p` (the current one first, as it is drawn on top), or null.
  virtual QTab* selectTab(const QPoint& p) const;

  void setToolTip(int index, const QString& tip);
  void removeToolTip(int index);
  QString toolTip(int index) const;

  /// The bar's own tab that `t` stands for: `t` itself when the bar holds
  /// it, else its tab of the same identifier, else null.
  QTab* ownTab(const QTab* t) const;
  /// Whether the bar lists `t` itself.
  bool holds(const QTab* t) const { return t && find(t) >= 0; }

 public slots:
  virtual void setCurrentTab(int id);
  virtual void setCurrentTab(QTab* tab);

 Q_SIGNALS:
  void selected(int id);

 public:
  // Qt 3's drawing and handlers (public, so a binding can run them).
  virtual void paint(QPainter* p, QTab* tab, bool selected) const;
  virtual void paintLabel(QPainter* p, const QRect& br, QTab* tab, bool hasFocus) const;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 protected:
  bool event(QEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  friend class QTab;
  struct Entry {
    QTab* tab;
    QShortcut* shortcut = nullptr;
    QString tip;
  };
  int find(const QTab* t) const;
  /// Forgets a tab that is being deleted (its entry and shortcut).
  void forget(const QTab* t);
  /// Points the tab's accelerator at its label and enabled state.
  void updateShortcut(Entry& e);
  void updateShortcuts();
  /// The enabled tab nearest to the tab at `from` (another one), or null.
  QTab* nearestEnabled(int from) const;
  /// The tab style option of `t`, as the style draws it.
  void initTabOption(::QStyleOptionTab* opt, const QTab* t, int position) const;
  /// The space a tab's label takes: text, icon and the label's margin.
  QSize labelSize(const QTab* t) const;

  QVector<Entry> tabs_;
  QTab* current_ = nullptr;
  Shape shape_ = RoundedAbove;
  int nextId_ = 0;
};

}  // namespace q3
