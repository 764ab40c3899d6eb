// The Qt 3 signals and slots of the binding's table of members, as Qt's own
// meta-objects spell them: each row of a class is a signal or slot of the
// compat class (or, for Qt 3's widget slots, of the widget's slot relay)
// under Qt 3's signature, enumerations and pointers included, so that Qt's
// connect pairs them as Qt 3's did.
#include <QClipboard>
#include <QFile>
#include <QTimer>

#include <map>
#include <string>

#include "compat/core/q3application.h"
#include "compat/core/q3desktopwidget.h"
#include "compat/q3widgetslots.h"
#include "compat/views/q3header.h"
#include "compat/views/q3listbox.h"
#include "compat/views/q3listview.h"
#include "compat/views/q3scrollview.h"
#include "compat/views/q3textbrowser.h"
#include "compat/views/q3textedit.h"
#include "compat/widgets/q3accel.h"
#include "compat/widgets/q3action.h"
#include "compat/widgets/q3actiongroup.h"
#include "compat/widgets/q3button.h"
#include "compat/widgets/q3buttongroup.h"
#include "compat/widgets/q3checkbox.h"
#include "compat/widgets/q3combobox.h"
#include "compat/widgets/q3label.h"
#include "compat/widgets/q3lineedit.h"
#include "compat/widgets/q3progressbar.h"
#include "compat/widgets/q3pushbutton.h"
#include "compat/widgets/q3radiobutton.h"
#include "compat/widgets/q3slider.h"
#include "compat/widgets/q3spinbox.h"
#include "compat/widgets/q3toolbutton.h"
#include "compat/widgets/q3tooltip.h"
#include "compat/widgets/q3widget.h"
#include "compat/widgets/q3widgetstack.h"
#include "compat/windows/q3dialog.h"
#include "compat/windows/q3dockwindow.h"
#include "compat/windows/q3filedialog.h"
#include "compat/windows/q3mainwindow.h"
#include "compat/windows/q3menubar.h"
#include "compat/windows/q3popupmenu.h"
#include "compat/windows/q3statusbar.h"
#include "compat/windows/q3tabbar.h"
#include "compat/windows/q3tabdialog.h"
#include "compat/windows/q3tabwidget.h"
#include "compat/windows/q3wizard.h"
#include "support.h"

namespace {

struct Row {
  QByteArray cls, kind, signature, note;
  int line;
};

std::vector<Row> readTable() {
  std::vector<Row> rows;
  QFile f(QTHOST_SLOT_TABLE);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << QTHOST_SLOT_TABLE;
  int no = 0;
  while (!f.atEnd()) {
    const QByteArray line = f.readLine().trimmed();
    ++no;
    if (line.isEmpty() || line.startsWith('#')) continue;
    const QList<QByteArray> words = line.simplified().split(' ');
    const int close = line.lastIndexOf(')');
    const int open = line.indexOf(words.at(2));
    rows.push_back({words.at(0), words.at(1), line.mid(open, close + 1 - open), line.mid(close + 1).trimmed(), no});
  }
  return rows;
}

const std::map<std::string, const QMetaObject*>& metaObjects() {
  static const std::map<std::string, const QMetaObject*> classes = {
      {"QObject", &QObject::staticMetaObject},
      {"QApplication", &q3::QApplication::staticMetaObject},
      {"QClipboard", &QClipboard::staticMetaObject},
      {"QTimer", &QTimer::staticMetaObject},
      {"QDesktopWidget", &q3::QDesktopWidget::staticMetaObject},
      {"QAccel", &q3::QAccel::staticMetaObject},
      {"QAction", &q3::QAction::staticMetaObject},
      {"QActionGroup", &q3::QActionGroup::staticMetaObject},
      {"QToolTipGroup", &q3::QToolTipGroup::staticMetaObject},
      {"QWidget", &q3::QWidget::staticMetaObject},
      {"QButton", &q3::QButton::staticMetaObject},
      {"QPushButton", &q3::QPushButton::staticMetaObject},
      {"QCheckBox", &q3::QCheckBox::staticMetaObject},
      {"QRadioButton", &q3::QRadioButton::staticMetaObject},
      {"QToolButton", &q3::QToolButton::staticMetaObject},
      {"QButtonGroup", &q3::QButtonGroup::staticMetaObject},
      {"QLabel", &q3::QLabel::staticMetaObject},
      {"QLineEdit", &q3::QLineEdit::staticMetaObject},
      {"QSpinBox", &q3::QSpinBox::staticMetaObject},
      {"QSlider", &q3::QSlider::staticMetaObject},
      {"QProgressBar", &q3::QProgressBar::staticMetaObject},
      {"QComboBox", &q3::QComboBox::staticMetaObject},
      {"QWidgetStack", &q3::QWidgetStack::staticMetaObject},
      {"QStatusBar", &q3::QStatusBar::staticMetaObject},
      {"QTabBar", &q3::QTabBar::staticMetaObject},
      {"QTabWidget", &q3::QTabWidget::staticMetaObject},
      {"QDialog", &q3::QDialog::staticMetaObject},
      {"QTabDialog", &q3::QTabDialog::staticMetaObject},
      {"QWizard", &q3::QWizard::staticMetaObject},
      {"QFileDialog", &q3::QFileDialog::staticMetaObject},
      {"QMainWindow", &q3::QMainWindow::staticMetaObject},
      {"QMenuBar", &q3::QMenuBar::staticMetaObject},
      {"QPopupMenu", &q3::QPopupMenu::staticMetaObject},
      {"QDockWindow", &q3::QDockWindow::staticMetaObject},
      {"QScrollView", &q3::QScrollView::staticMetaObject},
      {"QListBox", &q3::QListBox::staticMetaObject},
      {"QListView", &q3::QListView::staticMetaObject},
      {"QHeader", &q3::QHeader::staticMetaObject},
      {"QTextEdit", &q3::QTextEdit::staticMetaObject},
      {"QTextBrowser", &q3::QTextBrowser::staticMetaObject},
  };
  return classes;
}

bool isWidget(const QMetaObject* mo) {
  for (; mo; mo = mo->superClass())
    if (mo == &::QWidget::staticMetaObject) return true;
  return false;
}

TEST(Qt3Signatures, EveryRowIsAMemberOfItsClassUnderQt3sSpelling) {
  const std::vector<Row> rows = readTable();
  ASSERT_GT(rows.size(), 300u);
  for (const Row& row : rows) {
    SCOPED_TRACE(QByteArray("members.table:" + QByteArray::number(row.line) + ": " + row.cls + " " + row.kind + " " +
                            row.signature)
                     .constData());
    if (row.note == "absent") continue;  // not offered
    auto it = metaObjects().find(row.cls.toStdString());
    ASSERT_NE(it, metaObjects().end());
    const QMetaObject* mo = it->second;
    const QByteArray sig = QMetaObject::normalizedSignature(row.signature.constData());
    if (row.kind == "signal") {
      EXPECT_GE(mo->indexOfSignal(sig.constData()), 0);
      continue;
    }
    const int own = mo->indexOfSlot(sig.constData());
    // Qt 3's widget slots that a compat widget's Qt 6 class lacks are its relay's.
    const bool relayed = own < 0 && isWidget(mo) && q3::WidgetSlots::staticMetaObject.indexOfSlot(sig.constData()) >= 0;
    EXPECT_TRUE(own >= 0 || relayed);
  }
}

}  // namespace
