// q3::QTabWidget: Qt 3's stack of pages with a tab bar choosing the one shown.
//
// Overview: every form of addTab and insertTab ends in the virtual
// insertTab(page, tab, index), which hands the tab to the bar's virtual
// insertTab and files the page under the identifier the tab got. The bar's
// selected(id) shows that page and emits currentChanged(page). showPage and
// removePage are virtual; removePage deletes the page's tab (the page stays
// the widget's, hidden). Tab position and shape set the bar's shape.
//
// Implementation: composition, not Qt 6's tab widget, whose inserts would
// bypass Qt 3's virtual chain: a compat tab bar and a Qt 6 stacked widget
// (the framed page area) laid out by the widget itself. Pages are kept with
// their tab identifiers; a page that is destroyed takes its tab with it.
//
// Life cycle: pages are reparented into the stack and belong to the widget;
// the widget owns its bar: setTabBar reparents the new one and deletes the
// old one (and with it the old tabs). A bar deleted from outside is replaced
// by a new empty one, so the widget never holds a dead bar.
// Concurrency: GUI thread only.
#pragma once

#include <QPointer>
#include <QVector>

#include "compat/windows/q3tabbar.h"
#include "compat/q3widgetops.h"

class QStackedWidget;

namespace q3 {

class QIconSet;

class QTabWidget : public WidgetBase<::QWidget> {
  Q_OBJECT

 public:
  // Plain Qt widgets, spelt as Qt 3 spelt them in slot signatures.
  using QWidget = ::QWidget;

  enum TabPosition : int { Top = 0, Bottom = 1 };
  enum TabShape : int { Rounded = 0, Triangular = 1 };

  explicit QTabWidget(::QWidget* parent = nullptr, const char* name = nullptr, unsigned flags = 0);
  ~QTabWidget() override;

  virtual void addTab(::QWidget* page, const QString& label);
  virtual void addTab(::QWidget* page, const QIconSet& icon, const QString& label);
  virtual void addTab(::QWidget* page, QTab* tab);
  virtual void insertTab(::QWidget* page, const QString& label, int index = -1);
  virtual void insertTab(::QWidget* page, const QIconSet& icon, const QString& label, int index = -1);
  /// Hands `tab` to the bar and files `page` under its identifier. A null
  /// or already filed page, or a tab the bar refuses, adds nothing; the tab
  /// is then deleted unless a bar holds it.
  virtual void insertTab(::QWidget* page, QTab* tab, int index = -1);

  void changeTab(::QWidget* page, const QString& label);
  void changeTab(::QWidget* page, const QIconSet& icon, const QString& label);
  bool isTabEnabled(::QWidget* page) const;
  void setTabEnabled(::QWidget* page, bool enable);
  QString tabLabel(::QWidget* page) const;
  void setTabLabel(::QWidget* page, const QString& label);
  void setTabIconSet(::QWidget* page, const QIconSet& icon);
  void setTabToolTip(::QWidget* page, const QString& tip);
  void removeTabToolTip(::QWidget* page);

  ::QWidget* currentPage() const;
  ::QWidget* page(int index) const;
  QString label(int index) const;
  int currentPageIndex() const;
  int indexOf(::QWidget* page) const;
  int count() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  TabPosition tabPosition() const { return position_; }
  void setTabPosition(TabPosition position);
  TabShape tabShape() const { return shape_; }
  void setTabShape(TabShape shape);
  /// Space between the page area's frame and its page.
  int margin() const { return margin_; }
  void setMargin(int margin);

  /// Takes `bar` (reparented into the widget) and deletes the previous bar
  /// with its tabs; the pages filed under them are hidden and kept.
  void setTabBar(QTabBar* bar);
  QTabBar* tabBar() const;

 public slots:
  void setCurrentPage(int index);
  virtual void showPage(QWidget* page);
  virtual void removePage(QWidget* page);

 Q_SIGNALS:
  void currentChanged(QWidget* page);

 public:
  // Qt 3's handlers of the widget (public, so a binding can run them).
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void insertTabNow(::QWidget* page, QTab* tab, int index);
  /// A size hint of the bar over the largest page (`hint` chooses which).
  QSize hintFor(QSize (::QWidget::*hint)() const) const;
  struct Page {
    QPointer<::QWidget> widget;
    const QObject* raw;  // what its destroyed() names, once the pointer reads null
    int id;
  };
  /// The bar, a new one when the old one went behind the widget's back.
  QTabBar* bar() const;
  void connectBar(QTabBar* bar);
  int pageAt(const ::QWidget* page) const;
  ::QWidget* pageOf(int id) const;
  QTab* tabOf(const ::QWidget* page) const;
  /// The bar chose tab `id`: show its page.
  void showTab(int id);
  void pageGone(QObject* page);
  /// Forgets every page (hidden, still the widget's): their tabs are gone.
  void dropPages();
  /// Lets the bar go to another tab widget, with the pages filed under it.
  void releaseBar();
  void applyShape();
  void setUpLayout();

  mutable QPointer<QTabBar> bar_;
  ::QStackedWidget* stack_;
  QVector<Page> pages_;
  TabPosition position_ = Top;
  TabShape shape_ = Rounded;
  int margin_ = 0;
};

}  // namespace q3
