// sipProxyqt: libqtc's slot proxy, one slot per argument list that a Qt
// signal may carry to a Python receiver.
#pragma once

#include "sip/proxy.h"

#include <QFont>
#include <QPoint>
#include <QString>

class QAction;
class QWidget;
class QListBoxItem;
class QListViewItem;
Q_DECLARE_OPAQUE_POINTER(QListBoxItem*)
Q_DECLARE_OPAQUE_POINTER(QListViewItem*)

class sipProxyqt : public sipProxy {
  Q_OBJECT

 public:
  const char* getProxySlot(const char* sig) override;

 public slots:
  void proxySlot(QAction* a0);
  void proxySlot(int a0, QListBoxItem* a1, const QPoint& a2);
  void proxySlot(QListBoxItem* a0, const QPoint& a1);
  void proxySlot(QListBoxItem* a0);
  void proxySlot(QListViewItem* a0, int a1);
  void proxySlot(QListViewItem* a0, int a1, const QString& a2);
  void proxySlot(int a0, QListViewItem* a1, const QPoint& a2, int a3);
  void proxySlot(QListViewItem* a0, const QPoint& a1, int a2);
  void proxySlot(QListViewItem* a0);
  void proxySlot(const QPoint& a0);
  void proxySlot(QWidget* a0);
  void proxySlot(const QFont& a0);
  void proxySlot(int a0);
  void proxySlot(bool a0);
  void proxySlot(const QString& a0);
  void proxySlot();
};
